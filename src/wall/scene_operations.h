// Saving and loading a wall scene as front ends share it: in the device when it keeps scenes
// (done on its echo), otherwise in the scene file, the wall the device runs read first; a loaded
// scene counts as done once the device reports the scene's wall back.
#pragma once

#include "device/device_operation.h"

#include <QTimer>
#include <memory>

class WallModel;
class WallScenes;

class SceneOperation : public DeviceOperation
{
    Q_OBJECT
public:
    // The device's echo of a save or recall may take this long beyond its own answer timeout.
    static constexpr int EchoSlackMs = 2000;

    bool keptByDevice() const;

protected:
    SceneOperation(DeviceSession &session, WallModel &wall, WallScenes &scenes, int slot,
                   QObject *parent);
    ~SceneOperation() override;

    // Runs a step, then next with its result (not when the operation has ended meanwhile).
    void runStep(std::unique_ptr<DeviceOperation> step,
                 std::function<void(const OperationResult &)> next);
    // Reads the device's wall into the model, then next with the result and whether the device
    // holds no wall at all.
    void readWall(std::function<void(const OperationResult &, bool noWall)> next);
    // Ends at the device's echo of this code, or its refusal, then calls next.
    void awaitEcho(uint8_t code, int timeoutMs, std::function<void()> next);
    void frameDispatched(const QByteArray &frame) override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

    WallModel &m_wall;
    WallScenes &m_scenes;
    const int m_slot;

private:
    std::unique_ptr<DeviceOperation> m_step;
    uint8_t m_echoCode = 0;
    std::function<void()> m_afterEcho;
};

class SaveSceneOperation final : public SceneOperation
{
    Q_OBJECT
public:
    // An empty name saves "Scene n".
    SaveSceneOperation(DeviceSession &session, WallModel &wall, WallScenes &scenes, int slot,
                       QString name, QObject *parent = nullptr);
    // The name that was saved.
    QString savedName() const;

protected:
    void begin() override;

private:
    void save();
    QString m_name;
};

class LoadSceneOperation final : public SceneOperation
{
    Q_OBJECT
public:
    LoadSceneOperation(DeviceSession &session, WallModel &wall, WallScenes &scenes, int slot,
                       QObject *parent = nullptr);
    // Done, but the device reports no wall after recalling its scene.
    bool noWallReported() const { return m_noWall; }
    // The scene file's wall replaced the model's (and was sent), whatever the verification said.
    bool sceneApplied() const { return m_applied; }

protected:
    void begin() override;

private:
    void loadFromFile();
    void readRecalledWall();
    bool m_noWall = false;
    bool m_applied = false;
    QTimer m_drain;
};

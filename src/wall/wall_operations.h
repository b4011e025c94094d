// The wall operations front ends share: read the wall the device holds into the model, and
// verify a change (the model's wall uploaded, every command of it taken, read back, compared).
#pragma once

#include "device/device_operation.h"

#include <QList>
#include <QTimer>
#include <memory>

class WallModel;

// The part of a wall the device's layout message keeps: grid, outputs, groups, exclusions and
// sync lock of the screens in use.
struct WallShape
{
    struct Screen
    {
        int output = 0;
        bool stitched = false;
        int anchor = -1;
        bool excluded = false;
        bool syncLock = false;
        bool operator==(const Screen &) const = default;
    };
    int rows = 0;
    int columns = 0;
    QList<Screen> screens;
    bool operator==(const WallShape &) const = default;

    static WallShape of(const WallModel &wall);
};

// As the page's "Read": done once the device's layout is in the model. A device that holds no
// layout ends it as Refused with "No data saved before!" (holdsNoLayout()); the model is unchanged.
class ReadWallOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    // How long the device may take between the answers of one read.
    static constexpr int AnswerTimeoutMs = 5000;

    ReadWallOperation(DeviceSession &session, WallModel &wall, QObject *parent = nullptr);
    bool holdsNoLayout() const { return m_noLayout; }

protected:
    void begin() override;
    void frameDispatched(const QByteArray &frame) override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

private:
    WallModel &m_wall;
    bool m_noLayout = false;
};

// After a change of the model's wall: optionally uploads it, waits until the device has taken
// every command the change queued (the wall's pauses included), reads the wall back and compares
// it with the one sent. Refused with the device's message when it refused any of the commands,
// or when it reports another wall; the device's wall is then in the model.
class VerifyWallOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    // The commands of a change with its pauses and the read-back together.
    static constexpr int TimeoutMs = 60000;

    VerifyWallOperation(DeviceSession &session, WallModel &wall, bool upload,
                        QObject *parent = nullptr);
    ~VerifyWallOperation() override;

protected:
    void begin() override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

private:
    void checkDrained();
    void readBack();

    WallModel &m_wall;
    bool m_upload;
    WallShape m_expected;
    QTimer m_poll;
    std::unique_ptr<ReadWallOperation> m_read;
};

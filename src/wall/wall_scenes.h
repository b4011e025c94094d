// Wall scenes: ten slots kept by the device itself when it says so, otherwise in the scene file,
// where a recall re-creates the saved wall on the device command by command. Also the slot list
// and the names the scene dialog shows, stored in the settings.
#pragma once

#include "device/dispatch_targets.h"
#include "wall/scene_file.h"

#include <QStringList>

class Settings;
class WallModel;

class WallScenes final : public SceneTarget
{
public:
    static constexpr int DeviceSaveTimeoutMs = 4000;
    static constexpr int DeviceRecallTimeoutMs = 6000;
    // The seconds a scene recall keeps the device busy (the OSD clock holds back meanwhile).
    static constexpr int LoadBusySeconds = 5;

    WallScenes(WallModel &wall, Settings &settings);

    // The entries of the dialog's slot list ("1", "2", ...): the device's count when it keeps 1 to
    // 10 scenes (or any count when its layout entries carry the input byte), else 10.
    QStringList slotEntries() const;
    // The stored name of a slot when the settings were read at start-up, else "Scene n".
    QString nameForSlot(int slot) const;
    // The name a save with this text stores: the text, or "Scene n" for an empty one.
    QString nameToSave(int slot, const QString &name) const;
    // The dialog's "Save ": stores the name (or "Scene n" for an empty one) and saves the scene.
    // False when the scene file could not be written (the user was told).
    bool saveNamed(int slot, const QString &name);
    // The dialog's "Load ": the device counts as busy a while longer, then the scene is loaded.
    bool loadChosen(int slot);

    // False when the scene file could not be written; true when it was, when the device was told
    // to save, and for a slot or wall that leaves nothing to save.
    bool saveScene(int slot);
    // True when a scene from the file replaced the wall, or the device was told to recall one.
    bool loadScene(int slot);
    // A slot of the scene file as saved, on a matrix of any size; nothing when it was never
    // written or fails the file's checks.
    std::optional<SceneFile::Slot> readSlot(int slot) const;
    // Why a saved slot cannot be loaded on this matrix (a screen in use names a port it does not
    // have), empty when it can. The slot's available is first cut to the outputs.
    QString matrixRefusal(int slot, SceneFile::Slot &saved) const;

    const SceneStore &store() const { return m_store; }
    // What the user was told when the last save or load was refused.
    const QString &lastRefusal() const { return m_lastRefusal; }

private:
    QString defaultName(int slot) const;

    WallModel &m_wall;
    Settings &m_settings;
    SceneStore m_store;
    QString m_lastRefusal;
};

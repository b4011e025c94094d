// Saving and recalling wall scenes.
#include "wall/wall_scenes.h"

#include "base/settings.h"
#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "link/matrix_commands.h"
#include "wall/wall_model.h"

#include <algorithm>

namespace {

QString wallCaption()
{
    return uiText("String_TVWall");
}

} // namespace

WallScenes::WallScenes(WallModel &wall, Settings &settings)
    : m_wall(wall), m_settings(settings), m_store(settings.paths())
{
}

// The texts count from 1, while the slot numbers the other methods take count from 0: entry "1" is
// slot 0.
QStringList WallScenes::slotEntries() const
{
    const DeviceState &device = m_wall.device();
    int count = SceneFile::SlotCount;
    // Without the input byte, a device count outside 1 to 10 is ignored and the list keeps the
    // length of the scene file: a count of 12 gives 12 entries only when entryHasInputByte is set.
    if (device.entryHasInputByte || (device.deviceSceneCount >= 1 && device.deviceSceneCount <= 10))
        count = device.deviceSceneCount;
    QStringList entries;
    for (int slot = 1; slot <= count; ++slot)
        entries.append(QString::number(slot));
    return entries;
}

QString WallScenes::defaultName(int slot) const
{
    return QStringLiteral("%1 %2").arg(uiText("NAMESPACE_TVWALL::String_Scene")).arg(slot + 1);
}

QString WallScenes::nameForSlot(int slot) const
{
    if (m_settings.loaded && slot >= 0 && slot < SceneNameCount)
        return m_settings.text(m_settings.sceneNames[size_t(slot)]);
    return defaultName(slot);
}

QString WallScenes::nameToSave(int slot, const QString &name) const
{
    return name.isEmpty() ? defaultName(slot) : name;
}

bool WallScenes::saveNamed(int slot, const QString &name)
{
    // A slot beyond the names the settings hold still has its scene saved, only without a name.
    if (slot >= 0 && slot < SceneNameCount)
        m_settings.storeSceneName(slot, nameToSave(slot, name));
    return saveScene(slot);
}

bool WallScenes::loadChosen(int slot)
{
    m_wall.addDeviceBusy(LoadBusySeconds);
    return loadScene(slot);
}

bool WallScenes::saveScene(int slot)
{
    // With a scene count other than 0 the device stores scenes itself. True then means that the
    // command was handed to the wall's steps, not that the device has carried it out.
    if (m_wall.device().deviceSceneCount != 0) {
        m_wall.send(MatrixCommands::sceneSave(slot));
        return true;
    }
    if (m_wall.screens().empty() || slot < 0 || slot >= SceneFile::SlotCount)
        return true;
    if (!m_store.save(slot, SceneFile::headerOf(m_wall.layout()), m_wall.screens())) {
        m_lastRefusal = uiText("Info_ConfigFile_SaveFail");
        m_wall.tell(Severity::Error, uiText("String_AppName"), m_lastRefusal);
        return false;
    }
    m_wall.tell(Severity::Information, wallCaption(),
                uiText("NAMESPACE_TVWALL::Notification_SaveDone"));
    return true;
}

std::optional<SceneFile::Slot> WallScenes::readSlot(int slot) const
{
    // Ports are one byte on the wire; whether they fit this matrix is judged on loading.
    return m_store.load(slot, {LayoutStaging::Capacity, LayoutStaging::Capacity});
}

// Besides judging, this fits the loaded scene to the matrix, so loadScene must go on with the
// changed copy. A scene of 12 screens on 8 outputs keeps screens 0 to 7 in use; if one of these
// feeds from output 9, it needs 10 outputs and the scene is refused.
QString WallScenes::matrixRefusal(int slot, SceneFile::Slot &saved) const
{
    const int outputs = m_wall.outputCount();
    const int inputs = m_wall.inputCount();
    saved.header.available = std::min(saved.header.available, outputs);
    int neededOutputs = 0;
    int neededInputs = 0;
    for (WallScreen &screen : saved.screens) {
        // Derived anew from the index, since the cut of available above may have put screens out
        // of use.
        screen.inUse = screen.index < saved.header.available ? 1 : 0;
        if (screen.inUse) {
            // Ports count from 0, so the highest port plus one is the number of ports the matrix
            // must have.
            neededOutputs = std::max(neededOutputs, screen.output + 1);
            neededInputs = std::max(neededInputs, screen.input + 1);
        } else if (screen.output >= outputs || screen.input >= inputs) {
            // A screen out of use feeds nothing; it takes the port a new wall would give it.
            screen.output = screen.index % outputs;
            // Looked up after the output was replaced, so that the input belongs to the new
            // output: screen 10 on 8 outputs takes output 2 and the input routed there.
            screen.input = m_wall.routedInput(screen.output);
        }
    }
    if (neededOutputs <= outputs && neededInputs <= inputs)
        return {};
    return uiText("NAMESPACE_TVWALL::Notification_SceneNeedsOtherMatrix")
        .arg(slot + 1)
        .arg(neededOutputs)
        .arg(neededInputs)
        .arg(outputs)
        .arg(inputs);
}

bool WallScenes::loadScene(int slot)
{
    if (m_wall.device().deviceSceneCount != 0) {
        m_wall.send(MatrixCommands::sceneRecall(slot));
        return true;
    }
    std::optional<SceneFile::Slot> loaded = readSlot(slot);
    if (!loaded) {
        // Even without a saved scene the user gets a wall to work with; one that already exists is
        // left alone.
        if (m_wall.screens().empty())
            m_wall.buildScreens();
        m_lastRefusal = uiText("NAMESPACE_TVWALL::Notification_NoDataSavedBefore");
        m_wall.tell(Severity::Information, wallCaption(), m_lastRefusal);
        return false;
    }
    // Refused before anything is sent: the wall and the device stay as they were.
    if (const QString refusal = matrixRefusal(slot, *loaded); !refusal.isEmpty()) {
        m_lastRefusal = refusal;
        m_wall.tell(Severity::Information, wallCaption(), refusal);
        return false;
    }
    // Also clears the refusal of an earlier load, as the text is empty when the size fits.
    // checkUploadSize then does the telling.
    m_lastRefusal = m_wall.uploadRefusal(loaded->header.available);
    if (!m_wall.checkUploadSize(loaded->header.available))
        return false;
    // The new wall is prepared in a copy while the model keeps the old one, which the steps below
    // still need to find the groups that must leave.
    std::vector<WallScreen> screens = loaded->screens;
    const int outputs = m_wall.outputCount();

    // Routes the device does not have yet.
    QList<QPair<int, int>> pairs;
    for (const WallScreen &screen : screens) {
        // Outputs whose recorded route already matches are left out, so loading the scene that is
        // already routed adds no pairs here.
        if (screen.inUse && screen.input != m_wall.routedInput(screen.output % outputs))
            pairs.append({screen.input, screen.output});
    }
    m_wall.sendRoutePairs(pairs);

    // The saved groups, each member on its anchor's input.
    bool reminder = false;
    for (WallScreen &screen : screens) {
        if (!screen.inUse || !screen.stitched)
            continue;
        // The anchor index is used directly as a position in this list, so the list must stay
        // complete and in index order; removing the screens out of use would break it.
        screen.input = screens[size_t(screen.anchorIndex)].input;
        // One false among all the members is enough, and the reminder still appears only once, at
        // the end.
        if (!m_wall.ensureInput1080p60(screen.input))
            reminder = true;
        m_wall.send(MatrixCommands::wallJoin(screen.output, screen.spanRows, screen.spanColumns,
                                             screen.rowPosition, screen.columnPosition));
    }

    // Groups of the wall being replaced leave, unless the scene stitches their output again.
    for (const WallScreen &old : m_wall.screens()) {
        if (!old.stitched)
            continue;
        // Matched by output, not by position, because the commands address outputs. If the old
        // group held outputs 0, 1, 4 and 5 and the scene stitches 0 and 1, only 4 and 5 are told
        // to leave.
        const bool kept = std::any_of(screens.begin(), screens.end(), [&old](const WallScreen &s) {
            return s.stitched && s.output == old.output;
        });
        if (!kept)
            m_wall.send(MatrixCommands::wallLeave(old.output));
    }

    // Signals: stitched screens as their anchor, the others as saved.
    const BoardStates &boards = m_wall.boards();
    for (WallScreen &screen : screens) {
        if (!screen.inUse)
            continue;
        if (screen.stitched) {
            // A copy, because the anchor is itself a stitched screen and comes through this loop:
            // a reference would then name the very screen alignScreen changes.
            const WallScreen anchor = screens[size_t(screen.anchorIndex)];
            m_wall.alignScreen(screen, anchor);
            continue;
        }
        // Drops group values the file may hold for a free screen, so that they do not reach the
        // model.
        screen.clearGroup();
        const int output = screen.output;
        m_wall.recordRoute(output, screen.input);
        // Without a board state there is nothing to compare the saved signal with; the route has
        // been recorded by then.
        if (output >= boards.outputCount())
            continue;
        const OutputBoardState board = boards.output(output);
        // Type and format are compared separately, and each is recorded and sent only when it
        // differs, so an output already set as saved gets no command.
        if (board.type != screen.outputType) {
            m_wall.setOutputType(output, screen.outputType);
            m_wall.send(MatrixCommands::portType(output, 0x00, screen.outputType));
        }
        if (board.outputFormat != screen.outputFormat) {
            m_wall.setOutputFormat(output, screen.outputFormat);
            m_wall.send(MatrixCommands::portFormat(output, 0x00, screen.outputFormat));
        }
    }

    // Must come after the leave commands, which read the old screens, and before the upload, which
    // sends the wall the model holds.
    m_wall.replaceScreens(SceneFile::layoutOf(loaded->header), std::move(screens));
    m_wall.uploadLayout();
    WallModel *wall = &m_wall; // the steps belong to the wall, which outlives them
    // Queued behind the commands so that the user reads of the finished load only once they have
    // gone out; the reminder follows in the same step, after that message.
    m_wall.afterPendingCommands([wall, reminder] {
        wall->tell(Severity::Information, wallCaption(),
                   QStringLiteral("%1\r\n%2")
                       .arg(uiText("NAMESPACE_TVWALL::Notification_LoadDone"),
                            uiText("NAMESPACE_TVWALL::Notification_WaitDeviceProcess")));
        if (reminder)
            wall->showStitchReminder();
    });
    return true;
}

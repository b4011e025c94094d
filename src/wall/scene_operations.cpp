// Saving and loading wall scenes.
#include "wall/scene_operations.h"

#include "base/text_tables.h"
#include "device/device_session.h"
#include "link/control_frame.h"
#include "wall/wall_model.h"
#include "wall/wall_operations.h"
#include "wall/wall_scenes.h"

namespace {

// Both codes serve twice: awaitEcho() waits for them, and refusalMessage() uses them to pick out
// the refusals that concern scenes.
constexpr uint8_t SceneSaveCode = 0x97;
constexpr uint8_t SceneRecallCode = 0x98;
constexpr int DrainPollMs = 20;

} // namespace

SceneOperation::SceneOperation(DeviceSession &session, WallModel &wall, WallScenes &scenes,
                               int slot, QObject *parent)
    : DeviceOperation(session, parent), m_wall(wall), m_scenes(scenes), m_slot(slot)
{
}

SceneOperation::~SceneOperation() = default;

bool SceneOperation::keptByDevice() const
{
    return m_wall.device().deviceSceneCount != 0;
}

// m_step owns the step, so an operation has one step at a time and a new one replaces the last.
void SceneOperation::runStep(std::unique_ptr<DeviceOperation> step,
                             std::function<void(const OperationResult &)> next)
{
    m_step = std::move(step);
    DeviceOperation *running = m_step.get();
    connect(running, &DeviceOperation::finished, this,
            [this, next = std::move(next)](const OperationResult &result) {
                if (!isFinished())
                    next(result);
            });
    running->start();
}

void SceneOperation::readWall(std::function<void(const OperationResult &, bool noWall)> next)
{
    auto read = std::make_unique<ReadWallOperation>(session(), m_wall);
    ReadWallOperation *reading = read.get();
    // holdsNoLayout() is evaluated before next is entered, while m_step still owns the read. That
    // matters because next may start another step.
    runStep(std::move(read), [reading, next = std::move(next)](const OperationResult &result) {
        next(result, reading->holdsNoLayout());
    });
}

// Callers issue the scene command first and then wait here. A non-zero m_echoCode marks the wait,
// and frameDispatched() ends it.
void SceneOperation::awaitEcho(uint8_t code, int timeoutMs, std::function<void()> next)
{
    if (!session().link().activeTransportConnected()) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    m_echoCode = code;
    m_afterEcho = std::move(next);
    armTimeout(timeoutMs + EchoSlackMs, uiText("Hint_DeviceResponseTimeout"));
}

void SceneOperation::frameDispatched(const QByteArray &frame)
{
    // The command is read only from a valid frame. Other traffic passes by without ending the
    // wait.
    if (m_echoCode == 0 || !ControlFrame::isValid(frame) ||
        ControlFrame::command(frame) != m_echoCode)
        return;
    // Cleared before the callback runs, so a repeated echo cannot run it twice.
    m_echoCode = 0;
    // The echo's time limit gives way to a new one that covers the work after it, such as draining
    // the link and reading the wall.
    armTimeout(VerifyWallOperation::TimeoutMs, uiText("Hint_DeviceResponseTimeout"));
    if (m_afterEcho)
        m_afterEcho();
}

// Refusals of other commands get an empty string here.
QString SceneOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    return refusal.code == SceneSaveCode || refusal.code == SceneRecallCode ? refusal.text()
                                                                            : QString();
}

SaveSceneOperation::SaveSceneOperation(DeviceSession &session, WallModel &wall, WallScenes &scenes,
                                       int slot, QString name, QObject *parent)
    : SceneOperation(session, wall, scenes, slot, parent), m_name(std::move(name))
{
}

// Resolves the name from the slot and the requested name, the same two values that saveNamed() was
// given.
QString SaveSceneOperation::savedName() const
{
    return m_scenes.nameToSave(m_slot, m_name);
}

void SaveSceneOperation::begin()
{
    if (keptByDevice()) {
        m_scenes.saveNamed(m_slot, m_name);
        awaitEcho(SceneSaveCode, WallScenes::DeviceSaveTimeoutMs,
                  [this] { finish(OperationResult::done()); });
        return;
    }
    // The file keeps the wall the device runs, so it is read first.
    readWall([this](const OperationResult &read, bool) {
        // If the read fails, the file is not written and the read's result becomes the result of
        // the save.
        if (read.succeeded())
            save();
        else
            finish(read);
    });
}

void SaveSceneOperation::save()
{
    if (m_scenes.saveNamed(m_slot, m_name))
        finish(OperationResult::done());
    else
        finish(OperationResult::refused(m_scenes.lastRefusal()));
}

LoadSceneOperation::LoadSceneOperation(DeviceSession &session, WallModel &wall, WallScenes &scenes,
                                       int slot, QObject *parent)
    : SceneOperation(session, wall, scenes, slot, parent)
{
    m_drain.setInterval(DrainPollMs);
    connect(&m_drain, &QTimer::timeout, this, [this] {
        // The recalled wall is read only when no wall command is pending and the link is quiet.
        // Each tick that finds either still busy just waits for the next one.
        if (isFinished() || m_wall.commandsPending() || !this->session().link().activeLinkQuiet())
            return;
        // Stopped before the read starts, since a further tick would start a second read over the
        // first.
        m_drain.stop();
        readRecalledWall();
    });
}

void LoadSceneOperation::begin()
{
    if (keptByDevice()) {
        m_scenes.loadScene(m_slot);
        // The timer starts on the echo and not earlier, so the wall is not read back before the
        // device has answered the recall.
        awaitEcho(SceneRecallCode, WallScenes::DeviceRecallTimeoutMs, [this] { m_drain.start(); });
        return;
    }
    // The scene replaces the wall the device runs: its groups leave unless the scene keeps them.
    readWall([this](const OperationResult &read, bool noWall) {
        // A device without a wall is no obstacle, as there are no groups to replace. Any other
        // failed read ends the load before the scene is applied.
        if (read.succeeded() || noWall)
            loadFromFile();
        else
            finish(read);
    });
}

void LoadSceneOperation::loadFromFile()
{
    if (!m_scenes.loadScene(m_slot)) {
        finish(OperationResult::refused(m_scenes.lastRefusal()));
        return;
    }
    // Set ahead of the verification, so sceneApplied() stays true even when that step fails.
    m_applied = true;
    runStep(std::make_unique<VerifyWallOperation>(session(), m_wall, false),
            [this](const OperationResult &verified) { finish(verified); });
}

void LoadSceneOperation::readRecalledWall()
{
    // The device runs the recalled wall now: the model takes it as the device reports it.
    readWall([this](const OperationResult &read, bool noWall) {
        m_noWall = noWall;
        // An empty wall is a valid outcome of a recall, so it ends as done. It keeps the read's
        // message, and noWallReported() tells the two cases apart.
        finish(noWall ? OperationResult::done(read.message) : read);
    });
}

// The video wall verbs of qelvo-ctl: the wall the device holds, building it (grid, stitch, cancel,
// a wall file), and the scenes. Every change goes through the wall model as the page's actions
// do, and counts as done once the device reports the changed wall back.
#include "base/settings.h"
#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "ctl/device_wall.h"
#include "ctl/user_files.h"
#include "ctl/verb_context.h"
#include "ctl/wall_report.h"
#include "wall/scene_operations.h"
#include "wall/wall_model.h"
#include "wall/wall_operations.h"
#include "wall/wall_scenes.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <algorithm>

namespace {

// A wall file of 256 screens is some tens of kilobytes; anything much larger is not one.
constexpr qint64 MaxWallFileBytes = 4 * 1024 * 1024;
// The largest screen number any wall can have, 16 x 16 = 256. It lets the verbs turn down an
// impossible number before they connect; the wall's own count is checked later.
constexpr int MaxScreens = WallLayout::MaxRows * WallLayout::MaxColumns;
// Devices that are not enhanced offer only these margins (the page's adjust menus).
constexpr int MaxAdjustPixels = 9;

// Shared by readLayout() and the help of `wall`, so the help quotes the very message the verb
// prints.
QString noLayoutText()
{
    return uiText("NAMESPACE_TVWALL::Notification_NoDataSavedBefore");
}

// Message boxes join their lines with CR LF; a terminal wants LF.
QString oneMessage(QString text)
{
    // Trimming also drops the line end a message may finish with: "a\r\nb\r\n" becomes "a\nb".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
}

// A number from 1 to limit as users count; nothing for anything else.
std::optional<int> countedNumber(const QString &text, int limit)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    // toInt() fails on text such as "3x", but it accepts a leading plus sign, so "+3" is turned
    // down separately.
    if (!ok || number < 1 || number > limit || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return number;
}

// The messages the wall shows on this thread while a verb drives it: kept to say why an operation
// failed, and warnings printed once as notes. Messages of the link threads (timeouts, a lost
// link) go on to the connection, which ends its waits on them.
class WallMessages final : public UserNotifier
{
public:
    // The object's lifetime is the span in which messages are collected: the constructor puts it
    // in front of the current notifier and the destructor puts that one back. The earlier notifier
    // is held by reference, so it must outlive this object, and nested instances must end in
    // reverse order.
    WallMessages() : m_previous(userNotifier()) { setUserNotifier(this); }
    ~WallMessages() override { setUserNotifier(&m_previous); }

    void notify(Severity severity, const QString &caption, const QString &text) override
    {
        // Returning here also leaves m_last and m_error to the application's own thread, so they
        // need no lock.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            m_previous.notify(severity, caption, text);
            return;
        }
        if (severity == Severity::Warning)
            Output::note(oneMessage(text));
        // The first error is kept while m_last follows each message. After error A and then
        // warning B, error() gives A and last() gives B.
        if (severity == Severity::Error && m_error.isEmpty())
            m_error = oneMessage(text);
        m_last = oneMessage(text);
    }
    // Nobody can answer on a command line: the connection's notifier says no.
    bool ask(const QString &caption, const QString &text) override
    {
        return m_previous.ask(caption, text);
    }

    QString last() const { return m_last; }
    QString error() const { return m_error; }

private:
    UserNotifier &m_previous;
    QString m_last;
    QString m_error;
};

// The wall model and the scenes on the verb's connection, as the desktop program wires them.
class WallSession
{
    CtlDevice &m_device;
    DeviceWall m_deviceWall;

public:
    // Nothing means the device answered that it holds no layout, which some verbs accept. Failed
    // means a refusal or a wait that ended without an answer. The error text is set for Nothing
    // too, so a caller can print it in both cases.
    enum class Read { Layout, Nothing, Failed };

    explicit WallSession(CtlDevice &device)
        : m_device(device), m_deviceWall(device), wall(m_deviceWall.wall),
          scenes(wall, device.settings())
    {
        device.changeTargets([this](DispatchTargets &targets) { targets.scenes = &scenes; });
    }
    ~WallSession()
    {
        m_device.changeTargets([](DispatchTargets &targets) { targets.scenes = nullptr; });
    }

    // Reads the layout the device holds into the model, as the page's "Read".
    Read readLayout(QString *error)
    {
        bool holdsLayout = false;
        if (!m_deviceWall.read(error, &holdsLayout))
            return Read::Failed;
        if (holdsLayout)
            return Read::Layout;
        *error = noLayoutText();
        return Read::Nothing;
    }

    // Drains what a change queued (uploaded with upload), reads the wall back and compares it
    // with the model's. False with the message when the device refused or holds another wall;
    // the device's wall is then in the model.
    bool verify(bool upload, QString *error)
    {
        VerifyWallOperation verification(m_device.session(), wall, upload);
        const OperationResult result = DeviceOperation::run(verification);
        if (!result.succeeded())
            *error = result.message;
        return result.succeeded();
    }

    // The centre of a screen's cell, where a click or a drag lands on the page.
    QPoint centre(int index) const
    {
        // A cell from 100 to 300 across and 0 to 200 down gives the point (200, 100), well inside
        // the cell, so neighbouring cells are not picked up at the border.
        const WallRect &cell = wall.screens()[size_t(index)].cellRect;
        return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }

    // Selects the block from one screen to another as a drag on the page does, and stitches it.
    bool stitch(int first, int last, WallMessages &messages, QString *error)
    {
        // Fewer than two selected screens cannot form a group, so this covers a block the model
        // did not accept as well as a single screen.
        if (wall.selectRect(centre(first), centre(last)) < 2) {
            *error = QStringLiteral("screens %1 to %2 cannot be stitched: each must be in use, "
                                    "not in a group yet, and fed by an output that is neither "
                                    "Fiber nor HDMI-Direct")
                         .arg(first + 1)
                         .arg(last + 1);
            return false;
        }
        const bool made = wall.stitchSelection();
        // The selection is cleared before the result is looked at, so a failed stitch leaves none
        // behind for the next group.
        wall.clearSelection();
        // The reason comes from what the wall showed during the call, so the caller must have
        // created messages beforehand. The general text stands in when the wall said nothing.
        if (!made) {
            *error = messages.last().isEmpty() ? QStringLiteral("the screens were not stitched")
                                               : messages.last();
            return false;
        }
        return true;
    }

    // Splits the scene verbs in two: with device slots they send a request and wait for its echo,
    // without them they work on the scene file.
    bool keepsScenes() const { return m_device.device().deviceSceneCount != 0; }

    WallModel &wall;
    WallScenes scenes;
};

// A wall verb's result: the wall as the device reported it.
int wallDone(VerbContext &context, const WallModel &wall, QJsonObject extra = {},
             const QString &textBefore = {})
{
    QJsonObject document = WallReport::toJson(wall);
    // insert() replaces an existing key, so an entry in extra wins over one of the same name in
    // the wall's own document.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        document.insert(it.key(), it.value());
    return context.done(document, textBefore + WallReport::toText(wall));
}

// Connects and reads the device's wall. Null after the failure was printed (exit code in *exit).
// With mustExist, a device that holds no layout is a failure too.
std::unique_ptr<WallSession> openWall(VerbContext &context, bool mustExist, int *exit,
                                      bool *stored = nullptr)
{
    *exit = ExitDevice;
    // A failed connection has already been printed by the time null comes back, so nothing more is
    // reported here and *exit keeps the device code set above.
    CtlDevice *device = context.connect();
    if (!device)
        return nullptr;
    auto session = std::make_unique<WallSession>(*device);
    QString error;
    const WallSession::Read read = session->readLayout(&error);
    // Set before the failure test, so the caller learns whether a layout was stored even when no
    // session is returned.
    if (stored)
        *stored = read == WallSession::Read::Layout;
    // With mustExist, a device without a layout ends here, and error then holds the text that
    // readLayout() set for that case.
    if (read == WallSession::Read::Failed || (read == WallSession::Read::Nothing && mustExist)) {
        context.deviceError(error);
        return nullptr;
    }
    if (read == WallSession::Read::Nothing)
        session->wall.buildScreens(); // the wall a page shows on a device without a layout
    return session;
}

int runWall(VerbContext &context)
{
    // The starting value is never returned: openWall() overwrites it before its first way out.
    int exit = ExitDone;
    const std::unique_ptr<WallSession> session = openWall(context, true, &exit);
    if (!session)
        return exit;
    return wallDone(context, session->wall);
}

int runWallSave(VerbContext &context)
{
    const QString path = context.argument(0);
    int exit = ExitDone;
    const std::unique_ptr<WallSession> session = openWall(context, true, &exit);
    if (!session)
        return exit;
    // The file and the summary below both come from this one object, so the printed counts are
    // those written.
    const QJsonObject wall = WallReport::toJson(session->wall);
    const QByteArray bytes = QJsonDocument(wall).toJson(QJsonDocument::Indented);
    // Written whole or not at all: an old wall file survives a failed save.
    QString error;
    if (!UserFiles::save(path, bytes, &error))
        return context.deviceError(error);
    const int groups = int(wall.value(QStringLiteral("groups")).toArray().size());
    return context.done({{QStringLiteral("file"), path},
                         {QStringLiteral("rows"), wall.value(QStringLiteral("rows"))},
                         {QStringLiteral("columns"), wall.value(QStringLiteral("columns"))},
                         {QStringLiteral("available"), wall.value(QStringLiteral("available"))},
                         {QStringLiteral("groups"), groups}},
                        QStringLiteral("saved the %1 x %2 wall with %3 screens and %4 groups to %5")
                            .arg(wall.value(QStringLiteral("rows")).toInt())
                            .arg(wall.value(QStringLiteral("columns")).toInt())
                            .arg(wall.value(QStringLiteral("available")).toInt())
                            .arg(groups)
                            .arg(path));
}

// Sends the changes an operation made, checks the device took them and prints the wall.
int finishChange(VerbContext &context, WallSession &session, WallMessages &messages)
{
    Q_UNUSED(messages);
    session.wall.clearCurrent();
    QString error;
    if (!session.verify(true, &error))
        return context.deviceError(error, WallReport::toJson(session.wall),
                                   WallReport::toText(session.wall));
    return wallDone(context, session.wall);
}

// Builds the file's wall on the device the way a user builds it on the page: the grid, the
// outputs of the screens, each group's input, the groups, their sync lock, margins and excluded
// screens.
bool buildFromFile(WallSession &session, const WallFile &file, bool enhanced,
                   WallMessages &messages, QString *error)
{
    // The steps build on each other: old groups go before the grid changes, screens are built
    // before they are addressed, outputs are settled before inputs are routed to them, and a group
    // must exist before its lock, margins and exclusions can be set. A stitch that fails ends the
    // work at once, and the caller then uploads nothing.
    WallModel &wall = session.wall;
    wall.dissolveAll();
    wall.setGrid(file.rows, file.columns, file.available);
    wall.buildScreens();
    for (int i = 0; i < file.available; ++i) {
        const int output = file.screens[i].output;
        // -1 keeps the output the new wall gave the screen. reassignOutput() takes no screen
        // number, so the panel has to be selected first.
        if (output >= 0 && output != wall.screens()[size_t(i)].output) {
            wall.selectPanel(i);
            wall.reassignOutput(output);
        }
    }
    // The inputs get a loop of their own ahead of the stitching, because a group takes the input
    // of its top-left screen when it is made.
    for (const WallFile::Group &group : file.groups) {
        const WallScreen &anchor = wall.screens()[size_t(group.anchor)];
        if (group.input >= 0 && anchor.input != group.input) {
            // anchor refers into the model's own list, so the output is copied before the calls
            // that act on the model, and both get the same one.
            const int output = anchor.output;
            wall.switchInput(output, group.input);
            wall.recordRoute(output, group.input);
        }
    }
    for (const WallFile::Group &group : file.groups) {
        // The list is in index order, so the anchor and the last member are opposite corners of
        // the block. fromJson() allows no group below two screens, so last() has an element.
        const QList<int> members = file.members(group);
        if (!session.stitch(group.anchor, members.last(), messages, error))
            return false;
        // stitch() leaves nothing selected, and the lock and margin calls below take no screen
        // number, so the group is addressed by selecting its anchor.
        wall.selectPanel(group.anchor);
        if (group.syncLock)
            wall.setSyncLock(true);
        // One set of margins a group, as the page's bezel fields show it: the largest of each
        // edge among the members (the device's own outer edges stay 0).
        std::array<int, 4> margins{};
        // With left margins of 0 and 5 and right margins of 3 and 0 in a group of two, the group
        // gets left 5 and right 3.
        for (int index : members) {
            for (size_t edge = 0; edge < 4; ++edge)
                margins[edge] = std::max(margins[edge], file.screens[index].margins[edge]);
        }
        if (enhanced) {
            // A group whose margins are all 0 gets no bezel call.
            if (margins != std::array<int, 4>{})
                wall.applyBezel(WallModel::BezelMode::Pixels, margins);
        } else {
            // These devices take one value for each direction, so the larger of the two edges is
            // used: left 2 and right 5 give 5 for the horizontal edge.
            if (std::max(margins[0], margins[1]) > 0)
                wall.adjustMargins(WallModel::Edge::Horizontal, std::max(margins[0], margins[1]));
            if (std::max(margins[2], margins[3]) > 0)
                wall.adjustMargins(WallModel::Edge::Vertical, std::max(margins[2], margins[3]));
        }
        // Exclusions come last because they move the selection away from the anchor.
        // toggleExclude() flips the state, so a screen must be visited once: members() repeats
        // none, and fromJson() has turned down overlapping groups.
        for (int index : members) {
            if (file.screens[index].excluded) {
                wall.selectPanel(index);
                wall.toggleExclude();
            }
        }
    }
    return true;
}

int runWallUpload(VerbContext &context)
{
    const QString path = context.argument(0);
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return context.usageError(
            QStringLiteral("cannot read %1: %2").arg(path, input.errorString()));
    const QByteArray data = input.read(MaxWallFileBytes + 1);
    if (data.size() > MaxWallFileBytes)
        return context.usageError(QStringLiteral("%1 is too large for a wall file").arg(path));
    QString error;
    const std::optional<WallFile> file = WallFile::fromJson(data, &error);
    if (!file)
        return context.usageError(QStringLiteral("%1: %2").arg(path, error));

    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    const int outputs = device->routing().outputCount();
    const int inputs = device->routing().inputCount();
    const bool enhanced = device->device().enhancedDevice;
    if (file->available > outputs)
        return context.usageError(QStringLiteral("%1 has %2 screens in use, the device has %3 "
                                                 "outputs")
                                      .arg(path)
                                      .arg(file->available)
                                      .arg(outputs));
    if (file->largestOutput() >= outputs)
        return context.usageError(QStringLiteral("the device has %1 outputs, not %2")
                                      .arg(outputs)
                                      .arg(file->largestOutput() + 1));
    if (file->largestInput() >= inputs)
        return context.usageError(QStringLiteral("the device has %1 inputs, not %2")
                                      .arg(inputs)
                                      .arg(file->largestInput() + 1));
    if (!enhanced && file->anyExcluded())
        return context.usageError(
            QStringLiteral("%1 excludes screens from groups, which only enhanced devices do")
                .arg(path));
    if (!enhanced) {
        for (const WallFile::Screen &screen : file->screens) {
            if (*std::max_element(screen.margins.begin(), screen.margins.end()) > MaxAdjustPixels)
                return context.usageError(
                    QStringLiteral("%1 has margins above %2 pixels, which only enhanced devices "
                                   "take")
                        .arg(path)
                        .arg(MaxAdjustPixels));
        }
    }

    WallSession session(*device);
    if (const QString refusal = session.wall.uploadRefusal(file->available); !refusal.isEmpty())
        return context.deviceError(refusal);
    if (session.readLayout(&error) == WallSession::Read::Failed)
        return context.deviceError(error);
    WallMessages messages;
    if (!buildFromFile(session, *file, enhanced, messages, &error))
        return context.deviceError(error);
    return finishChange(context, session, messages);
}

// A screen number of the device's wall from an argument; prints the usage error otherwise.
std::optional<int> screenArgument(VerbContext &context, int argument, const WallModel &wall,
                                  int *exit)
{
    // Needs the wall already read from the device, because the upper limit is its number of
    // screens in use. The returned index is 0-based and valid for screens().
    const std::optional<int> number = countedNumber(context.argument(argument), MaxScreens);
    const int available = std::min(wall.layout().available, int(wall.screens().size()));
    if (!number || *number > available) {
        *exit = context.usageError(QStringLiteral("screen \"%1\" is not on the wall (1-%2)")
                                       .arg(context.argument(argument))
                                       .arg(available));
        return std::nullopt;
    }
    return *number - 1;
}

int runWallStitch(VerbContext &context)
{
    // The arguments are checked twice. Here 300 fails without a connection, being above any wall's
    // size; on a wall of 12 screens, 20 passes here and is caught by screenArgument() once the
    // wall is known.
    for (int i = 0; i < 2; ++i) {
        if (!countedNumber(context.argument(i), MaxScreens))
            return context.usageError(QStringLiteral("screen \"%1\" is not a screen number "
                                                     "(1-%2)")
                                          .arg(context.argument(i))
                                          .arg(MaxScreens));
    }
    int exit = ExitDone;
    const std::unique_ptr<WallSession> session = openWall(context, true, &exit);
    if (!session)
        return exit;
    const std::optional<int> first = screenArgument(context, 0, session->wall, &exit);
    // The second argument is looked at only if the first was good, so one usage error is printed
    // and exit belongs to it.
    const std::optional<int> last =
        first ? screenArgument(context, 1, session->wall, &exit) : std::nullopt;
    if (!first || !last)
        return exit;
    WallMessages messages;
    QString error;
    if (!session->stitch(*first, *last, messages, &error))
        return context.deviceError(error);
    return finishChange(context, *session, messages);
}

int runWallCancel(VerbContext &context)
{
    // Catches what can be no screen number before connecting; screenArgument() checks against the
    // real wall below.
    if (!countedNumber(context.argument(0), MaxScreens))
        return context.usageError(QStringLiteral("screen \"%1\" is not a screen number (1-%2)")
                                      .arg(context.argument(0))
                                      .arg(MaxScreens));
    int exit = ExitDone;
    const std::unique_ptr<WallSession> session = openWall(context, true, &exit);
    if (!session)
        return exit;
    const std::optional<int> screen = screenArgument(context, 0, session->wall, &exit);
    if (!screen)
        return exit;
    // Any member will do, not just the anchor. A screen outside a group is turned down here,
    // before the model is touched.
    if (!session->wall.screens()[size_t(*screen)].stitched)
        return context.usageError(QStringLiteral("screen %1 is in no group").arg(*screen + 1));
    WallMessages messages;
    // cancelGroup() takes no argument and works on the selected panel, so this line decides which
    // group is dissolved.
    session->wall.selectPanel(*screen);
    session->wall.cancelGroup();
    return finishChange(context, *session, messages);
}

int runWallGrid(VerbContext &context)
{
    const std::optional<int> rows = countedNumber(context.argument(0), WallLayout::MaxRows);
    const std::optional<int> columns = countedNumber(context.argument(1), WallLayout::MaxColumns);
    if (!rows || !columns)
        return context.usageError(QStringLiteral("rows and columns must each be 1 to 16"));
    const bool availableGiven = context.arguments().size() == 3;
    const std::optional<int> wanted = availableGiven
                                          ? countedNumber(context.argument(2), MaxScreens)
                                          : std::optional<int>(MaxScreens);
    if (!wanted)
        return context.usageError(
            QStringLiteral("\"%1\" is not a number of screens").arg(context.argument(2)));

    int exit = ExitDone;
    const std::unique_ptr<WallSession> session = openWall(context, false, &exit);
    if (!session)
        return exit;
    // The page's "Available" slider reaches the smaller of the grid and the outputs.
    const int most = std::min(*rows * *columns, session->wall.outputCount());
    if (availableGiven && *wanted > most)
        return context.usageError(
            QStringLiteral("a %1 x %2 wall on %3 outputs has at most %4 screens in use")
                .arg(*rows)
                .arg(*columns)
                .arg(session->wall.outputCount())
                .arg(most));
    // Without AVAILABLE: as many as one upload to this device carries.
    const int available = availableGiven ? *wanted : std::min(most, session->wall.uploadLimit());
    // Refused before the groups leave, so that a wall the device cannot take changes nothing.
    if (const QString refusal = session->wall.uploadRefusal(available); !refusal.isEmpty())
        return context.deviceError(refusal);
    WallMessages messages;
    session->wall.dissolveAll();
    session->wall.setGrid(*rows, *columns, available);
    session->wall.buildScreens();
    return finishChange(context, *session, messages);
}

// The slot named by the first argument, checked against what the device offers.
std::optional<int> slotArgument(VerbContext &context, const WallScenes &scenes, int *exit)
{
    const int count = int(scenes.slotEntries().size());
    const std::optional<int> number = countedNumber(context.argument(0), 255);
    // Without any slots no number could be right, so this is reported as a fault of the device and
    // not as bad usage.
    if (count == 0) {
        *exit = context.deviceError(QStringLiteral("the device offers no scene slots"));
        return std::nullopt;
    }
    if (!number || *number > count) {
        *exit = context.usageError(QStringLiteral("scene \"%1\" is not a slot of this device "
                                                  "(1-%2)")
                                       .arg(context.argument(0))
                                       .arg(count));
        return std::nullopt;
    }
    return *number - 1;
}

// Connects for a verb on the scene slot its first argument names. Null after the failure was
// printed (exit code in *exit); the slot is 0-based.
std::unique_ptr<WallSession> openScenes(VerbContext &context, std::optional<int> *slot, int *exit)
{
    // A first check that needs no device; slotArgument() then compares with the number of slots
    // the connected device really offers.
    if (!countedNumber(context.argument(0), 255)) {
        *exit = context.usageError(
            QStringLiteral("scene \"%1\" is not a slot number").arg(context.argument(0)));
        return nullptr;
    }
    *exit = ExitDevice;
    CtlDevice *device = context.connect();
    if (!device)
        return nullptr;
    // The device's wall is not read here: the model holds freshly built screens, and a verb that
    // needs the real wall calls readLayout() itself.
    auto session = std::make_unique<WallSession>(*device);
    *slot = slotArgument(context, session->scenes, exit);
    if (!*slot)
        return nullptr;
    return session;
}

QString storeWord(const WallSession &session)
{
    // The value of the "store" key in the scene verbs' output, kept in one place so they agree.
    return session.keepsScenes() ? QStringLiteral("device") : QStringLiteral("file");
}

int runSceneList(VerbContext &context)
{
    CtlDevice *device = context.connect();
    if (!device)
        return ExitDevice;
    WallSession session(*device);
    const WallScenes &scenes = session.scenes;
    const bool onDevice = session.keepsScenes();
    QJsonArray slotList;
    QList<QStringList> rows;
    for (int slot = 0; slot < int(scenes.slotEntries().size()); ++slot) {
        QJsonObject entry{{QStringLiteral("slot"), slot + 1},
                          {QStringLiteral("name"), scenes.nameForSlot(slot)}};
        QString saved = QStringLiteral("on the device");
        if (onDevice) {
            // The device does not tell which of its slots hold a scene.
            entry.insert(QStringLiteral("saved"), QJsonValue());
        } else {
            const std::optional<SceneFile::Slot> stored = scenes.readSlot(slot);
            entry.insert(QStringLiteral("saved"), stored.has_value());
            saved = QStringLiteral("-");
            if (stored) {
                entry.insert(QStringLiteral("rows"), stored->header.rows);
                entry.insert(QStringLiteral("columns"), stored->header.columns);
                entry.insert(QStringLiteral("available"), stored->header.available);
                saved = QStringLiteral("%1 x %2, %3 screens")
                            .arg(stored->header.rows)
                            .arg(stored->header.columns)
                            .arg(stored->header.available);
            }
        }
        slotList.append(entry);
        rows.append({QString::number(slot + 1), scenes.nameForSlot(slot), saved});
    }
    QJsonObject document{{QStringLiteral("store"), storeWord(session)},
                         {QStringLiteral("sceneCount"), device->device().deviceSceneCount},
                         {QStringLiteral("slots"), slotList}};
    QString text = onDevice ? QStringLiteral("scenes kept by the device\n")
                            : QStringLiteral("scenes in %1\n").arg(scenes.store().readPath());
    if (!onDevice)
        document.insert(QStringLiteral("file"), scenes.store().readPath());
    text += alignedTable({QStringLiteral("Slot"), QStringLiteral("Name"), QStringLiteral("Scene")},
                         rows);
    return context.done(document, text);
}

int runSceneSave(VerbContext &context)
{
    int exit = ExitDone;
    std::optional<int> slot;
    const std::unique_ptr<WallSession> scenes = openScenes(context, &slot, &exit);
    if (!scenes)
        return exit;
    CtlDevice *device = context.device();
    WallSession &session = *scenes;
    // The name goes to config.ini; a file the program could not read is never replaced.
    QString error;
    if (device->settings().readFailed()) {
        device->saveSettings(&error);
        return context.deviceError(error);
    }
    const QString name = session.scenes.nameToSave(*slot, context.arguments().size() == 2
                                                              ? context.argument(1)
                                                              : session.scenes.nameForSlot(*slot));
    const bool onDevice = session.keepsScenes();
    WallMessages messages;
    SaveSceneOperation operation(device->session(), session.wall, session.scenes, *slot, name);
    const OperationResult result = DeviceOperation::run(operation);
    if (!result.succeeded())
        return context.deviceError(result.message);
    // The name that was saved: the dialog shows stored names only when config.ini was read at
    // start-up, which a first run has not.
    QJsonObject document{{QStringLiteral("slot"), *slot + 1},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("store"), storeWord(session)}};
    if (!onDevice)
        document.insert(QStringLiteral("file"), session.scenes.store().writePath());
    return context.done(
        document, QStringLiteral("saved scene %1 \"%2\" %3")
                      .arg(*slot + 1)
                      .arg(name)
                      .arg(onDevice ? QStringLiteral("on the device")
                                    : QStringLiteral("to ") + session.scenes.store().writePath()));
}

int runSceneLoad(VerbContext &context)
{
    int exit = ExitDone;
    std::optional<int> slot;
    const std::unique_ptr<WallSession> scenes = openScenes(context, &slot, &exit);
    if (!scenes)
        return exit;
    WallSession &session = *scenes;
    const QJsonObject extra{{QStringLiteral("slot"), *slot + 1},
                            {QStringLiteral("name"), session.scenes.nameForSlot(*slot)},
                            {QStringLiteral("store"), storeWord(session)}};
    const QString heading = QStringLiteral("loaded scene %1 \"%2\"\n")
                                .arg(*slot + 1)
                                .arg(session.scenes.nameForSlot(*slot));
    WallMessages messages;
    LoadSceneOperation operation(context.device()->session(), session.wall, session.scenes, *slot);
    const OperationResult result = DeviceOperation::run(operation);
    if (!result.succeeded()) {
        if (operation.sceneApplied())
            return context.deviceError(result.message, WallReport::toJson(session.wall),
                                       WallReport::toText(session.wall));
        return context.deviceError(result.message, extra);
    }
    if (operation.noWallReported()) {
        // The device runs the recalled scene but reports no wall.
        QJsonObject document = extra;
        document.insert(QStringLiteral("rows"), QJsonValue());
        return context.done(document, heading + result.message);
    }
    return wallDone(context, session.wall, extra, heading);
}

// Constructed during static initialisation, when each entry goes into the verb table; the order
// here does not matter, as the table sorts by name. The fields follow Verb: name, arguments,
// summary, help, fewest and most arguments, options, function. The argument counts must fit what
// the function reads: runWallStitch() takes arguments 0 and 1, so its minimum is 2.
const VerbRegistration registration{
    {QStringLiteral("wall"),
     QString(),
     QStringLiteral("read the video wall the device holds: grid, groups, screens"),
     QStringLiteral("Screens, outputs and inputs are counted from 1. Each screen shows its output, "
                    "the input routed to it, its margins in pixels and, when stitched, its group "
                    "(the group's top-left screen) and place in it. A device that holds no wall "
                    "gives \"%1\".")
         .arg(noLayoutText()),
     0,
     0,
     {},
     runWall},
    {QStringLiteral("wall save"),
     QStringLiteral("FILE"),
     QStringLiteral("save the device's video wall as a JSON wall file"),
     QStringLiteral("The file is what `wall --json` prints; `wall upload` builds it again."),
     1,
     1,
     {},
     runWallSave},
    {QStringLiteral("wall upload"),
     QStringLiteral("FILE"),
     QStringLiteral("build the wall of a JSON wall file on the device and verify it"),
     QStringLiteral(
         "The file needs rows, columns and available; \"screens\" may give a screen's output, "
         "margins and whether it is excluded from its group, \"groups\" the groups by anchor "
         "(top-left screen), rows and columns, with their input and sync lock. The groups the "
         "device runs now are dissolved first. Margins are set per group, the largest of each "
         "edge among its screens, as the page's bezel fields do. The routes of screens outside "
         "the groups are not switched (see routes load). Done once the device reports the "
         "wall back."),
     1,
     1,
     {},
     runWallUpload},
    {QStringLiteral("wall grid"),
     QStringLiteral("ROWS COLUMNS [AVAILABLE]"),
     QStringLiteral("set up a new wall of ROWS x COLUMNS screens, AVAILABLE of them in use"),
     QStringLiteral("As the page's \"Set\": every group is dissolved. AVAILABLE defaults to the "
                    "most the grid and the outputs allow."),
     2,
     3,
     {},
     runWallGrid},
    {QStringLiteral("wall stitch"),
     QStringLiteral("FIRST LAST"),
     QStringLiteral("stitch the block of screens from FIRST to LAST into one group"),
     QStringLiteral("As a drag from screen FIRST to screen LAST on the page, then \"Screen "
                    "Stitching\": the block takes the input of its top-left screen."),
     2,
     2,
     {},
     runWallStitch},
    {QStringLiteral("wall cancel"),
     QStringLiteral("SCREEN"),
     QStringLiteral("dissolve the group that SCREEN belongs to"),
     QString(),
     1,
     1,
     {},
     runWallCancel},
    {QStringLiteral("scene list"),
     QString(),
     QStringLiteral("list the scene slots with their names (and, in the scene file, their walls)"),
     QStringLiteral("A device that keeps scenes itself offers its own slots; otherwise they are "
                    "the ten slots of the scene file %1.")
         .arg(SceneFile::FileName),
     0,
     0,
     {},
     runSceneList},
    {QStringLiteral("scene save"),
     QStringLiteral("N [NAME]"),
     QStringLiteral("save the device's wall as scene N (named NAME, saved to config.ini)"),
     QStringLiteral("Without NAME the slot keeps its name. A device that keeps scenes saves it "
                    "itself; otherwise the wall the device reports goes to the scene file."),
     1,
     2,
     {},
     runSceneSave},
    {QStringLiteral("scene load"),
     QStringLiteral("N"),
     QStringLiteral("bring back scene N and print the wall the device then reports"),
     QStringLiteral("A device that keeps scenes recalls it itself; otherwise the scene file's "
                    "wall is built on the device command by command and verified."),
     1,
     1,
     {},
     runSceneLoad},
};

} // namespace

// The rules of the video wall: building the screens, selecting, stitching and changing groups,
// the wall-aware switch and the layout upload and read-back.
#include "wall/wall_model.h"

#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "link/matrix_commands.h"
#include "routing/routing_model.h"
#include "wall/wall_sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Keeps the wall as a row-by-row list of screens with one shared layout record, and turns edits
// into changed screens plus commands for the device. Most edits start from the current panel set
// by selectPanel and reach the rest of its group through the common anchorIndex. Commands pass
// through the sequencer, which keeps their order and the pauses a board needs. Stitching,
// cancelling, excluding and the sync lock leave uploadLayout to the caller; margins and group
// switches upload by themselves. Reading goes the other way: requestLayout asks, the answers
// collect in the staging area, layoutReady announces them and applyLayout replaces the grid.
QString wallCaption()
{
    return uiText("String_TVWall");
}

QString appCaption()
{
    return uiText("String_AppName");
}

QString joinedLines(const char *first, const char *second)
{
    return QStringLiteral("%1\r\n%2").arg(uiText(first), uiText(second));
}

// The wall cannot set a resolution on these inputs, so their source must already deliver 1080p60.
// ensureInput1080p60 leaves them alone, and stitching and group switches check their signal
// instead.
bool withoutScaler(int inputBoardType)
{
    return inputBoardType == BoardType::Fiber || inputBoardType == BoardType::HdmiDirect;
}

// One such screen in a rectangle is enough to refuse the whole selection.
bool cannotStitch(int outputType)
{
    return outputType == BoardType::Fiber || outputType == BoardType::HdmiDirect;
}

// The code of a resolution an input board without UHD puts out, and its index in the board's
// resolution list. The wall only ever sets 1920x1080p60.
struct InputResolution
{
    int code;
    int index;
};
constexpr InputResolution InputResolutions[] = {{6, WallModel::InputIndex1080p60}};

// Gives -1 for a code that is not in the table; code 6 gives InputIndex1080p60.
int inputIndexOfCode(int code)
{
    for (const InputResolution &resolution : InputResolutions) {
        if (resolution.code == code)
            return resolution.index;
    }
    return -1;
}

} // namespace

// The sequencer belongs to this object and goes with it. buildScreens already emits its signals
// here, before anyone can be connected, so users have to read the first state themselves.
WallModel::WallModel(DeviceState &device, BoardStates &boards, RoutingModel &routing,
                     RequestSender &sender, QObject *parent)
    : QObject(parent), m_device(device), m_boards(boards), m_routing(routing),
      m_sequencer(new WallSequencer(sender, this))
{
    buildScreens();
}

WallModel::~WallModel() = default;

void WallModel::setStepClock(StepClock *clock)
{
    m_sequencer->setClock(clock);
}

bool WallModel::commandsPending() const
{
    return m_sequencer->busy();
}

// Returns null for an index outside the list, including the -1 of "no current panel", and callers
// rely on that. The pointer holds until buildScreens or replaceScreens puts in a new list.
const WallScreen *WallModel::screen(int index) const
{
    if (index < 0 || index >= int(m_screens.size()))
        return nullptr;
    return &m_screens[size_t(index)];
}

void WallModel::addDeviceBusy(int seconds)
{
    m_device.deviceBusy += seconds;
}

// At least 1, so that index % outputCount() cannot divide by zero before the boards are known. The
// result is therefore no proof that a board exists: compare with m_boards.outputCount() before
// reading one.
int WallModel::outputCount() const
{
    return std::max(1, m_boards.outputCount());
}

// At least 1 for the same reason; switchGroups takes a remainder by it.
int WallModel::inputCount() const
{
    return std::max(1, m_boards.inputCount());
}

// Stores the numbers and leaves the screens as they are, so buildScreens has to follow. Rows and
// columns are clamped first because they bound the third value: 2 rows, 4 columns and 10 available
// give 8.
void WallModel::setGrid(int rows, int columns, int available)
{
    m_layout.rows = std::clamp(rows, 1, WallLayout::MaxRows);
    m_layout.columns = std::clamp(columns, 1, WallLayout::MaxColumns);
    m_layout.available = std::clamp(available, 0, m_layout.rows * m_layout.columns);
}

void WallModel::setOrigin(int x0, int y0)
{
    m_layout.x0 = x0;
    m_layout.y0 = y0;
    layoutCells();
}

// Emits nothing; the caller repaints, as the view's zoom does.
void WallModel::setCellSize(int width, int height)
{
    m_layout.cellWidth = std::clamp(width, WallLayout::MinCellWidth, WallLayout::MaxCellWidth);
    m_layout.cellHeight = std::clamp(height, WallLayout::MinCellHeight, WallLayout::MaxCellHeight);
    layoutCells();
}

QString WallModel::screenName(int index)
{
    return QStringLiteral("%1 %2").arg(uiText("NAMESPACE_TVWALL::String_Screen")).arg(index + 1);
}

// Falls back to 0 for an output the routing does not know and for one without an input. Callers
// get a usable number but cannot tell this case from a real route to input 0.
int WallModel::routedInput(int output) const
{
    if (output < 0 || output >= m_routing.outputCount())
        return 0;
    return std::max(0, m_routing.port(m_routing.outputIndex(output)).currentInput);
}

// Makes a screen in its default state, outside any group, from the current layout numbers, the
// board states and the routing.
WallScreen WallModel::makeScreen(int index) const
{
    WallScreen screen;
    screen.index = index;
    screen.inUse = index < m_layout.available ? 1 : 0;
    screen.name = screenName(index);
    // Outputs repeat when the grid has more screens than outputs: with 8 outputs, screen 8 shows
    // output 0 again. Screens in use stay below the output count, so by default they do not share
    // one.
    screen.output = index % outputCount();
    if (screen.output < m_boards.outputCount()) {
        const OutputBoardState &board = m_boards.output(screen.output);
        screen.outputType = board.type;
        screen.outputFormat = board.outputFormat;
    }
    screen.input = routedInput(screen.output);
    return screen;
}

// Throws away groups, selection and current panel along with the old screens, and sends nothing to
// the device.
bool WallModel::buildScreens()
{
    m_layout.screenCount = m_layout.rows * m_layout.columns;
    // Has to come before the loop, because makeScreen compares each index with this number to
    // decide what is in use.
    m_layout.available = std::min({m_layout.available, m_layout.screenCount, outputCount()});
    std::vector<WallScreen> screens;
    screens.reserve(size_t(m_layout.screenCount));
    for (int i = 0; i < m_layout.screenCount; ++i)
        screens.push_back(makeScreen(i));
    m_screens = std::move(screens);
    // Both the current panel and the selection describe the old screens, so they are reset before
    // anyone hears of the new ones.
    m_layout.currentPanel = -1;
    m_layout.selectedCount = m_layout.selectedRows = m_layout.selectedColumns = 0;
    layoutCells();
    emit screensRebuilt();
    emit wallChanged();
    return true;
}

// Screens hold copies of translated texts, so a change of language has to fetch them again.
void WallModel::renameScreens()
{
    const QString groupName = uiText("NAMESPACE_TVWALL::String_CombineScreen");
    for (WallScreen &screen : m_screens) {
        screen.name = screenName(screen.index);
        if (screen.groupValid)
            screen.groupName = groupName;
    }
    emit wallChanged();
}

// Lowers the number of screens in use when there are fewer outputs and does not raise it again.
// Groups and other screen data stay, unlike with buildScreens.
void WallModel::fitToOutputs()
{
    if (m_layout.available <= outputCount())
        return;
    m_layout.available = outputCount();
    for (WallScreen &screen : m_screens)
        screen.inUse = screen.index < m_layout.available ? 1 : 0;
    emit wallChanged();
}

// Forgets the wall locally. No leave commands go out, in contrast to dissolveAll, so what the
// device has stored is untouched.
void WallModel::resetForLink()
{
    // Commands still waiting behind a pause belong to the link that went away.
    m_sequencer->clear();
    m_routing.clearSignals();
    buildScreens();
}

// Derives all rectangles from the index, the origin and the cell size. With origin 12, 32 and
// cells of 100 x 80, the screen in row 1, column 2 runs from 212, 112 to 312, 192, where right and
// bottom are the first pixels outside.
void WallModel::layoutCells()
{
    const int columns = std::max(1, m_layout.columns);
    for (WallScreen &screen : m_screens) {
        const int row = screen.index / columns;
        const int column = screen.index % columns;
        WallRect &cell = screen.cellRect;
        cell.left = m_layout.x0 + column * m_layout.cellWidth;
        cell.top = m_layout.y0 + row * m_layout.cellHeight;
        cell.right = cell.left + m_layout.cellWidth;
        cell.bottom = cell.top + m_layout.cellHeight;
        // Measured from the screen's own cell, so the rectangle frames the group when the screen
        // is the anchor in its top left corner. The view draws the anchor's and no other.
        if (screen.groupValid) {
            screen.groupRect = {cell.left, cell.top,
                                cell.left + screen.spanColumns * m_layout.cellWidth,
                                cell.top + screen.spanRows * m_layout.cellHeight};
        }
    }
    if (m_screens.empty()) {
        m_layout.wallRect = {};
        return;
    }
    const WallRect &first = m_screens.front().cellRect;
    const WallRect &last = m_screens.back().cellRect;
    // The first and the last screen are opposite corners of the grid, so two cells are enough to
    // find the wall and its two-pixel border.
    m_layout.wallRect = {first.left - 2, first.top - 2, last.right + 2, last.bottom + 2};
}

// Returns the index of the screen at a point, or -1 on the wall's edge lines, outside them and
// when there are no screens.
int WallModel::hitTest(QPoint point) const
{
    const WallRect &wall = m_layout.wallRect;
    if (m_screens.empty() || point.x() <= wall.left || point.x() >= wall.right ||
        point.y() <= wall.top || point.y() >= wall.bottom)
        return -1;
    // The two-pixel border around the cells belongs to the edge cells.
    const int row =
        std::clamp((point.y() - wall.top - 3) / m_layout.cellHeight, 0, m_layout.rows - 1);
    // With the wall from 10 to 414 and 4 columns of 100, x 413 gives 400 / 100 = 4, which the
    // clamp turns into column 3. On the left, x 11 gives a small negative number that ends as
    // column 0.
    const int column =
        std::clamp((point.x() - wall.left - 3) / m_layout.cellWidth, 0, m_layout.columns - 1);
    const int index = row * m_layout.columns + column;
    // Rows and columns can be ahead of the list after setGrid, until the screens are rebuilt.
    return index < int(m_screens.size()) ? index : -1;
}

// Emits nothing, so the caller repaints. The marks on the screens and the three numbers in the
// layout have to be cleared together.
void WallModel::clearSelection()
{
    for (WallScreen &screen : m_screens)
        screen.selected = 0;
    m_layout.selectedCount = m_layout.selectedRows = m_layout.selectedColumns = 0;
}

// Clears the marks that draw the red frames; m_layout.currentPanel keeps its number.
void WallModel::clearCurrent()
{
    for (WallScreen &screen : m_screens)
        screen.current = 0;
}

// Selects the rectangle of screens between two points and returns how many it took. A refusal
// returns 0 and also removes any earlier selection, so there is no half-accepted state.
int WallModel::selectRect(QPoint a, QPoint b)
{
    const auto fail = [this] {
        clearSelection();
        return 0;
    };
    // A movement of at most 4 pixels in both directions is taken as a click and not as a drag.
    if (std::abs(a.x() - b.x()) <= 4 && std::abs(a.y() - b.y()) <= 4)
        return fail();
    const int first = hitTest(a);
    const int last = hitTest(b);
    if (first < 0 || last < 0 || !m_screens[size_t(first)].inUse || !m_screens[size_t(last)].inUse)
        return fail();
    const int columns = m_layout.columns;
    // The corners may come in any order. In 4 columns, a drag from screen 6 to screen 1 covers
    // rows 0 to 1 and columns 1 to 2, which selects 1, 2, 5 and 6.
    const int top = std::min(first / columns, last / columns);
    const int bottom = std::max(first / columns, last / columns);
    const int left = std::min(first % columns, last % columns);
    const int right = std::max(first % columns, last % columns);
    bool accepted = true;
    for (WallScreen &screen : m_screens) {
        const int row = screen.index / columns;
        const int column = screen.index % columns;
        const bool inside = row >= top && row <= bottom && column >= left && column <= right;
        screen.selected = inside ? 1 : 0;
        // The marks are already set while the loop looks for obstacles; fail() below takes them
        // back. One screen that is unused, already grouped or unable to stitch is enough.
        if (inside && (!screen.inUse || screen.stitched || cannotStitch(screen.outputType)))
            accepted = false;
    }
    if (!accepted)
        return fail();
    m_layout.selectedRows = bottom - top + 1;
    m_layout.selectedColumns = right - left + 1;
    m_layout.selectedCount = m_layout.selectedRows * m_layout.selectedColumns;
    return m_layout.selectedCount;
}

// Applies selectRect's conditions on screens without changing the selection, so it can run on each
// mouse move. It has no threshold for small movements, and a point outside the wall counts as
// acceptable. A condition changed in one of the two belongs in the other as well, or the cursor
// will promise something else than the release does.
bool WallModel::checkRect(QPoint a, QPoint b) const
{
    const int first = hitTest(a);
    const int last = hitTest(b);
    if (first < 0 || last < 0)
        return true;
    if (!m_screens[size_t(first)].inUse || !m_screens[size_t(last)].inUse)
        return false;
    const int columns = m_layout.columns;
    const int top = std::min(first / columns, last / columns);
    const int bottom = std::max(first / columns, last / columns);
    const int left = std::min(first % columns, last % columns);
    const int right = std::max(first % columns, last % columns);
    for (const WallScreen &screen : m_screens) {
        const int row = screen.index / columns;
        const int column = screen.index % columns;
        if (row >= top && row <= bottom && column >= left && column <= right &&
            (!screen.inUse || screen.stitched || cannotStitch(screen.outputType)))
            return false;
    }
    return true;
}

// Makes a screen current and marks its whole group with it. An index outside the list changes
// nothing.
void WallModel::selectPanel(int index)
{
    if (index < 0 || index >= int(m_screens.size()))
        return;
    m_layout.currentPanel = index;
    const WallScreen &chosen = m_screens[size_t(index)];
    for (WallScreen &screen : m_screens) {
        // The anchors are compared only when both screens are stitched, because cancelGroup leaves
        // the old anchorIndex behind in screens that are free again.
        screen.current = screen.index == index || (chosen.stitched && screen.stitched &&
                                                   screen.anchorIndex == chosen.anchorIndex)
                             ? 1
                             : 0;
    }
    emit wallChanged();
}

// Returns a separate list of indexes in rising order, so callers can clear the stitched flags
// while they walk through it. Excluded members are included.
std::vector<int> WallModel::groupMembers(int anchorIndex) const
{
    std::vector<int> members;
    for (const WallScreen &screen : m_screens) {
        if (screen.stitched && screen.anchorIndex == anchorIndex)
            members.push_back(screen.index);
    }
    return members;
}

// Gives the rectangle from the anchor's cell to the opposite corner of the span, cut off at the
// edge of the grid. It reads the cell rectangles, so layoutCells must have run before.
WallRect WallModel::groupRectFor(int anchorIndex, int spanRows, int spanColumns) const
{
    const int columns = m_layout.columns;
    // A span of 0 (a selection read from a file) still covers the anchor's own cell.
    const int row = std::max(anchorIndex / columns,
                             std::min(anchorIndex / columns + spanRows - 1, m_layout.rows - 1));
    const int column = std::max(anchorIndex % columns,
                                std::min(anchorIndex % columns + spanColumns - 1, columns - 1));
    const int corner = std::min(row * columns + column, int(m_screens.size()) - 1);
    const WallRect &anchorCell = m_screens[size_t(anchorIndex)].cellRect;
    const WallRect &cornerCell = m_screens[size_t(corner)].cellRect;
    return {anchorCell.left, anchorCell.top, cornerCell.right, cornerCell.bottom};
}

// All of this class's commands go through here, which keeps them behind pauses queued earlier.
void WallModel::send(const MatrixRequest &request)
{
    m_sequencer->send(request);
}

// Puts the function in the same queue as the commands, so it runs after those sent before it.
void WallModel::afterPendingCommands(std::function<void()> function)
{
    m_sequencer->call(std::move(function));
}

void WallModel::sendRoutePairs(const QList<QPair<int, int>> &inputOutputPairs)
{
    // One byte for the form, two for each pair: 127 pairs fill a frame.
    constexpr qsizetype PairsPerRequest = (LayoutExchange::MaxPayload - 1) / 2;
    // 130 pairs leave as one request with 127 and one with 3; an empty list sends nothing.
    for (qsizetype first = 0; first < inputOutputPairs.size(); first += PairsPerRequest)
        send(MatrixCommands::multiRoutePairs(inputOutputPairs.mid(first, PairsPerRequest)));
}

// Tells the routing model and nobody else; the command for the device is up to the caller.
void WallModel::recordRoute(int output, int input)
{
    m_routing.reportRoute(output, input);
}

// Records the type and announces it to other listeners. No command is sent here, and the screen's
// own copy is set by the caller.
void WallModel::setOutputType(int output, int type)
{
    m_boards.setOutputType(output, type);
    emit boardChanged(PortSide::Output, output);
}

void WallModel::setOutputFormat(int output, int format)
{
    m_boards.setOutputFormat(output, format);
    emit boardChanged(PortSide::Output, output);
}

void WallModel::showStitchReminder()
{
    tell(Severity::Warning, wallCaption(), stitchReminderText());
}

// Brings a member to the type and format its group needs. Non-UHD outputs go to 1080p60, and in
// their case the records alone change; UHD outputs take over the anchor's values and get a command
// for each difference.
void WallModel::alignScreen(WallScreen &screen, const WallScreen &anchor)
{
    const int output = screen.output;
    if (screen.outputType == 4 || screen.outputType == 5 || screen.outputType == BoardType::Vga) {
        screen.outputType = BoardType::Hdmi;
        setOutputType(output, BoardType::Hdmi);
    }
    if (!BoardType::isUhd(screen.outputType)) {
        if (screen.outputFormat != Format1080p60) {
            screen.outputFormat = Format1080p60;
            setOutputFormat(output, Format1080p60);
        }
        return;
    }
    // For the anchor itself both comparisons find equal values, so nothing is sent.
    if (anchor.outputType != screen.outputType) {
        screen.outputType = anchor.outputType;
        setOutputType(output, anchor.outputType);
        send(MatrixCommands::portType(output, 0x00, anchor.outputType));
    }
    if (anchor.outputFormat != screen.outputFormat) {
        screen.outputFormat = anchor.outputFormat;
        setOutputFormat(output, anchor.outputFormat);
        send(MatrixCommands::portFormat(output, 0x00, anchor.outputFormat));
    }
}

// Runs all its checks before the first change, so a false return leaves screens and device as they
// were. After that the anchor is filled in, the members copy it, the routes go out and the join
// commands follow. The caller clears the selection and uploads the layout.
bool WallModel::stitchSelection()
{
    if (m_layout.selectedCount < 2)
        return false;
    std::vector<int> selected;
    for (const WallScreen &screen : m_screens) {
        if (screen.selected)
            selected.push_back(screen.index);
    }
    // The count in the layout can arrive from outside through replaceScreens, so the marked
    // screens are counted as well.
    if (selected.size() < 2)
        return false;
    for (int index : selected) {
        if (cannotStitch(m_screens[size_t(index)].outputType)) {
            tell(Severity::Information, appCaption(),
                 uiText("NAMESPACE_TVWALL::Notification_ScreenStichingNotSupport"));
            return false;
        }
    }
    // The list is in index order, so its first entry is the top left screen of the rectangle.
    WallScreen &anchor = m_screens[size_t(selected.front())];
    bool reminder = false;
    // An input without a board gives -1, which passes the check below as an ordinary input.
    const int anchorInputType =
        anchor.input < m_boards.inputCount() ? m_boards.input(anchor.input).type : -1;
    if (withoutScaler(anchorInputType)) {
        // The format that the anchor's output board reports for its feed decides here, since the
        // wall cannot set the input itself.
        const bool received1080p60 =
            anchor.output < m_boards.outputCount() &&
            m_boards.output(anchor.output).feedFormatCode == ReceivedCode1080p60;
        if (!received1080p60) {
            tell(Severity::Information, appCaption(),
                 uiText("NAMESPACE_TVWALL::Notification_ScreenStichingNotSupport_OutputBoard_S_"
                        "Input_NG"));
            return false;
        }
        reminder = true;
    }
    // Last of the checks, still ahead of any change, so no group can appear that the device was
    // not told about.
    if (!m_device.deviceAnswered()) {
        tell(Severity::Information, appCaption(),
             uiText("NAMESPACE_TVWALL::Notification_ConnectToMatrixFirst"));
        return false;
    }

    anchor.spanColumns = m_layout.selectedColumns;
    anchor.spanRows = m_layout.selectedRows;
    anchor.marginLeft = anchor.marginRight = anchor.marginTop = anchor.marginBottom = 0;
    anchor.groupValid = 1;
    anchor.isAnchor = 1;
    anchor.anchorIndex = anchor.index;
    anchor.groupName = uiText("NAMESPACE_TVWALL::String_CombineScreen");
    anchor.groupRect = groupRectFor(anchor.index, anchor.spanRows, anchor.spanColumns);
    anchor.syncLock = 0;
    // Comes ahead of the routes and joins because it may queue a pause for the board to settle,
    // and what follows then waits behind it.
    ensureInput1080p60(anchor.input);

    QList<QPair<int, int>> pairs;
    int rowPosition = 1;
    int columnPosition = 1;
    const QString screenWord = uiText("NAMESPACE_TVWALL::String_Screen");
    const QString outputWord = uiText("String_Output");
    const QString inputWord = uiText("String_Input");
    for (int index : selected) {
        WallScreen &screen = m_screens[size_t(index)];
        if (index != anchor.index) {
            screen.marginLeft = anchor.marginLeft;
            screen.marginRight = anchor.marginRight;
            screen.marginTop = anchor.marginTop;
            screen.marginBottom = anchor.marginBottom;
            screen.groupValid = anchor.groupValid;
            screen.anchorIndex = anchor.anchorIndex;
            screen.spanColumns = anchor.spanColumns;
            screen.spanRows = anchor.spanRows;
            screen.groupName = anchor.groupName;
            screen.groupRect = anchor.groupRect;
            screen.syncLock = anchor.syncLock;
            screen.isAnchor = 0;
        }
        screen.stitched = 1;
        screen.innerWidth = screen.outerWidth = screen.innerHeight = screen.outerHeight = 0;
        screen.excluded = 0;
        // Positions count from 1 and fill a row from left to right before the next. In a selection
        // of 2 rows and 3 columns the fourth screen gets row 2, column 1. This works because the
        // selection is a full rectangle in index order.
        screen.rowPosition = rowPosition;
        screen.columnPosition = columnPosition;
        emit debugLine(QStringLiteral("----------- %1%2-%3%4-%5%6 -----------\r\n")
                           .arg(screenWord)
                           .arg(index + 1)
                           .arg(outputWord)
                           .arg(screen.output + 1)
                           .arg(inputWord)
                           .arg(anchor.input + 1));
        // Screens that already show the anchor's input need no route, so they stay out of the
        // request.
        if (screen.input != anchor.input) {
            screen.input = anchor.input;
            pairs.append({anchor.input, screen.output});
            recordRoute(screen.output, anchor.input);
        }
        // The anchor is first in the list and is aligned first, so later members copy its final
        // type and format.
        alignScreen(screen, anchor);
        if (++columnPosition > anchor.spanColumns) {
            ++rowPosition;
            columnPosition = 1;
        }
    }
    // The routes leave before the joins, so members are switched to the common input before they
    // are told their place in the group.
    sendRoutePairs(pairs);
    for (int index : selected) {
        const WallScreen &screen = m_screens[size_t(index)];
        send(MatrixCommands::wallJoin(screen.output, screen.spanRows, screen.spanColumns,
                                      screen.rowPosition, screen.columnPosition));
    }
    // Queued behind the commands, so the message comes after they have gone out.
    if (reminder)
        afterPendingCommands([this] { showStitchReminder(); });
    emit wallChanged();
    return true;
}

// Dissolves the group of the current panel and frees its excluded members too. The screens keep
// their input, output and format. False means there was no group, and nothing was sent.
bool WallModel::cancelGroup()
{
    const WallScreen *current = screen(m_layout.currentPanel);
    if (!current || !current->stitched)
        return false;
    for (int index : groupMembers(current->anchorIndex)) {
        WallScreen &member = m_screens[size_t(index)];
        member.stitched = member.excluded = member.groupValid = member.isAnchor = 0;
        member.syncLock = 0;
        member.marginLeft = member.marginRight = member.marginTop = member.marginBottom = 0;
        send(MatrixCommands::wallLeave(member.output));
    }
    emit wallChanged();
    return true;
}

// The result says whether the group still stands. It is also true when there was nothing to
// toggle, so that callers do not announce the end of a group that did not exist.
bool WallModel::toggleExclude()
{
    if (m_layout.currentPanel < 0 || m_layout.currentPanel >= int(m_screens.size()))
        return true;
    WallScreen &screen = m_screens[size_t(m_layout.currentPanel)];
    if (!screen.stitched)
        return true;
    const std::vector<int> members = groupMembers(screen.anchorIndex);
    if (!screen.excluded) {
        screen.excluded = 1;
        send(MatrixCommands::wallLeave(screen.output));
        // Without an included member there is no wall left, so the group is dissolved. No leave
        // commands are needed for the others, because they were sent when those members were
        // excluded.
        const bool anyIncluded = std::any_of(members.begin(), members.end(), [this](int index) {
            return !m_screens[size_t(index)].excluded;
        });
        if (anyIncluded) {
            emit wallChanged();
            return true;
        }
        for (int index : members) {
            WallScreen &member = m_screens[size_t(index)];
            member.stitched = member.excluded = member.groupValid = member.isAnchor = 0;
            member.syncLock = 0;
            member.marginLeft = member.marginRight = member.marginTop = member.marginBottom = 0;
        }
        emit wallChanged();
        return false;
    }

    // An excluded screen may have been switched on its own meanwhile. The first included member
    // with a different input lends its input; -1 means that none differs.
    int lentInput = -1;
    for (int index : members) {
        const WallScreen &member = m_screens[size_t(index)];
        if (index != screen.index && !member.excluded && member.input != screen.input) {
            lentInput = member.input;
            break;
        }
    }
    // Set ahead of the join, because the command carries the input as well.
    if (lentInput >= 0)
        screen.input = lentInput;
    MatrixCommands::WallJoinLong join;
    join.output = screen.output;
    join.spanColumns = screen.spanColumns;
    join.spanRows = screen.spanRows;
    join.rowPosition = screen.rowPosition;
    join.columnPosition = screen.columnPosition;
    join.syncLock = screen.syncLock;
    // Margins travel as single bytes, so a negative one is reduced to its low eight bits: -1
    // becomes 255.
    join.marginLeft = screen.marginLeft & 0xFF;
    join.marginRight = screen.marginRight & 0xFF;
    join.marginTop = screen.marginTop & 0xFF;
    join.marginBottom = screen.marginBottom & 0xFF;
    join.input = screen.input;
    send(MatrixCommands::wallJoinLong(join));
    if (lentInput >= 0) {
        // Still excluded while it switches, so the switch neither asks nor moves the group.
        const int output = screen.output;
        switchInput(output, lentInput);
    }
    m_screens[size_t(m_layout.currentPanel)].excluded = 0;
    emit wallChanged();
    return true;
}

// Sends one command per member, excluded ones too, so the group agrees on the lock. Without a
// current group it does nothing.
void WallModel::setSyncLock(bool on)
{
    const WallScreen *current = screen(m_layout.currentPanel);
    if (!current || !current->stitched)
        return;
    for (int index : groupMembers(current->anchorIndex)) {
        WallScreen &member = m_screens[size_t(index)];
        member.syncLock = on ? 1 : 0;
        send(MatrixCommands::wallSyncLock(member.output, on));
    }
    emit wallChanged();
}

// Gives two opposite sides the same margin and leaves the other two as they are; the command
// carries all four, so the unchanged pair is repeated.
void WallModel::adjustMargins(Edge edge, int pixels)
{
    const WallScreen *current = screen(m_layout.currentPanel);
    if (!current || !current->stitched)
        return;
    for (int index : groupMembers(current->anchorIndex)) {
        WallScreen &member = m_screens[size_t(index)];
        if (edge == Edge::Horizontal)
            member.marginLeft = member.marginRight = pixels;
        else
            member.marginTop = member.marginBottom = pixels;
        send(MatrixCommands::wallMargins(member.output, member.marginLeft & 0xFF,
                                         member.marginRight & 0xFF, member.marginTop & 0xFF,
                                         member.marginBottom & 0xFF));
    }
    uploadLayout();
    emit wallChanged();
}

// In pixel mode the four values are left, right, top and bottom. In millimetre mode they are outer
// width, inner width, outer height and inner height, from which the margins are calculated.
void WallModel::applyBezel(BezelMode mode, const std::array<int, 4> &values)
{
    const WallScreen *current = screen(m_layout.currentPanel);
    if (!current || !current->stitched)
        return;
    const int anchorIndex = current->anchorIndex;
    int left = values[0], right = values[1], top = values[2], bottom = values[3];
    if (mode == BezelMode::Millimetres) {
        const int outerW = values[0], innerW = values[1], outerH = values[2], innerH = values[3];
        // The sizes are stored with each member, so any of them can supply the entered values
        // later.
        for (int index : groupMembers(anchorIndex)) {
            WallScreen &member = m_screens[size_t(index)];
            member.outerWidth = outerW;
            member.innerWidth = innerW;
            member.outerHeight = outerH;
            member.innerHeight = innerH;
        }
        // The current screen's resolution counts for the whole group.
        const PanelResolution panel = WallResolution::forScreen(
            current->outputType, current->outputFormat, m_device.altUhdFormats);
        // Single precision, truncated toward zero, as the device's own tools compute it.
        const auto pixels = [](int outer, int inner, int size) {
            // A missing size means no margin, which also avoids a division by zero.
            if (outer == 0 || inner == 0)
                return 0;
            // The share is one side's bezel relative to the visible size. Outer 1000, inner 970
            // and a width of 1920 give 30 / 1940 x 1920 = 29.69, so 29 pixels on each side.
            const float share = float(outer - inner) / (2.0f * float(inner));
            return int(std::trunc(share * float(size)));
        };
        left = right = pixels(outerW, innerW, panel.width);
        top = bottom = pixels(outerH, innerH, panel.height);
    }
    for (WallScreen &member : m_screens) {
        if (!member.stitched || !member.groupValid || member.anchorIndex != anchorIndex)
            continue;
        member.marginLeft = left;
        member.marginRight = right;
        member.marginTop = top;
        member.marginBottom = bottom;
        // On enhanced devices the margins apply between screens and not around the group. With 29
        // on all sides, the top left screen of a 2 x 2 group keeps 29 on the right and bottom and
        // gets 0 on the left and top.
        if (m_device.enhancedDevice) {
            if (member.columnPosition == 1)
                member.marginLeft = 0;
            if (member.columnPosition == member.spanColumns)
                member.marginRight = 0;
            if (member.rowPosition == 1)
                member.marginTop = 0;
            if (member.rowPosition == member.spanRows)
                member.marginBottom = 0;
        }
        send(MatrixCommands::wallMargins(member.output, member.marginLeft & 0xFF,
                                         member.marginRight & 0xFF, member.marginTop & 0xFF,
                                         member.marginBottom & 0xFF));
    }
    uploadLayout();
    emit wallChanged();
}

// Stops a free screen whose output also serves a grouped screen, since changing the port would
// disturb that group. A grouped current screen passes, because the operations deal with groups
// themselves. A refusal shows its message here, so callers just return.
bool WallModel::currentPortChangeAllowed() const
{
    const WallScreen *current = screen(m_layout.currentPanel);
    if (!current || current->stitched || !isOutputInWall(current->output))
        return true;
    tell(Severity::Information, wallCaption(),
         uiText("NAMESPACE_TVWALL::Notification_PortUsedInTVWall"));
    return false;
}

// Points the current screen at another output and takes over that output's route, type and format.
// For a group member the new output is then adapted to the group and joined at the same position.
void WallModel::reassignOutput(int output)
{
    if (m_layout.currentPanel < 0 || m_layout.currentPanel >= int(m_screens.size()) || output < 0 ||
        output >= outputCount() || !currentPortChangeAllowed())
        return;
    WallScreen &screen = m_screens[size_t(m_layout.currentPanel)];
    // The leave command has to name the old output, so it goes out before the number is
    // overwritten.
    if (screen.stitched)
        send(MatrixCommands::wallLeave(screen.output));
    screen.output = output;
    screen.input = routedInput(output);
    if (output < m_boards.outputCount()) {
        screen.outputType = m_boards.output(output).type;
        screen.outputFormat = m_boards.output(output).outputFormat;
    }
    screen.marginLeft = screen.marginTop = 0;
    if (screen.stitched) {
        const int anchorIndex = anchorOf(screen.index);
        const int anchorInput = m_screens[size_t(anchorIndex)].input;
        if (screen.input != anchorInput) {
            screen.input = anchorInput;
            send(MatrixCommands::singleSwitch(anchorInput, output, m_device.largeMatrix));
        }
        if (screen.outputType != BoardType::Hdmi && screen.outputType != BoardType::Dvi) {
            screen.outputType = BoardType::Hdmi;
            screen.outputFormat = 0;
            setOutputType(output, BoardType::Hdmi);
            setOutputFormat(output, 0);
            send(MatrixCommands::portType(output, 0x00, BoardType::Hdmi));
        }
        if (screen.outputFormat != Format1080p60) {
            screen.outputFormat = Format1080p60;
            setOutputFormat(output, Format1080p60);
            send(MatrixCommands::portFormat(output, 0x00, Format1080p60));
        }
        // The join comes after the switch, type and format commands, so the output is prepared
        // when it enters the group.
        send(MatrixCommands::wallJoin(output, screen.spanRows, screen.spanColumns,
                                      screen.rowPosition, screen.columnPosition));
        uploadLayout();
    }
    emit wallChanged();
}

// Falls back to the screen itself when the stored anchor lies outside the list, so the result can
// be used as an index.
int WallModel::anchorOf(int index) const
{
    const int anchor = m_screens[size_t(index)].anchorIndex;
    return anchor >= 0 && anchor < int(m_screens.size()) ? anchor : index;
}

// Refuses a grouped screen, because its type was aligned with the group when it was stitched. The
// new type goes to the screen, to the board state and to the device, so the three agree.
void WallModel::setScreenType(int type)
{
    if (m_layout.currentPanel < 0 || m_layout.currentPanel >= int(m_screens.size()) || type < 0 ||
        type > BoardType::Last)
        return;
    WallScreen &screen = m_screens[size_t(m_layout.currentPanel)];
    if (screen.stitched)
        return;
    screen.outputType = type;
    setOutputType(screen.output, type);
    send(MatrixCommands::portType(screen.output, 0x00, type));
    emit wallChanged();
}

// Follows the same path as setScreenType; the format is tested against negative numbers but not
// against the length of the type's format list.
void WallModel::setScreenFormat(int format)
{
    if (m_layout.currentPanel < 0 || m_layout.currentPanel >= int(m_screens.size()) || format < 0)
        return;
    WallScreen &screen = m_screens[size_t(m_layout.currentPanel)];
    if (screen.stitched)
        return;
    screen.outputFormat = format;
    setOutputFormat(screen.output, format);
    send(MatrixCommands::portFormat(screen.output, 0x00, format));
    emit wallChanged();
}

// Takes all groups apart, whichever panel is current, and sends a leave command for each stitched
// screen. It does not upload the layout.
void WallModel::dissolveAll()
{
    for (WallScreen &screen : m_screens) {
        if (!screen.stitched)
            continue;
        send(MatrixCommands::wallLeave(screen.output));
        screen.stitched = screen.excluded = 0;
        screen.clearGroup();
    }
    emit wallChanged();
}

// Returns the anchors of the groups that show an output, without repeats. Excluded screens do not
// count, which is what lets them switch on their own.
QList<int> WallModel::groupsFedBy(int output) const
{
    QList<int> groups;
    for (const WallScreen &screen : m_screens) {
        if (screen.stitched && screen.groupValid && !screen.excluded && screen.output == output &&
            !groups.contains(screen.anchorIndex) && groups.size() < 256)
            groups.append(screen.anchorIndex);
    }
    return groups;
}

// An empty text means the input may feed a group. Inputs that the wall can set itself pass without
// further questions; Fiber and HdmiDirect need exactly 1920x1080p60 and then set the reminder.
QString WallModel::groupInputRefusal(int input, bool *reminder) const
{
    *reminder = false;
    if (input < 0 || input >= m_boards.inputCount())
        return {};
    const InputBoardState &board = m_boards.input(input);
    if (!withoutScaler(board.type))
        return {};
    if (board.width == 1920 && board.height == 1080 && board.progressive && board.rate == 60) {
        *reminder = true;
        return {};
    }
    return joinedLines("NAMESPACE_TVWALL::Notification_Resolution_Not_Support_for_TVWall",
                       "NAMESPACE_TVWALL::Notification_Resolution_Must_be_1080P60_for_TVWall");
}

QString WallModel::stitchReminderText()
{
    return joinedLines("NAMESPACE_TVWALL::Notification_Resolution_Must_be_1080P60_for_TVWall",
                       "NAMESPACE_TVWALL::Notification_Otherwise_Picture_error_in_TVWall");
}

// Moves whole groups to an input, one bitmap request per group, and returns the outputs concerned
// without repeats. Excluded members are switched along with the rest.
QList<int> WallModel::switchGroups(const QList<int> &groups, int input)
{
    QList<int> outputs;
    const int bitmapBytes = outputCount() / 8 + 1;
    for (int anchorIndex : groups) {
        QByteArray bitmap(bitmapBytes, '\0');
        bool hasMember = false;
        for (WallScreen &screen : m_screens) {
            if (!screen.stitched || !screen.groupValid || screen.anchorIndex != anchorIndex)
                continue;
            hasMember = true;
            screen.input = input;
            // uploadLayout takes the inputs from the routing model and not from the screens, so
            // the routes are recorded before it runs.
            recordRoute(screen.output, input);
            if (!outputs.contains(screen.output))
                outputs.append(screen.output);
            // The highest bit of a byte stands for its lowest output: output 10 sets 0x80 >> 2 =
            // 0x20 in byte 1.
            if (screen.output / 8 < bitmapBytes)
                bitmap[screen.output / 8] =
                    char(bitmap[screen.output / 8] | (0x80 >> (screen.output % 8)));
        }
        if (hasMember) {
            // The resolution comes first, so the pause it may queue holds back the route.
            ensureInput1080p60(input % inputCount());
            send(MatrixCommands::multiRouteBitmap(input, bitmap));
        }
    }
    uploadLayout();
    emit wallChanged();
    return outputs;
}

// Returns true when it moved a group. False covers a plain switch, an invalid number, a refused
// signal and a "no" from the user, so it does not mean that nothing was sent.
bool WallModel::switchInput(int output, int input)
{
    if (output < 0 || output >= outputCount() || input < 0 || input >= inputCount())
        return false;
    // Outputs from WallSwitchOutputs upwards are switched singly, without looking for groups.
    const QList<int> groups = output < WallSwitchOutputs ? groupsFedBy(output) : QList<int>();
    if (groups.isEmpty()) {
        send(MatrixCommands::singleSwitch(input, output, m_device.largeMatrix));
        // Several screens may show the same output, so all of them take the new input.
        for (WallScreen &screen : m_screens) {
            if (screen.output == output)
                screen.input = input;
        }
        emit wallChanged();
        return false;
    }

    bool reminder = false;
    const QString refusal = groupInputRefusal(input, &reminder);
    if (!refusal.isEmpty()) {
        tell(Severity::Warning, wallCaption(), refusal);
        return false;
    }
    // Without anyone to ask, the answer counts as no and the group stays as it is.
    if (!m_questions ||
        !m_questions->ask(wallCaption(),
                          uiText("NAMESPACE_TVWALL::Notification_ThisOutputPortUsedInTVWall_"
                                 "ConfirmSwitchInputPort")))
        return false;

    switchGroups(groups, input);
    if (reminder)
        afterPendingCommands([this] { showStitchReminder(); });
    return true;
}

// Takes over a route that was made elsewhere, so nothing is sent. The result tells whether a
// grouped screen was affected.
bool WallModel::noteRoute(int output, int input)
{
    bool inGroup = false;
    for (WallScreen &screen : m_screens) {
        if (screen.output != output)
            continue;
        screen.input = input;
        inGroup = inGroup || (screen.stitched && screen.groupValid);
    }
    emit wallChanged();
    return inGroup;
}

void WallModel::routeReported(int output, int input)
{
    if (output >= 0 && output < WallSwitchOutputs)
        noteRoute(output, input);
}

// Like noteRoute for a type, but without emitting wallChanged, so a caller that needs a repaint
// has to see to it.
bool WallModel::noteOutputType(int output, int type)
{
    bool inGroup = false;
    for (WallScreen &screen : m_screens) {
        if (screen.output != output)
            continue;
        screen.outputType = type;
        inGroup = inGroup || (screen.stitched && screen.groupValid);
    }
    return inGroup;
}

bool WallModel::noteOutputFormat(int output, int format)
{
    bool inGroup = false;
    for (WallScreen &screen : m_screens) {
        if (screen.output != output)
            continue;
        screen.outputFormat = format;
        inGroup = inGroup || (screen.stitched && screen.groupValid);
    }
    return inGroup;
}

// Excluded members count too, because they still belong to their group.
bool WallModel::isInputInWall(int input) const
{
    return std::any_of(m_screens.begin(), m_screens.end(), [input](const WallScreen &screen) {
        return screen.stitched && screen.input == input;
    });
}

bool WallModel::isOutputInWall(int output) const
{
    return std::any_of(m_screens.begin(), m_screens.end(), [output](const WallScreen &screen) {
        return screen.stitched && screen.output == output;
    });
}

// Brings an input to the resolution the wall works with. False means it cannot be set, as there is
// no board or the type is Fiber or HdmiDirect; true means it was already suitable or the command
// is queued.
bool WallModel::ensureInput1080p60(int input)
{
    if (input < 0 || input >= m_boards.inputCount())
        return false;
    const InputBoardState &board = m_boards.input(input);
    if (withoutScaler(board.type))
        return false;
    if (board.formatIndex == InputIndex1080p60)
        return true;
    int code = 6;
    // UHD boards use code 5 instead of 6. On enhanced devices, or when they already have index 5,
    // nothing is sent.
    if (board.type >= BoardType::UhdFirst) {
        if (m_device.enhancedDevice || board.formatIndex == 5)
            return true;
        code = 5;
        m_boards.setInputFormat(input, code, code);
    } else {
        const int index = inputIndexOfCode(code);
        m_boards.setInputFormat(input, index, index < 0 ? -1 : code);
    }
    emit boardChanged(PortSide::Input, input);
    const MatrixRequest resolution =
        MatrixCommands::portFormat(input, MatrixCommands::InputFlag, code);
    send(resolution);
    // Devices that are not enhanced get the same command twice with RepeatGapMs between them.
    if (!m_device.enhancedDevice) {
        m_sequencer->wait(RepeatGapMs);
        send(resolution);
    }
    // The board needs this long before routes that depend on its picture may follow; the
    // commands queued after this one wait, the window does not.
    m_sequencer->wait(InputSettleMs);
    return true;
}

LayoutExchange::DeviceForm WallModel::deviceForm() const
{
    return {m_device.enhancedDevice, m_device.entryHasInputByte, m_device.chassisSize};
}

int WallModel::uploadLimit() const
{
    return LayoutExchange::maxUploadEntries(deviceForm());
}

// An empty text means the layout fits. For 40 screens and a limit of 32 the text ends in "40 (1 -
// 32)".
QString WallModel::uploadRefusal(int available) const
{
    const int count = std::min(available, outputCount());
    if (count <= uploadLimit())
        return {};
    return QStringLiteral("%1 %2: %3 (1 - %4)")
        .arg(uiText("NAMESPACE_MATRIX::wcsString_Invalid"),
             uiText("NAMESPACE_TVWALL::String_ScreenNUM_Using"))
        .arg(count)
        .arg(uploadLimit());
}

bool WallModel::checkUploadSize(int available) const
{
    const QString refusal = uploadRefusal(available);
    if (refusal.isEmpty())
        return true;
    tell(Severity::Warning, wallCaption(), refusal);
    return false;
}

// Writes the screens in use in index order, so an entry's place is its screen number when the
// layout is read back. Spans and positions are not part of an entry; rebuildGroupsFromAnchors
// works them out again.
bool WallModel::uploadLayout()
{
    const int count = std::min({m_layout.available, outputCount(), int(m_screens.size()), 255});
    QList<LayoutEntry> entries;
    for (int i = 0; i < count; ++i) {
        const WallScreen &screen = m_screens[size_t(i)];
        LayoutEntry entry;
        entry.flags = uint8_t((screen.stitched ? LayoutEntry::Stitched : 0) |
                              (screen.syncLock ? LayoutEntry::SyncLock : 0) |
                              (screen.excluded ? LayoutEntry::Excluded : 0));
        entry.anchorIndex = uint8_t(screen.anchorIndex);
        entry.output = uint8_t(screen.output);
        entry.marginLeft = uint8_t(screen.marginLeft);
        entry.marginRight = uint8_t(screen.marginRight);
        entry.marginTop = uint8_t(screen.marginTop);
        entry.marginBottom = uint8_t(screen.marginBottom);
        // Taken from the routing model, not from screen.input, so a route has to be recorded there
        // to appear in the upload.
        entry.routedInput = uint8_t(routedInput(screen.output));
        entries.append(entry);
    }
    const LayoutExchange::Upload upload =
        LayoutExchange::uploadPayloads(entries, m_layout.rows, m_layout.columns, deviceForm());
    // A layout that does not fit is not sent in part; no payload goes out.
    if (upload.tooLong)
        return checkUploadSize(count);
    for (const QByteArray &payload : upload.payloads)
        send(MatrixCommands::wallLayoutWrite(payload));
    return true;
}

// Returns at once; the answer arrives later through layoutWhole or layoutChunk.
void WallModel::requestLayout()
{
    send(MatrixCommands::wallLayoutRead());
}

LayoutStaging::Context WallModel::stagingContext() const
{
    LayoutStaging::Context context;
    context.form = deviceForm();
    context.outputs = m_device.g_iMatrix_M;
    // The callback refers to this model, so a context must not be kept beyond its lifetime.
    context.routedInput = [this](int output) { return routedInput(output); };
    return context;
}

// The signal goes out in any case, while the message appears just when the wall page is on
// display.
void WallModel::malformedLayout()
{
    emit layoutRejected();
    if (m_pageOnDisplay)
        tell(Severity::Information, wallCaption(),
             uiText("NAMESPACE_TVWALL::Notification_NoDataSavedBefore"));
}

// Decodes an answer into the staging area and leaves the wall as it is; applyLayout makes the
// change after layoutReady. Any other result, neither malformed nor complete, needs no action
// here.
void WallModel::onLayoutAnswer(QByteArrayView payload, bool chunked, int chunkIndex)
{
    const LayoutStaging::Result result =
        chunked ? m_staging.decodeChunk(chunkIndex, payload, stagingContext())
                : m_staging.decodeWhole(payload, stagingContext());
    if (result == LayoutStaging::Result::Malformed)
        malformedLayout();
    else if (result == LayoutStaging::Result::Complete)
        emit layoutReady();
}

void WallModel::layoutChunk(int chunkIndex, QByteArrayView data)
{
    onLayoutAnswer(data, true, chunkIndex);
}

void WallModel::layoutWhole(QByteArrayView payload)
{
    onLayoutAnswer(payload, false, 0);
}

void WallModel::rebuildMenus()
{
    emit menusNeedRebuild();
}

void WallModel::readLayout()
{
    requestLayout();
}

// An uploaded entry names its anchor but not its place in the group, so spans and positions are
// counted out of the grid. It needs all flags and anchors to be filled in and the cells laid out.
void WallModel::rebuildGroupsFromAnchors()
{
    const int columns = m_layout.columns;
    const int rows = m_layout.rows;
    for (const WallScreen &anchor : m_screens) {
        if (!anchor.stitched || !anchor.isAnchor)
            continue;
        const int k = anchor.index / columns;
        const int c0 = anchor.index % columns;
        const auto sameGroup = [&](int index) {
            const WallScreen &screen = m_screens[size_t(index)];
            return screen.stitched && screen.anchorIndex == anchor.anchorIndex;
        };
        // Rows are counted down the anchor's column and columns along the anchor's row. In a grid
        // of 4 columns, anchor 1 with members 1, 2, 5 and 6 gives 2 and 2, and screen 6 gets row
        // 2, column 2.
        int spanRows = 0;
        for (int row = k; row < rows; ++row)
            spanRows += sameGroup(row * columns + c0) ? 1 : 0;
        int spanColumns = 0;
        for (int column = c0; column < columns; ++column)
            spanColumns += sameGroup(k * columns + column) ? 1 : 0;
        const WallRect rect = groupRectFor(anchor.index, spanRows, spanColumns);
        const QString groupName = uiText("NAMESPACE_TVWALL::String_CombineScreen");
        for (int row = k; row < rows; ++row) {
            for (int column = c0; column < columns; ++column) {
                const int index = row * columns + column;
                if (!sameGroup(index))
                    continue;
                WallScreen &member = m_screens[size_t(index)];
                member.spanRows = spanRows;
                member.spanColumns = spanColumns;
                member.rowPosition = row - k + 1;
                member.columnPosition = column - c0 + 1;
                member.groupName = groupName;
                member.groupRect = rect;
            }
        }
    }
}

// Replaces the wall with the layout in the staging area. False means that no complete answer was
// waiting, and nothing changed.
bool WallModel::applyLayout()
{
    if (!m_staging.ready())
        return false;
    // Taken back at once, so the same answer cannot be applied twice.
    m_staging.clearReady();
    m_layout.available = m_staging.count();
    m_layout.rows = m_staging.rows();
    m_layout.columns = m_staging.columns();
    // Sets up fresh screens, with the number in use limited to grid and outputs, for the entries
    // to fill below.
    buildScreens();
    for (int i = 0; i < m_layout.available && i < int(m_screens.size()); ++i) {
        const LayoutEntry &entry = m_staging.entry(i);
        WallScreen &screen = m_screens[size_t(i)];
        screen.stitched = screen.groupValid = entry.flags & LayoutEntry::Stitched ? 1 : 0;
        screen.syncLock = entry.flags & LayoutEntry::SyncLock ? 1 : 0;
        screen.excluded = entry.flags & LayoutEntry::Excluded ? 1 : 0;
        screen.anchorIndex = entry.anchorIndex;
        // A stitched screen whose anchor is its own position is the anchor of its group.
        screen.isAnchor = screen.stitched && entry.anchorIndex == i ? 1 : 0;
        screen.output = entry.output;
        screen.input = routedInput(entry.output);
        if (entry.output < m_boards.outputCount()) {
            screen.outputType = m_boards.output(entry.output).type;
            screen.outputFormat = m_boards.output(entry.output).outputFormat;
        }
        screen.marginLeft = entry.marginLeft;
        screen.marginRight = entry.marginRight;
        screen.marginTop = entry.marginTop;
        screen.marginBottom = entry.marginBottom;
    }
    // Has to wait until the loop is through, because a group's members can come after their
    // anchor.
    rebuildGroupsFromAnchors();
    // buildScreens emitted this too, but for screens without their groups; listeners now see the
    // finished ones.
    emit screensRebuilt();
    emit layoutApplied();
    emit gridReplaced(std::min(outputCount(), m_layout.screenCount));
    emit wallChanged();
    if (m_pageOnDisplay)
        tell(Severity::Information, appCaption(),
             QStringLiteral("%1\r\n\r\n%2")
                 .arg(uiText("NAMESPACE_TVWALL::Notification_ReadBoardDataSuccess"),
                      uiText("NAMESPACE_TVWALL::Notification_ScrollMouse")));
    return true;
}

// Takes over a whole wall as it is given, without clamping it and without sending anything. The
// screen count follows the list and not the layout record.
void WallModel::replaceScreens(const WallLayout &layout, std::vector<WallScreen> screens)
{
    // The origin belongs to the place where this view draws the wall, so it survives the
    // replacement, and layoutCells recalculates the rectangles from it.
    const int x0 = m_layout.x0;
    const int y0 = m_layout.y0;
    m_layout = layout;
    m_layout.x0 = x0;
    m_layout.y0 = y0;
    m_screens = std::move(screens);
    m_layout.screenCount = int(m_screens.size());
    layoutCells();
    emit screensRebuilt();
    emit gridReplaced(m_layout.screenCount);
    emit wallChanged();
}

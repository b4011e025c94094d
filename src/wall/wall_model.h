// The video wall model: the grid of screens, the stitched groups and every rule that changes
// them, the wall-aware switch the routing page hands its switches to, and the layout exchange
// with the device. Lives on the UI thread; widget-free.
#pragma once

#include "base/user_notifier.h"
#include "device/dispatch_targets.h"
#include "device/wall_ports.h"
#include "routing/crosspoint_switch.h"
#include "wall/layout_exchange.h"
#include "wall/wall_types.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class BoardStates;
struct MatrixRequest;
class DeviceState;
class RequestSender;
class RoutingModel;
class StepClock;
class WallSequencer;

class WallModel : public QObject, public WallTarget, public WallPorts, public CrosspointSwitch
{
    Q_OBJECT
public:
    // Outputs from this index up are not tested by the wall-aware switch and get no route
    // reports (the crosspoint grid has 16 rows).
    static constexpr int WallSwitchOutputs = 16;
    // The time an input board needs after a resolution change before the routes may follow,
    // and the pause between the two resolution commands older devices need.
    static constexpr int InputSettleMs = 1050;
    static constexpr int RepeatGapMs = 20;
    static constexpr int Format1080p60 = 7; // in the output list of the boards that are not UHD
    static constexpr int ReceivedCode1080p60 = 8; // the code of the resolution an output receives
    static constexpr int InputIndex1080p60 = 8;

    enum class Edge { Horizontal, Vertical };
    enum class BezelMode { Pixels, Millimetres };

    WallModel(DeviceState &device, BoardStates &boards, RoutingModel &routing,
              RequestSender &sender, QObject *parent = nullptr);
    ~WallModel() override;

    // Who answers the question before a group's input switch; none answers no.
    void setQuestions(UserQuestions *questions) { m_questions = questions; }
    // Tells a message as the wall's own; the scenes tell theirs here, so that one connection shows
    // both in the order they came.
    // Asks whoever answers the wall's questions (the page's too); no one answers no.
    bool ask(const QString &caption, const QString &text) const
    {
        return m_questions && m_questions->ask(caption, text);
    }
    // Telling changes nothing the model keeps, so its checks may tell too.
    void tell(Severity severity, const QString &caption, const QString &text) const
    {
        emit const_cast<WallModel *>(this)->messageRaised(severity, caption, text);
    }

    // A virtual clock for the timed command steps (tests); null returns to the real one.
    void setStepClock(StepClock *clock);
    // True while commands wait behind a pause of an earlier operation.
    bool commandsPending() const;

    const WallLayout &layout() const { return m_layout; }
    const std::vector<WallScreen> &screens() const { return m_screens; }
    const WallScreen *screen(int index) const;
    int outputCount() const;
    int inputCount() const;
    const DeviceState &device() const { return m_device; }
    // A long operation the user started keeps the device busy that many seconds more (the
    // shared countdown the OSD page runs).
    void addDeviceBusy(int seconds);
    const BoardStates &boards() const { return m_boards; }

    // Grid size as the page's "Set" applies it; nothing changes until buildScreens.
    void setGrid(int rows, int columns, int available);
    void setOrigin(int x0, int y0);
    // Cell size clamped to its ranges, then layoutCells.
    void setCellSize(int width, int height);
    // The wall page is the page on display: some messages are only shown there.
    void setPageOnDisplay(bool shown) { m_pageOnDisplay = shown; }
    bool pageOnDisplay() const { return m_pageOnDisplay; }

    // Building and geometry.
    bool buildScreens();
    // The texts of the screen and group names anew (another language or matrix).
    void renameScreens();
    // The screens in use at most the outputs of a matrix of another size; nothing is sent.
    void fitToOutputs();
    void resetForLink();
    void layoutCells();
    int hitTest(QPoint point) const; // -1 off the wall
    int selectRect(QPoint a, QPoint b);
    bool checkRect(QPoint a, QPoint b) const;
    void selectPanel(int index);
    void clearSelection();
    void clearCurrent();

    // Changing the wall.
    bool stitchSelection();
    bool cancelGroup();
    bool toggleExclude();
    void setSyncLock(bool on);
    void adjustMargins(Edge edge, int pixels);
    void applyBezel(BezelMode mode, const std::array<int, 4> &values);
    void reassignOutput(int output);
    void setScreenType(int type);
    void setScreenFormat(int format);
    void dissolveAll();
    // The menu's port guard: false, after telling the user, when the current screen is free but
    // its output feeds a stitched screen.
    bool currentPortChangeAllowed() const;

    // Used by other parts.
    bool switchInput(int output, int input);
    // CrosspointSwitch: a crosspoint click of the routing page (switchInput).
    void switchCrosspoint(int output, int input) override { switchInput(output, input); }
    // The pieces of the wall-aware switch, for front ends that do not ask the page's question.
    // The groups (anchor indexes) of the stitched screens, not excluded, that an output feeds.
    QList<int> groupsFedBy(int output) const;
    // Why an input cannot feed a stitched group (a board without a scaler that does not receive
    // 1920x1080p60), empty when it can; *reminder tells whether the 1080p60 reminder applies.
    QString groupInputRefusal(int input, bool *reminder) const;
    // Every member of the groups takes the input: routes recorded, the input board set to
    // 1080p60, one multi-route request a group, the layout uploaded. The outputs switched.
    QList<int> switchGroups(const QList<int> &groups, int input);
    static QString stitchReminderText();
    bool noteRoute(int output, int input);
    // A route report as the routing page passes it on: only the grid's outputs reach the wall.
    void routeReported(int output, int input);
    bool noteOutputType(int output, int type) override;
    bool noteOutputFormat(int output, int format) override;
    bool isInputInWall(int input) const override;
    bool isOutputInWall(int output) const override;
    bool ensureInput1080p60(int input);

    // Layout exchange.
    // The most screens in use that one upload carries on this device.
    int uploadLimit() const;
    // "Invalid Available: N (1 - 31)" when a wall with this many screens in use cannot be
    // uploaded to this device, empty when it can: checked before anything of a change is sent.
    QString uploadRefusal(int available) const;
    // Tells the user the refusal of uploadRefusal; false when there was one.
    bool checkUploadSize(int available) const;
    bool uploadLayout();
    void requestLayout();
    void onLayoutAnswer(QByteArrayView payload, bool chunked, int chunkIndex);
    bool applyLayout();
    const LayoutStaging &staging() const { return m_staging; }
    // A whole layout as the scene load puts it in place; no command is sent.
    void replaceScreens(const WallLayout &layout, std::vector<WallScreen> screens);

    // Pieces of the operations that the scene load repeats on the screens it brings.
    // Signal alignment of a stitched screen with its anchor (type, format and their commands).
    void alignScreen(WallScreen &screen, const WallScreen &anchor);
    // Multi-route requests of (input, output) pairs, as many as the frame length needs.
    void sendRoutePairs(const QList<QPair<int, int>> &inputOutputPairs);
    // The routing state records a route the wall has just sent.
    void recordRoute(int output, int input);
    void setOutputType(int output, int type);
    void setOutputFormat(int output, int format);
    void showStitchReminder();

    // WallTarget: the answer dispatch.
    void layoutChunk(int chunkIndex, QByteArrayView data) override;
    void layoutWhole(QByteArrayView payload) override;
    void rebuildMenus() override;
    void readLayout() override;

    // The routed input the routing state holds for an output (0 until a route is known).
    int routedInput(int output) const;
    // The text of a screen's name for its index, as buildScreens gives it.
    static QString screenName(int index);
    // Sends through the ordered command steps, so it never overtakes a pause that runs.
    void send(const MatrixRequest &request);
    // Queues a call behind the commands already waiting (messages that end an operation).
    void afterPendingCommands(std::function<void()> function);

signals:
    // A message for the user, told on the model's thread; the front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    // Screens, groups or flags changed: the page repaints and refreshes the panel details.
    void wallChanged();
    // The screens were rebuilt: the page recreates its tooltip.
    void screensRebuilt();
    // A staged layout waits for applyLayout (posted to the page).
    void layoutReady();
    // A read answer failed its checks: the device holds no layout (nothing was changed).
    void layoutRejected();
    // A layout read from the device was applied.
    void layoutApplied();
    // Rows, columns and available were replaced (a read layout or a loaded scene): the page sets
    // its sliders, "Available" up to availableMaximum.
    void gridReplaced(int availableMaximum);
    // The device information arrived: the page rebuilds its menus and bezel group.
    void menusNeedRebuild();
    // A line for the debug page's "Send(HEX)" field.
    void debugLine(const QString &line);
    // A board state the wall changed, for the routing and signal views.
    void boardChanged(PortSide side, int port);

private:
    WallScreen makeScreen(int index) const;
    std::vector<int> groupMembers(int anchorIndex) const; // stitched screens with that anchor
    int anchorOf(int index) const;
    LayoutExchange::DeviceForm deviceForm() const;
    LayoutStaging::Context stagingContext() const;
    void malformedLayout();
    void rebuildGroupsFromAnchors();
    WallRect groupRectFor(int anchorIndex, int spanRows, int spanColumns) const;

    DeviceState &m_device;
    BoardStates &m_boards;
    RoutingModel &m_routing;
    WallSequencer *m_sequencer = nullptr;
    WallLayout m_layout;
    std::vector<WallScreen> m_screens;
    LayoutStaging m_staging;
    UserQuestions *m_questions = nullptr;
    bool m_pageOnDisplay = false;
};

// The signal settings as a model without widgets: the pages of 16 input and 16 output rows, what
// each row shows, and every user change (type, format, audio, reads, bulk sets, board version)
// turned into its requests. The page and the command line both drive it.
#pragma once

#include "base/user_notifier.h"
#include "device/dispatch_targets.h"
#include "signal/board_lists.h"

#include <QObject>
#include <QStringList>

class BoardStates;
class DeviceState;
class LinkControl;
class RequestSender;
class WallPorts;

// Also the signal owner of the answer dispatch: board-state changes arrive here and are passed
// on to the page as signals.
class SignalSettingsModel : public QObject, public SignalTarget
{
    Q_OBJECT
public:
    static constexpr int RowsPerPage = 16;
    // The page's command ids: its two read-all actions, the format hot key and the arrow keys
    // (left, up, right, down) the main window forwards.
    static constexpr int CommandReadAllInputs = 7014;
    static constexpr int CommandReadAllOutputs = 7015;
    static constexpr int CommandArrowLeft = 7024;
    static constexpr int CommandArrowUp = 7025;
    static constexpr int CommandArrowRight = 7026;
    static constexpr int CommandArrowDown = 7027;
    static constexpr int CommandToggleInputFormats = 40003;
    // Wheel delta of one notch.
    static constexpr int WheelStep = 120;

    // The entries the format lists fall back to when a wall refuses a change: "1920x1080p60" in
    // the standard list (inputs) and in the output list.
    static constexpr int WallInputFormatEntry = 6;
    static constexpr int WallOutputFormatEntry = 7;
    static constexpr int WallOutputTypeEntry = 0;

    enum class Outcome {
        Sent,        // the requests are queued
        Ignored,     // the change does not apply to this port (nothing sent, nothing shown)
        WallRefused, // a stitched wall uses the port: the message was shown, nothing sent
        Refused,     // a precondition failed: the message was shown, nothing sent
        SendFailed,  // the link could not take the request (it reports why)
    };

    enum class SetAllKind { None = -1, Inputs = 0, Outputs = 1 };
    // The commands the three OSD buttons pass on to the OSD page.
    enum class OsdCommand { AllInputsOn, AllOutputsOn, AllOutputsReset };

    // link answers whether a transport is connected (for the read-alls after a language change);
    // it may be null (never connected).
    SignalSettingsModel(const DeviceState &device, BoardStates &boards, RequestSender &sender,
                        const LinkControl *link = nullptr, QObject *parent = nullptr);

    // The video wall that may refuse changes; null: no wall, nothing is refused.
    void setWallPorts(WallPorts *wall);

    const DeviceState &device() const { return m_device; }
    const BoardStates &boards() const { return m_boards; }
    int inputCount() const;
    int outputCount() const;

    // Paging: 16 rows a page, wrapping around at both ends.
    int inputPage() const;
    int outputPage() const;
    int inputPageCount() const;
    int outputPageCount() const;
    // The port a row of the current page shows, or -1 for a row past the last port.
    int inputPortOfRow(int row) const;
    int outputPortOfRow(int row) const;
    void stepInputPage(int delta);
    void stepOutputPage(int delta);
    // Away from the user (positive) is the previous page; outputs with Ctrl held or when there
    // are at most 16 outputs, inputs otherwise. Deltas add up to whole notches.
    void wheel(int delta, bool controlHeld);
    // The page's command entry: 7014, 7015, 7024 to 7027 and 40003. True when handled.
    bool command(int id);

    // The format hot key: the input format lists start locked.
    bool inputFormatsEnabled() const { return m_inputFormatsEnabled; }
    void toggleInputFormats();

    // What a port's row shows.
    ChoiceList inputTypeList(int input) const;
    ChoiceList inputFormatList(int input) const;
    ChoiceList inputAudioList(int input) const;
    QString inputTimingText(int input) const;
    QString inputHdmiLabel(int input) const;
    ChoiceList outputTypeList(int output) const;
    ChoiceList outputFormatList(int output) const;
    QString outputHdmiLabel(int output) const;
    QString outputFeedText(int output) const;

    // The user chose entry `entry` of a port's list.
    Outcome chooseInputType(int input, int entry);
    Outcome chooseInputFormat(int input, int entry);
    Outcome chooseInputAudio(int input, int entry);
    Outcome chooseOutputType(int output, int entry);
    Outcome chooseOutputFormat(int output, int entry);

    // "Read" of a row: the row is emptied and the port read again.
    bool readInput(int input);
    bool readOutput(int output);
    // "Read All" of a section; stops at the first request that cannot be sent.
    bool readAllInputs();
    bool readAllOutputs();
    // Reads an input's audio selection back (the page reads it only after a UHD type answer on
    // an enhanced device; the command line reads it after every change).
    bool readInputAudio(int input);
    // "All DVI" and "All VGA" of a section, then its "Read All".
    bool setAllToDvi(PortSide side);
    bool setAllToVga(PortSide side);

    // The set-all block.
    QStringList setAllTypeEntries(SetAllKind kind) const;
    QStringList setAllFormatEntries(SetAllKind kind) const;
    Outcome applySetAllType(SetAllKind kind, int position);
    Outcome applySetAllFormat(SetAllKind kind, int position);

    // The board version request: kinds "Main Board", "Key Board", "Output Board",
    // "Output KDMCU", "Input Board".
    static QStringList boardKindEntries();
    // The port list of a kind: empty for the main and key board (they have no ports).
    QStringList versionPortEntries(int kindEntry) const;
    bool requestBoardVersion(int kindEntry, int port);

    void upgrade();
    void passToOsd(OsdCommand command);

    // The language changed: with a connected device that has answered, both read-alls run.
    void languageChanged();

    // SignalTarget.
    void boardChanged(PortSide side, int port, BoardChange change) override;
    void boardsReset(PortSide side) override;
    void adjustEngineerControls() override;

signals:
    // A message for the user, told on the model's thread; the front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    // A board state changed: the row showing that port rebuilds the affected part.
    void boardUpdated(PortSide side, int port, BoardChange change);
    // Every port of a side, or one port, was reset or re-read: its rows are emptied.
    void sideEmptied(PortSide side);
    void portEmptied(PortSide side, int port);
    void pageChanged(PortSide side);
    void inputFormatsEnabledChanged(bool enabled);
    // Device information with an unchanged size: the page shows its engineer controls anew.
    void engineerControlsAdjusted();
    // The upgrade button: the extender upgrade hand-over runs it (wired by the application).
    void upgradeRequested();
    // One of the three OSD buttons: the OSD page runs it as its own command.
    void osdCommandRequested(SignalSettingsModel::OsdCommand command);

private:
    Outcome wallRefusal();
    Outcome refuse(const QString &caption, const QString &text);
    bool setAllOfSide(PortSide side, int inputCode, int outputCode);
    static int pageCount(int ports);

    const DeviceState &m_device;
    BoardStates &m_boards;
    RequestSender &m_sender;
    const LinkControl *m_link;
    WallPorts *m_wall = nullptr;
    int m_inputPage = 0;
    int m_outputPage = 0;
    int m_wheelRemainder = 0;
    bool m_inputFormatsEnabled = false;
};

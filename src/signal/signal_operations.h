// The signal operations every front end shares: change a board's type, format or audio and read
// it back, set or read an output board's picture values, set, step or read a board's picture
// position. Each sends what the signal settings and fine-tune pages send (through their models),
// then reads the port back and ends once with what the device reported.
#pragma once

#include "device/device_operation.h"
#include "device/dispatch_targets.h"
#include "signal/board_lists.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>

class BoardStates;
class FineTuneModel;
class SignalSettingsModel;
class WallPorts;

enum class BoardSetting { Type, Format, Audio };

// The rule of the signal settings page: a stitched screen of the video wall fixes the type and
// format of a non-UHD output board it uses and the format of an input board it shows.
bool wallFixesBoardSetting(const BoardStates &boards, const WallPorts *wall, PortSide side,
                           int port, BoardSetting setting);

// Why the device refused one of the signal requests (codes); empty for any other refusal. A
// refused position request gets the fine-tune page's explanation.
QString signalRefusalText(const DeviceRefusal &refusal, const QSet<uint8_t> &codes);

// What the signal operations have in common: waiting until the device has answered about the
// port and the link has gone quiet behind the last answer.
class SignalOperation : public DeviceOperation
{
    Q_OBJECT
public:
    // An answer often brings more behind it (its timing frame, the variant or HDCP read it
    // causes); once the link has been idle this long after the last frame, nothing more is coming.
    static constexpr int AfterAnswersMs = 100;
    // The longest an operation waits for the device's answers in all.
    static constexpr int AnswerTimeoutMs = 10000;

    SignalOperation(DeviceSession &session, QSet<uint8_t> refusedCodes, QObject *parent);

protected:
    // Calls then() once done() holds and the link has settled behind the last answer; ends as
    // TimedOut when that takes too long.
    void settle(std::function<bool()> done, std::function<void()> then);
    void frameDispatched(const QByteArray &frame) override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

private:
    void check();

    QSet<uint8_t> m_refusedCodes;
    QTimer m_poll;
    QElapsedTimer m_clock;
    qint64 m_lastFrameMs = 0;
    std::function<bool()> m_done;
    std::function<void()> m_then;
};

// Changes one entry of a port's type, format or audio list as the signal settings page does,
// reads the port back and ends Done when the device then reports the entry asked for. A change
// the wall rule forbids is Refused with the TV-wall text and sends nothing, unless forced. The
// model must be the session's signal owner (or be told every board change).
class BoardChangeOperation final : public SignalOperation
{
    Q_OBJECT
public:
    struct Change
    {
        PortSide side = PortSide::Input;
        int port = 0; // 0-based within its side
        BoardSetting setting = BoardSetting::Type;
        int entry = 0;      // of the port's list as the model shows it
        bool force = false; // send even where the wall rule refuses
    };

    BoardChangeOperation(DeviceSession &session, SignalSettingsModel &model, const WallPorts *wall,
                         const Change &change, QObject *parent = nullptr);

    // The port's list of the setting as the model shows it now.
    static ChoiceList list(const SignalSettingsModel &model, PortSide side, int port,
                           BoardSetting setting);
    // Why the setting of that port is no choice at all ("input 4 is a UHD-HDMI board; its type
    // cannot be chosen"); empty when it is one.
    static QString fixedReason(const SignalSettingsModel &model, PortSide side, int port,
                               BoardSetting setting);

protected:
    void begin() override;

private:
    void verify();

    SignalSettingsModel &m_model;
    const WallPorts *m_wall;
    Change m_change;
    bool m_portAnswered = false;
};

// "All DVI" or "All VGA" of a side, as the signal settings page sends it (then its "Read All"):
// done when every port has been read again and every multi-format board reports the type.
class SetAllBoardsOperation final : public SignalOperation
{
    Q_OBJECT
public:
    SetAllBoardsOperation(DeviceSession &session, SignalSettingsModel &model, PortSide side,
                          bool vga, QObject *parent = nullptr);

    // The type the boards take: VGA, or for "All DVI" DVI on inputs and HDMI on outputs (an
    // HDMI board drives DVI displays too).
    static int wantedType(PortSide side, bool vga);
    // The multi-format boards that take the set, as the device reported them before it.
    const QList<int> &changedPorts() const { return m_changed; }

protected:
    void begin() override;

private:
    int typeOf(int port) const;
    bool allKnown() const;

    SignalSettingsModel &m_model;
    PortSide m_side;
    bool m_vga;
    QList<int> m_changed;
};

// An output board's brightness, contrast, saturation and sharpness: optionally sets one, then
// reads the four back. Done when all four came and the one set reads as sent.
class PictureOperation final : public SignalOperation
{
    Q_OBJECT
public:
    PictureOperation(DeviceSession &session, FineTuneModel &model, int output,
                     std::optional<std::pair<int, int>> sliderValue = std::nullopt,
                     QObject *parent = nullptr);

protected:
    void begin() override;

private:
    FineTuneModel &m_model;
    int m_output;
    std::optional<std::pair<int, int>> m_set; // slider, value
};

// A board's picture position: optionally sets one value or steps it by one, then reads the four
// values back. The port is chosen as the fine-tune page chooses it (an input's type is read
// first); a board that cannot move its picture is Invalid and nothing else is sent. Done when the
// four values came and a value set reads as sent.
class PositionOperation final : public SignalOperation
{
    Q_OBJECT
public:
    struct Change
    {
        PortSide side = PortSide::Input;
        int port = 0;
        int item = -1;  // 0 H start .. 3 V size; -1 reads only
        int value = -1; // the value to set; -1 with step
        int step = 0;   // +1 or -1 instead of a value
    };

    PositionOperation(DeviceSession &session, FineTuneModel &model, const Change &change,
                      QObject *parent = nullptr);

    // The first slider of the group that shows the chosen port's values.
    static int firstSliderOfGroup(const FineTuneModel &model);

protected:
    void begin() override;

private:
    void portChosen();
    bool valuesShown() const;

    FineTuneModel &m_model;
    Change m_change;
};

// The OSD page's state, commands and answers.
#include "osd/osd_model.h"

#include "base/config_file_messages.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "link/matrix_commands.h"
#include "osd/ansi_text.h"
#include "osd/flash_data_file.h"
#include "osd/osd_config_file.h"
#include "osd/osd_values.h"

#include <QFile>
#include <algorithm>

namespace {

// Keeps the OSD state of the selected port and moves it between the page, the device, the stored
// settings and two file formats. Edits change memory only; the send methods turn that memory into
// requests and stop at the first one refused. Answers come back through osdAnswer() and overwrite
// the same state, while changed() tells the page to show it. A port has to be selected first,
// since the single-port commands address wirePort(). The text sequences, the answers and tick()
// share the device's busy countdown, which keeps clock updates out of other traffic.
constexpr uint8_t ReadBit = 0x80;
constexpr uint8_t InputBit = 0x40;
constexpr uint8_t AbsoluteBit = 0x10;
constexpr uint8_t TextLineSelector = 0xFF; // every line selector: flags 0x23 on the wire
// Seconds the shared countdown is set to after the different kinds of traffic; while it runs, no
// clock update is sent.
constexpr int ReadBusySeconds = 5;
constexpr int TextBusySeconds = 20;
constexpr int FontBusySeconds = 3;
constexpr int LineBusySeconds = 2;

// Red, green, blue, white, black.
constexpr OsdModel::Palette InitialPalette{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000};

// The view holds plain char, which may be signed; the cast makes a byte like 0xFF read as 255 and
// not as -1. Callers check the payload length first.
uint8_t at(QByteArrayView payload, int index)
{
    return uint8_t(payload.at(index));
}

// Tests a contiguous range, so the order of the BoardType values matters: a type numbered between
// Sdi and Hdmi counts as having an OSD.
bool hasOsdBoard(int type)
{
    return type >= BoardType::Sdi && type <= BoardType::Hdmi;
}

// Falls back to the first entry and does not clamp to the nearest: with a count of 3, the value 5
// becomes 0, not 2.
int inRange(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

QString osdCaption()
{
    return uiText("String_OSD_CTRL");
}

} // namespace

OsdModel::OsdModel(DeviceState &device, const BoardStates &boards, RequestSender &sender,
                   QObject *parent)
    : QObject(parent), m_device(device), m_boards(boards), m_sender(sender),
      m_now([] { return QDateTime::currentDateTime(); }), m_textPalette(InitialPalette),
      m_backPalette(InitialPalette)
{
}

// Stored values are brought into range one by one, as they end up as list indexes and command
// fields. The pointer to stored is kept for the language name in config files, so stored has to
// outlive its use here.
void OsdModel::loadStored(Settings &stored)
{
    m_stored = &stored;
    m_s.hidden = stored.OSD_OH_SETTING ? 1 : 0;
    m_s.repeat = inRange(stored.OSD_REPEAT_NUM, OsdLimits::Repeats);
    m_s.showYear = stored.OSD_SHOW_YEAR ? 1 : 0;
    m_s.showSecond = stored.OSD_SHOW_SECOND ? 1 : 0;
    m_s.showID = stored.OSD_SHOW_ID ? 1 : 0;
    m_s.id = std::clamp<int>(stored.OSD_ID, 0, OsdLimits::MaxId);
    m_s.textMode = inRange(stored.OSD_Mode, 3);
    m_s.dateFormat = inRange(stored.OSD_Date_Foramt, OsdLimits::DateFormats);
    m_s.dateLine = inRange(stored.OSD_Date_Line, OsdLimits::ClockLines);
    m_s.timeFormat = inRange(stored.OSD_Time_Foramt, OsdLimits::TimeFormats);
    // An invalid time line falls back to 1, not 0, because 0 is the fallback of the date line and
    // the two would otherwise share a line.
    m_s.timeLine = stored.OSD_Time_Line >= 0 && stored.OSD_Time_Line < OsdLimits::ClockLines
                       ? stored.OSD_Time_Line
                       : 1;
    m_s.updateEvery = std::clamp<int>(stored.OSD_Update_Frequnce, 1, OsdLimits::MaxPeriod);
    m_s.saveEvery = std::clamp<int>(stored.OSD_Save_Frequnce, 1, OsdLimits::MaxPeriod);
    m_s.selfClocking = stored.gbSyncTime ? 1 : 0;
    m_lastWidth = stored.gi_LastOSDWidth;
    m_hiddenChoice = stored.OSD_Enable_Hidden != 0;
    if (!m_hiddenChoice)
        m_s.hidden = 0;
    // Passes the settings through the decoder for device answers, so members that follow a header,
    // such as m_textModeList, are set in the same way as after a real one.
    onHeaderAnswer(OsdText::settingsHeaderAnswer(wirePort(), m_s));
    emit changed();
}

// Writes back what loadStored() took over, except OSD_Enable_Hidden, which this class only reads.
void OsdModel::store(Settings &stored) const
{
    stored.OSD_OH_SETTING = m_s.hidden;
    stored.OSD_REPEAT_NUM = m_s.repeat;
    stored.OSD_SHOW_YEAR = m_s.showYear;
    stored.OSD_SHOW_SECOND = m_s.showSecond;
    stored.OSD_SHOW_ID = m_s.showID;
    stored.OSD_ID = m_s.id;
    stored.OSD_Mode = m_s.textMode;
    stored.OSD_Date_Foramt = m_s.dateFormat;
    stored.OSD_Date_Line = m_s.dateLine;
    stored.OSD_Time_Foramt = m_s.timeFormat;
    stored.OSD_Time_Line = m_s.timeLine;
    stored.OSD_Update_Frequnce = m_s.updateEvery;
    stored.OSD_Save_Frequnce = m_s.saveEvery;
    stored.gbSyncTime = m_s.selfClocking;
    stored.gi_LastOSDWidth = m_lastWidth;
}

int OsdModel::portCount() const
{
    return m_device.g_iMatrix_M + m_device.g_iMatrix_N;
}

// Outputs come first in the port index, then inputs. With 8 outputs, index 7 is output 8 and index
// 8 is input 1.
QString OsdModel::portLabel(int index) const
{
    const int outputs = m_device.g_iMatrix_M;
    if (index < outputs)
        return uiText("String_Output") + QString::number(index + 1);
    return uiText("String_Input") + QString::number(index - outputs + 1);
}

bool OsdModel::outputSelected() const
{
    return m_port >= 0 && m_port < m_device.g_iMatrix_M;
}

bool OsdModel::inputSelected() const
{
    return m_port >= m_device.g_iMatrix_M && m_port < portCount();
}

// On the wire inputs count from 0 like outputs: with 8 outputs, index 10 becomes input 2. The
// number alone does not tell the side. A negative m_port gives 0, so callers have to test the
// selection themselves.
int OsdModel::wirePort() const
{
    return inputSelected() ? m_port - m_device.g_iMatrix_M : std::max(m_port, 0);
}

// The board lists can be shorter than the port count, which comes from the device state; a port
// beyond its list reports -1.
int OsdModel::boardTypeOf(int index) const
{
    if (index < m_device.g_iMatrix_M)
        return index < m_boards.outputCount() ? m_boards.output(index).type : -1;
    const int input = index - m_device.g_iMatrix_M;
    return input < m_boards.inputCount() ? m_boards.input(input).type : -1;
}

// An index out of range changes nothing. An output gets full access without a look at its board,
// which read() checks later; an input gets the display switch if its board has an OSD, otherwise
// just the port list.
void OsdModel::selectPort(int index)
{
    if (index < 0 || index >= portCount())
        return;
    m_port = index;
    if (outputSelected())
        m_access = Access::All;
    else
        m_access = hasOsdBoard(boardTypeOf(index)) ? Access::DisplayOnly : Access::PortListOnly;
    emit changed();
}

void OsdModel::portListChanged()
{
    if (m_port >= portCount())
        m_port = 0;
    // Selecting again matters even when the index stays, since after a change of the matrix size
    // the same index may have turned from an input into an output.
    selectPort(m_port);
}

const OsdModel::Palette &OsdModel::palette(ColourTarget target) const
{
    return target == BackColour ? m_backPalette : m_textPalette;
}

int OsdModel::deviceBusy() const
{
    return m_device.deviceBusy;
}

void OsdModel::setBusy(int seconds)
{
    m_device.deviceBusy = seconds;
}

bool OsdModel::grid(int mode) const
{
    return mode == int(OsdTextMode::Grid3x3) || mode == int(OsdTextMode::Grid3x4);
}

bool OsdModel::send(const MatrixRequest &request)
{
    return sendRequest(m_sender, request);
}

// Edits ---------------------------------------------------------------------------------------

void OsdModel::setSlider(int value)
{
    m_slider = std::clamp(value, 0, 100);
    emit changed();
}

// Keeps the low 24 bits, so 0xFF0000FF is stored as 0x0000FF. The device learns of it with
// sendPaletteColour().
void OsdModel::setPaletteColour(ColourTarget target, int index, std::uint32_t colour)
{
    if (index < 0 || index >= PaletteSize)
        return;
    (target == BackColour ? m_backPalette : m_textPalette)[size_t(index)] = colour & 0xFFFFFF;
    emit changed();
}

void OsdModel::setFontLists(int family, int size)
{
    m_s.fontFamily = inRange(family, OsdLimits::FontFamilies);
    m_s.fontSize = inRange(size, OsdLimits::FontSizes);
    emit changed();
}

void OsdModel::setAbsoluteList(bool absolute)
{
    m_absoluteList = absolute;
    emit changed();
}

void OsdModel::setAlignment(int horizontal, int vertical)
{
    m_horizontal = inRange(horizontal, 3);
    m_vertical = inRange(vertical, 3);
    emit changed();
}

// Takes the fields as typed and emits nothing; the clamping is left to sendPositionFor(), and
// happens there for absolute positions.
void OsdModel::setPositionFields(int x, int y)
{
    m_x = x;
    m_y = y;
}

void OsdModel::setText(const QString &text)
{
    m_text = text;
}

void OsdModel::setLineField(int index, const QString &text)
{
    if (index < 0 || index >= OsdLimits::LineFields)
        return;
    // A hidden mark has its own limit, whatever the mode list says. A limit of 0 or less means
    // that the text is not cut, not that the line is emptied.
    const int limit =
        m_s.hidden ? OsdText::HiddenLineLimit : OsdText::lineLimit(OsdTextMode(m_textModeList));
    m_lines[size_t(index)] = limit > 0 ? text.left(limit) : text;
}

void OsdModel::setTextModeList(int mode)
{
    m_textModeList = inRange(mode, 3);
    // A shorter limit cuts the line fields at once.
    for (int index = 0; index < OsdLimits::LineFields; ++index)
        setLineField(index, m_lines[size_t(index)]);
    emit changed();
}

void OsdModel::setHidden(bool hidden)
{
    m_s.hidden = hidden ? 1 : 0;
    emit changed();
}

void OsdModel::setSelfClocking(bool on)
{
    m_s.selfClocking = on ? 1 : 0;
    // Holds the clock updates back for a few seconds after the switch.
    setBusy(ReadBusySeconds);
    emit changed();
}

void OsdModel::setClockPlacement(int dateLine, int dateFormat, int timeLine, int timeFormat)
{
    m_s.dateLine = inRange(dateLine, OsdLimits::ClockLines);
    m_s.dateFormat = inRange(dateFormat, OsdLimits::DateFormats);
    m_s.timeLine = inRange(timeLine, OsdLimits::ClockLines);
    m_s.timeFormat = inRange(timeFormat, OsdLimits::TimeFormats);
    emit changed();
}

// The periods are kept as typed, like the id in setHiddenMark(); sendText() brings them into range
// before they go out.
void OsdModel::setPeriods(int updateEvery, int saveEvery)
{
    m_s.updateEvery = updateEvery;
    m_s.saveEvery = saveEvery;
}

void OsdModel::setHiddenMark(int repeat, bool showYear, bool showId, int id)
{
    m_s.repeat = inRange(repeat, OsdLimits::Repeats);
    m_s.showYear = showYear ? 1 : 0;
    m_s.showID = showId ? 1 : 0;
    m_s.id = id;
}

// Commands ------------------------------------------------------------------------------------

bool OsdModel::read()
{
    if (!outputSelected() || !m_device.deviceAnswered())
        return false;
    // selectPort() gave this output full access without looking at its board; one without an OSD
    // is cut down here.
    if (!hasOsdBoard(boardTypeOf(m_port))) {
        m_access = Access::PortListOnly;
        emit changed();
        return false;
    }
    // Forgets what the answers are about to bring, so the page does not pass off old values as
    // read ones. Self-clocking returns with the text header if the device reports it.
    m_s.selfClocking = 0;
    m_displayShown = false;
    m_transparentShown = false;
    m_sizeShown = false;
    emit changed();
    const int port = wirePort();
    using namespace MatrixCommands;
    // The answers arrive in osdAnswer() under the same codes. 0x83 is asked twice, as text and
    // background colour are separate reads; bit 0 of the answer's flags tells them apart.
    const MatrixRequest reads[] = {
        osdRead(0x87, port), osdRead(0x80, port), osdRead(0x89, port),    osdRead(0x82, port),
        osdRead(0x86, port), osdRead(0x81, port), osdRead(0x83, port, 0), osdRead(0x83, port, 1)};
    for (const MatrixRequest &request : reads) {
        if (!send(request))
            return false;
    }
    // Set once the eight reads have gone out; if one is refused, the countdown stays as it was.
    setBusy(ReadBusySeconds);
    return send(osdTextHeaderRead(port));
}

bool OsdModel::setDisplay(bool on)
{
    if (m_port < 0 || m_access == Access::PortListOnly)
        return false;
    // This is the one single-port command open to inputs, so the side has to go along with the
    // port number.
    return send(MatrixCommands::osdDisplay(wirePort(), inputSelected(), on));
}

bool OsdModel::setTransparent(bool on)
{
    if (!outputSelected())
        return false;
    if (!send(MatrixCommands::osdTransparency(wirePort(), on)))
        return false;
    // Grid modes enter a waiting state that ends in markTransparentOn(), reached by the
    // transparency answer or by a completed grid or hidden text. Both the mode chosen on the page
    // and the one in the settings are checked, as they can differ until the next text is sent.
    if (grid(m_textModeList) || grid(m_s.textMode)) {
        m_waiting = true;
        emit waitingChanged(true);
    }
    return true;
}

bool OsdModel::sendAlpha()
{
    if (!outputSelected())
        return false;
    return send(MatrixCommands::osdAlpha(wirePort(), OsdValues::alphaFromSlider(m_slider)));
}

bool OsdModel::sendPaletteColour(ColourTarget target, int index)
{
    if (!outputSelected() || index < 0 || index >= PaletteSize)
        return false;
    const std::uint32_t colour = palette(target)[size_t(index)];
    if (!send(MatrixCommands::osdColour(wirePort(), target, colour)))
        return false;
    emit logAppended(OsdValues::colourLogText(colour));
    return true;
}

bool OsdModel::sendFontFor(int port)
{
    return send(MatrixCommands::osdFont(port, m_s.fontFamily, m_s.fontSize));
}

bool OsdModel::sendFont()
{
    return outputSelected() && sendFontFor(wirePort());
}

bool OsdModel::sendSize(int width, int height)
{
    if (!outputSelected())
        return false;
    const OsdValues::Size size = OsdValues::clampSize(width, height);
    // The clamped size goes into the state before the request, so the page shows the size that is
    // sent and not the one typed.
    m_s.width = size.width;
    m_s.height = size.height;
    m_sizeShown = true;
    // Only the width used in Normal mode is remembered for the stored settings; a width set in a
    // grid mode leaves it alone.
    if (m_s.textMode == int(OsdTextMode::Normal))
        m_lastWidth = size.width;
    emit changed();
    return send(MatrixCommands::osdSize(wirePort(), size.width, size.height));
}

bool OsdModel::sendPositionFor(int port, bool absolute)
{
    // The clamp works on m_x and m_y themselves, so the page ends up with the values that went
    // out. A relative position leaves both untouched.
    if (absolute) {
        m_x = OsdValues::clampX(m_x);
        m_y = OsdValues::clampY(m_y);
    }
    return send(MatrixCommands::osdPosition(port, absolute, m_horizontal, m_vertical, m_x, m_y));
}

bool OsdModel::sendRelativePosition()
{
    return outputSelected() && sendPositionFor(wirePort(), false);
}

bool OsdModel::sendAbsolutePosition(int x, int y)
{
    if (!outputSelected())
        return false;
    m_x = x;
    m_y = y;
    const bool sent = sendPositionFor(wirePort(), true);
    // Comes after the send because sendPositionFor() may have clamped the coordinates.
    emit changed();
    return sent;
}

bool OsdModel::saveMode(int mode)
{
    if (!outputSelected() || mode < 0 || mode >= OsdLimits::ModeSlots)
        return false;
    // False saves the present state into the slot and true recalls it. The factory resets below
    // are recalls as well, of FactoryMode.
    return send(MatrixCommands::osdMode(wirePort(), false, mode));
}

bool OsdModel::recallMode(int mode)
{
    if (!outputSelected() || mode < 0 || mode >= OsdLimits::ModeSlots)
        return false;
    return send(MatrixCommands::osdMode(wirePort(), true, mode));
}

bool OsdModel::allOutputsDisplay(bool on)
{
    return send(MatrixCommands::osdDisplay(MatrixCommands::AllPorts, false, on));
}

bool OsdModel::allInputsDisplay(bool on)
{
    return send(MatrixCommands::osdDisplay(MatrixCommands::AllPorts, true, on));
}

// Needs neither a selected port nor a confirmation here, unlike resetToFactory(); a caller that
// wants a question has to ask it first.
bool OsdModel::allOutputsReset()
{
    return send(MatrixCommands::osdMode(MatrixCommands::AllPorts, true, OsdLimits::FactoryMode));
}

bool OsdModel::resetToFactory()
{
    if (!outputSelected())
        return false;
    // Without a question handler the reset counts as declined.
    if (!m_questions || !m_questions->ask(osdCaption(), uiText("Hint_OSD_Reset")))
        return false;
    return sendFactoryReset();
}

bool OsdModel::sendFactoryReset()
{
    if (!outputSelected())
        return false;
    return send(MatrixCommands::osdMode(wirePort(), true, OsdLimits::FactoryMode));
}

// Text content ---------------------------------------------------------------------------------

bool OsdModel::sendText()
{
    if (!outputSelected())
        return false;
    m_s.id = std::clamp<int>(m_s.id, 0, OsdLimits::MaxId);
    m_s.updateEvery = OsdValues::periodFromField(m_s.updateEvery);
    m_s.saveEvery = OsdValues::periodFromField(m_s.saveEvery);
    // Set before the first request, so tick() puts no clock line into the middle of the text and
    // the line requests below see a busy device.
    setBusy(TextBusySeconds);
    const int port = wirePort();
    const bool sent =
        m_s.hidden ? sendHiddenMark(port) : sendTextMode(port, OsdTextMode(m_textModeList));
    emit changed();
    return sent;
}

bool OsdModel::sendHiddenMark(int port)
{
    using namespace MatrixCommands;
    // The display is off while font and header change and comes back before the lines follow. The
    // chained tests stop at the first refused request, so later ones are not sent.
    if (!send(osdDisplay(port, false, false)) || !sendFontFor(port) ||
        !send(osdTextHeaderWrite(OsdText::hiddenMarkHeader(port, m_s))) ||
        !send(osdDisplay(port, false, true)))
        return false;
    const QList<QByteArray> lines = OsdText::hiddenLines(m_lines);
    for (int index = 0; index < lines.size(); ++index) {
        if (!send(osdTextLine(port, TextLineSelector, index, lines.at(index), deviceBusy() != 0)))
            return false;
    }
    markTransparentOn();
    // A hidden mark restarts the clock updates whether or not self-clocking is on; sendTextMode()
    // does so only with it.
    m_clock.restart();
    return true;
}

bool OsdModel::sendTextMode(int port, OsdTextMode mode)
{
    using namespace MatrixCommands;
    // One reading of the time serves both date and time, so the two cannot fall on different sides
    // of midnight.
    const QDateTime now = m_now();
    const OsdText::Plan plan = mode == OsdTextMode::Normal
                                   ? OsdText::planNormal(m_text, m_s, now.date(), now.time())
                                   : OsdText::planGrid(m_lines, mode, m_s, now.date(), now.time());
    const QList<QByteArray> headers = OsdText::textHeaders(port, mode, m_s, plan);
    if (headers.isEmpty()) {
        // Refused before anything is sent, so the device keeps the text it shows.
        emit messageRaised(
            Severity::Warning, osdCaption(),
            QStringLiteral("The text uses %1 bytes of different characters; the OSD holds at most "
                           "%2. Nothing was sent: use fewer different characters.")
                .arg(plan.characterSet.size())
                .arg(OsdText::MaxCharacterSetBytes));
        return false;
    }
    // The page takes over the text as the plan shows it before anything is sent, so it keeps that
    // form even if a request below fails.
    if (mode == OsdTextMode::Normal)
        m_text = plan.shownText;
    else
        m_lines = plan.shownLines;

    if (!send(osdDisplay(port, false, false)) || !sendFontFor(port))
        return false;
    // Position and size go out in Normal mode only, with the window fitted to the text: a plan of
    // 3 lines with a maxLength of 12 is sent as 12 by 3. The size is also taken into the state, as
    // if it had been set by hand.
    if (mode == OsdTextMode::Normal) {
        if (!sendPositionFor(port, m_absoluteList))
            return false;
        m_s.width = plan.maxLength;
        m_s.height = plan.lineCount;
        m_sizeShown = true;
        m_lastWidth = plan.maxLength;
        if (!send(osdSize(port, plan.maxLength, plan.lineCount)))
            return false;
    }
    for (const QByteArray &header : headers) {
        if (!send(osdTextHeaderWrite(header)))
            return false;
    }
    if (!send(osdDisplay(port, false, true)))
        return false;
    for (int index = 0; index < plan.lines.size(); ++index) {
        if (!send(osdTextLine(port, TextLineSelector, index, plan.lines.at(index),
                              deviceBusy() != 0)))
            return false;
    }
    if (mode != OsdTextMode::Normal)
        markTransparentOn();
    if (m_s.selfClocking)
        m_clock.restart();
    // Reached only when the whole text went out, so a failed send raises no message about lines
    // left out.
    reportLeftOut(plan.leftOut);
    return true;
}

void OsdModel::reportLeftOut(const QStringList &leftOut)
{
    if (leftOut.isEmpty())
        return;
    emit messageRaised(Severity::Warning, osdCaption(),
                       QStringLiteral("The OSD cannot carry all of the text. Not sent:\r\n") +
                           leftOut.join(QStringLiteral("\r\n")));
}

// As if the device had answered the transparency read with "on".
void OsdModel::markTransparentOn()
{
    m_s.transparent = 1;
    m_transparentShown = true;
    if (m_waiting) {
        m_waiting = false;
        emit waitingChanged(false);
    }
}

void OsdModel::updateClock()
{
    m_clock.restart();
}

// Has to run once a second. The countdown is passed by reference and decremented inside OsdClock,
// so deviceBusy changes here even when no clock is sent.
void OsdModel::tick()
{
    emit clockTicked();
    const OsdClockStep step =
        m_clock.tick(m_device.deviceAnswered(), m_loop && m_loop->isRunning(), m_device.deviceBusy);
    if (!step.sendClock)
        return;
    const QDateTime now = m_now();
    // Goes to all ports in one request. The last update uses the 0xFF line selector and the
    // earlier ones 0, which is how the device learns that no more follow.
    send(MatrixCommands::osdTextLine(MatrixCommands::AllPorts,
                                     step.lastUpdate ? TextLineSelector : 0, 0,
                                     OsdValues::clockDigits(now.date(), now.time()), false));
}

// Answers ---------------------------------------------------------------------------------------

bool OsdModel::startAutomaticRead()
{
    // The page of an enhanced device has no tab, so nothing shows what a read would bring.
    if (m_device.enhancedDevice)
        return false;
    return read();
}

// Byte 0 of the payload is the port, byte 1 the flags, and the data starts at byte 2. An answer
// with another port number than the selected one is dropped, so a late answer does not end up in
// the state of the port chosen since. Cases that leave by break share the changed() at the end;
// the others return because they are invalid or do their own notifying.
void OsdModel::osdAnswer(uint8_t code, QByteArrayView payload)
{
    const int length = int(payload.size());
    if (length < 2 || m_port < 0 || at(payload, 0) != wirePort())
        return;
    const uint8_t flags = at(payload, 1);
    // Output 3 and input 3 carry the same port number, so this bit is needed to keep an input's
    // answer out of the output's values.
    const bool inputSide = flags & InputBit;
    switch (code) {
    case 0x80:
        if (length < 3 || inputSide)
            return;
        // Called for its effect on the waiting state. The answered value has to be stored after
        // it, since it sets transparent to 1.
        markTransparentOn();
        m_s.transparent = at(payload, 2) ? 1 : 0;
        break;
    case 0x81:
        if (length < 6 || inputSide)
            return;
        m_s.absolute = (flags & AbsoluteBit) ? 1 : 0;
        m_absoluteList = m_s.absolute;
        if (m_s.absolute) {
            // High byte first: 0x02 and 0x80 give 2 * 256 + 128 = 640.
            m_x = m_s.posX = at(payload, 2) * 256 + at(payload, 3);
            m_y = m_s.posY = at(payload, 4) * 256 + at(payload, 5);
        } else {
            // Bits 0 and 1 hold the horizontal choice, bits 2 and 3 the vertical one: flags 0x06
            // give 2 and 1. The value 3 fits neither list and becomes 0.
            m_horizontal = m_s.posX = inRange(flags & 3, 3);
            m_vertical = m_s.posY = inRange((flags >> 2) & 3, 3);
        }
        break;
    case 0x82: {
        if (length < 4 || inputSide)
            return;
        int family = at(payload, 2);
        // Families above 3 are counted down by 4, so 5 reads as 1; the remainder below then keeps
        // a larger byte inside the list.
        if (family > 3)
            family -= 4;
        m_s.fontFamily = family % OsdLimits::FontFamilies;
        // The size sits in the top three bits, so 0x40 gives 2. In the grid modes the size in the
        // answer is ignored.
        if (!grid(m_s.textMode))
            m_s.fontSize = at(payload, 3) >> 5;
        // Taking the larger value keeps a font answer from cutting short a longer wait, such as
        // the 20 seconds of a text.
        setBusy(std::max(deviceBusy(), FontBusySeconds));
        break;
    }
    case 0x83: {
        if (length < 5 || inputSide)
            return;
        const std::uint32_t colour =
            OsdValues::colourFromAnswer(flags, at(payload, 2), at(payload, 3), at(payload, 4));
        if (flags & 0x01)
            m_s.backColour = std::int32_t(colour);
        else
            m_s.textColour = std::int32_t(colour);
        break;
    }
    case 0x84:
        onHeaderAnswer(payload);
        break;
    case 0x85:
        onLineAnswer(payload);
        break;
    case 0x86:
        if (length < 3)
            return;
        m_s.alpha = at(payload, 2);
        m_slider = std::clamp(OsdValues::sliderFromAlpha(m_s.alpha), 0, 100);
        break;
    case 0x87:
        if (length < 3 || inputSide)
            return;
        m_s.display = at(payload, 2) ? 1 : 0;
        m_displayShown = true;
        break;
    case 0x88:
        onModeAnswer(payload);
        return;
    case 0xBB:
        // Port, flags and glyph number come before the 32 data bytes, so at least 35 bytes are
        // needed. The glyph number is checked here because it is used as an index right away.
        if (length < 3 + GlyphSet::Bytes || !(flags & ReadBit) || at(payload, 2) >= GlyphSet::Count)
            return;
        {
            GlyphSet::Data data{};
            for (int k = 0; k < GlyphSet::Bytes; ++k)
                data[size_t(k)] = at(payload, 3 + k);
            m_glyphs.setData(at(payload, 2), data);
            emit glyphsChanged(at(payload, 2));
        }
        return;
    case 0x89:
        if (length < 4)
            return;
        m_s.width = at(payload, 2);
        m_s.height = at(payload, 3);
        m_sizeShown = true;
        if (m_s.textMode == int(OsdTextMode::Normal))
            m_lastWidth = m_s.width;
        break;
    default:
        return;
    }
    emit changed();
}

void OsdModel::onModeAnswer(QByteArrayView payload)
{
    if (payload.size() < 3)
        return;
    const uint8_t flags = at(payload, 1);
    const int mode = at(payload, 2);
    // After a mode answer the device's values may differ from the page's, so the port is read
    // anew, after a save as well as a recall.
    send(MatrixCommands::osdTextHeaderRead(wirePort()));
    read();
    QString text;
    // Mode numbers above 7 are reported as plain success; from 0 to 7 the read bit tells a recall
    // from a save.
    if (mode > 7)
        text = uiText("Hint_OSD_OP_Success");
    else if (flags & ReadBit)
        text = uiText("Hint_OSD_Mode_Recall_Done");
    else
        text = uiText("Hint_OSD_Mode_Save_Done");
    emit messageRaised(Severity::Information, osdCaption(), text);
}

// Also called by loadStored() and importConfigData() with an answer built from the settings, so it
// does not check the port itself. A payload too short to hold flags counts as flags 0 and is
// dropped.
void OsdModel::onHeaderAnswer(QByteArrayView payload)
{
    const uint8_t flags = payload.size() >= 2 ? at(payload, 1) : 0;
    if (!(flags & OsdText::HeaderFlag::Read))
        return;
    const bool hidden = flags & OsdText::HeaderFlag::Hidden;
    // The hidden form is read up to byte 13 and the text form up to byte 7, so the length needed
    // depends on the hidden flag.
    if (payload.size() < (hidden ? OsdText::HeaderAnswerBytes : 8))
        return;
    m_s.hidden = hidden ? 1 : 0;
    if (!hidden) {
        m_s.textMode = inRange(flags & OsdText::HeaderFlag::ModeMask, 3);
        m_textModeList = m_s.textMode;
        m_s.selfClocking = (flags & OsdText::HeaderFlag::SelfClocking) ? 1 : 0;
        m_s.dateLine = inRange(at(payload, 2) & 0x0F, OsdLimits::ClockLines);
        m_s.dateFormat = inRange(at(payload, 2) >> 4, OsdLimits::DateFormats);
        m_s.timeLine = inRange(at(payload, 3) & 0x0F, OsdLimits::ClockLines);
        m_s.timeFormat = inRange(at(payload, 3) >> 4, OsdLimits::TimeFormats);
        // Tells how many bytes of the user's own text stand before the clock; onLineAnswer() cuts
        // there, and m_headerKnown says that the offsets can be used.
        m_dateOffset = at(payload, 6);
        m_timeOffset = at(payload, 7);
        m_headerKnown = true;
    } else {
        // High byte first: 0x01 and 0x2C give the id 300.
        m_s.id = at(payload, 12) << 8 | at(payload, 13);
        m_s.repeat = OsdText::repeatOfCount(at(payload, 9));
        // These bits mean "leave out", so a set bit clears the matching show flag.
        m_s.showYear = (at(payload, 10) & 0x80) ? 0 : 1;
        m_s.showSecond = (at(payload, 10) & 0x08) ? 0 : 1;
        m_s.showID = (at(payload, 8) & 0x80) ? 0 : 1;
    }
    // The remainder keeps 0 to 60 as they are and folds larger bytes: 75 becomes 14. A result of 0
    // is raised to 1, so a period is never zero.
    const int update = at(payload, 4) % 61;
    const int save = at(payload, 5) % 61;
    m_s.updateEvery = update == 0 ? 1 : update;
    m_s.saveEvery = save == 0 ? 1 : save;
    setBusy(ReadBusySeconds);
    emit changed();
}

void OsdModel::onLineAnswer(QByteArrayView payload)
{
    if (payload.size() < 4 || m_s.hidden)
        return;
    const uint8_t flags = at(payload, 1);
    if (!(flags & ReadBit) || (flags & InputBit))
        return;
    const int line = at(payload, 2);
    const bool normal = m_s.textMode == int(OsdTextMode::Normal);
    // In the grid modes the line number indexes m_lines, so a larger one has to be turned away
    // here.
    if (!normal && line >= OsdLimits::LineFields)
        return;
    QByteArrayView bytes = payload.sliced(4);
    QString text;
    const bool clockLine = line == m_s.dateLine || line == m_s.timeLine;
    // A line that carries the running clock comes back with the clock in it, which has to be cut
    // off to leave the user's text. Other lines are taken whole, with one of nothing but spaces
    // counting as empty.
    if (!clockLine || !m_s.selfClocking) {
        text = AnsiText::decode(bytes);
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; }))
            text.clear();
    } else if (m_headerKnown) {
        // The cut is made before decoding, because the offset counts bytes and a Chinese character
        // takes two of them in GBK. When date and time share a line, the date's offset is used, so
        // both go.
        const bool cutAtDate = line == m_s.dateLine || m_s.dateLine == m_s.timeLine;
        const int offset = cutAtDate ? m_dateOffset : m_timeOffset;
        text = AnsiText::decode(bytes.first(std::min<qsizetype>(offset, bytes.size())));
    } else {
        text = AnsiText::decode(bytes);
        // Without a header the length of the clock is worked out from the present time and taken
        // off the end. A date of 10 and a time of 8 characters on the same line take off 10 + 1 +
        // 8 = 19, the 1 being the separator.
        const QDateTime now = m_now();
        const int dateLength = int(OsdValues::dateText(now.date(), m_s.dateFormat).size());
        const int timeLength = int(OsdValues::timeText(now.time(), m_s.timeFormat).size());
        int cut = 0;
        if (line == m_s.dateLine && line == m_s.timeLine)
            cut = dateLength + 1 + timeLength;
        else
            cut = line == m_s.dateLine ? dateLength : timeLength;
        text.chop(std::min<qsizetype>(cut, text.size()));
    }
    if (normal) {
        m_text = line == 0 ? text : m_text + u'\n' + text;
    } else {
        m_lines[size_t(line)] = text;
    }
    setBusy(LineBusySeconds);
    emit changed();
}

// Clock-digit glyphs ---------------------------------------------------------------------------

void OsdModel::setGlyphPixel(int glyph, int row, int column, bool on)
{
    m_glyphs.setPixel(glyph, row, column, on);
}

void OsdModel::restoreGlyphs(bool withCtrl)
{
    if (!withCtrl) {
        m_glyphs.restoreDefaults();
    } else {
        // Successive calls alternate between all pixels on and all pixels off.
        m_glyphs.fill(m_fillNext ? 0xFF : 0x00);
        m_fillNext = !m_fillNext;
    }
    // -1 stands for the whole set; a glyph answer from the device names a single glyph instead.
    emit glyphsChanged(-1);
}

bool OsdModel::writeGlyphs()
{
    if (!outputSelected())
        return false;
    for (int glyph = 0; glyph < GlyphSet::Count; ++glyph) {
        const GlyphSet::Data &data = m_glyphs.data(glyph);
        // The view only borrows the bytes held in m_glyphs, so the set must not change until
        // send() has returned.
        const QByteArrayView bytes(reinterpret_cast<const char *>(data.data()), GlyphSet::Bytes);
        if (!send(MatrixCommands::osdGlyph(wirePort(), false, glyph, bytes)))
            return false;
    }
    return true;
}

bool OsdModel::writeDefaultGlyphsToAllPorts()
{
    // Replaces the glyphs in the editor as well, so edits not exported before are lost.
    m_glyphs.restoreDefaults();
    emit glyphsChanged(-1);
    return writeGlyphsToAllPorts();
}

bool OsdModel::writeGlyphsToAllPorts()
{
    for (int glyph = 0; glyph < GlyphSet::Count; ++glyph) {
        const GlyphSet::Data &data = m_glyphs.data(glyph);
        const QByteArrayView bytes(reinterpret_cast<const char *>(data.data()), GlyphSet::Bytes);
        if (!send(MatrixCommands::osdGlyph(MatrixCommands::AllPorts, false, glyph, bytes)))
            return false;
    }
    return true;
}

void OsdModel::setGlyphs(const GlyphSet &glyphs)
{
    m_glyphs = glyphs;
    emit glyphsChanged(-1);
}

bool OsdModel::readGlyphs()
{
    if (!outputSelected())
        return false;
    // Emptied first, so the glyphs fill in one by one as the 0xBB answers arrive. True at the end
    // means that the requests went out, not that the glyphs are there.
    m_glyphs.fill(0);
    // The set is blank now, so the next fill with Ctrl starts with all pixels on.
    m_fillNext = true;
    emit glyphsChanged(-1);
    for (int glyph = 0; glyph < GlyphSet::Count; ++glyph) {
        if (!send(MatrixCommands::osdGlyph(wirePort(), true, glyph, {})))
            return false;
    }
    return true;
}

bool OsdModel::exportGlyphs(const QString &path)
{
    if (!FlashDataFile::write(path, m_glyphs)) {
        reportConfigWriteFailure();
        return false;
    }
    const QString done = uiText("Hint_OSD_OP_Success");
    emit messageRaised(Severity::Information, done, done);
    return true;
}

bool OsdModel::importGlyphs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<GlyphSet> glyphs = FlashDataFile::parse(file.readAll());
    // Parsing works on a separate set, so a file of the wrong format leaves the current glyphs as
    // they are.
    if (!glyphs) {
        emit messageRaised(Severity::Warning, QStringLiteral("error"),
                           QStringLiteral("file format error!"));
        return false;
    }
    m_glyphs = *glyphs;
    emit glyphsChanged(-1);
    const QString done = uiText("Hint_OSD_OP_Success");
    emit messageRaised(Severity::Information, done, done);
    return true;
}

// OSD config files -----------------------------------------------------------------------------

bool OsdModel::exportConfig(const QString &path)
{
    // A copy, so that the line count written to the file does not change the model's own settings.
    OsdSettings values = m_s;
    QStringList lines;
    if (grid(m_s.textMode)) {
        for (const QString &line : m_lines)
            lines << line;
    } else {
        lines = OsdText::splitLines(m_text);
    }
    values.contentLines = int(lines.size());
    const QString language = m_stored ? bufferText(m_stored->CurrentLanguage) : QString();
    return reportedWrite(writeIniContent(path, OsdConfigFile::content(values, language, lines)));
}

bool OsdModel::importConfig(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // readAll() returns what it got even when reading fails, so the error is checked before a
    // partial file is taken for a whole one.
    if (file.error() != QFileDevice::NoError) {
        reportConfigReadFailure();
        return false;
    }
    return importConfigData(content);
}

bool OsdModel::importConfigData(QByteArrayView content)
{
    const OsdConfigFile::Reading reading =
        OsdConfigFile::read(content, m_s, OsdText::MaxNormalLines);
    // Taken over before the result is checked; reading started from m_s, so values the file does
    // not give keep their present state.
    m_s = reading.settings;
    if (reading.language && m_stored)
        setBufferText(m_stored->CurrentLanguage, *reading.language);
    if (reading.result != IniReadResult::Read) {
        emit changed();
        if (reading.result == IniReadResult::ReadFailed)
            reportConfigReadFailure();
        return false;
    }

    if (grid(m_s.textMode)) {
        // value() gives an empty string past the end, so a short file clears the remaining fields.
        for (int index = 0; index < OsdLimits::LineFields; ++index)
            m_lines[size_t(index)] = reading.lines.value(index);
    } else {
        m_text = reading.lines.join(u'\n');
        if (reading.linesInFile > reading.lines.size()) {
            reportLeftOut({QStringLiteral("lines %1 to %2 of the file (the OSD shows at most %3 "
                                          "lines)")
                               .arg(reading.lines.size() + 1)
                               .arg(reading.linesInFile)
                               .arg(OsdText::MaxNormalLines)});
        }
    }

    const bool apply = outputSelected();
    const int port = wirePort();
    bool sent = true;
    if (apply) {
        using namespace MatrixCommands;
        setBusy(TextBusySeconds);
        // The display goes off first, so the changes do not show one by one; sendText() further
        // down switches it on again.
        sent = send(osdDisplay(port, false, false)) &&
               send(osdTransparency(port, m_s.transparent != 0)) &&
               send(osdAlpha(port, m_s.alpha)) &&
               send(osdColour(port, TextColour, std::uint32_t(m_s.textColour))) &&
               send(osdColour(port, BackColour, std::uint32_t(m_s.backColour)));
    }

    // The page shows the file's values, and the text Set below uses its position mode.
    m_sizeShown = true;
    m_absoluteList = m_s.absolute != 0;
    // posX and posY hold coordinates or alignment choices depending on absolute, just as the 0x81
    // answer stores them.
    if (m_absoluteList) {
        m_x = m_s.posX;
        m_y = m_s.posY;
    } else {
        m_horizontal = m_s.posX;
        m_vertical = m_s.posY;
    }
    onHeaderAnswer(OsdText::settingsHeaderAnswer(port, m_s));
    // The mode is already set; the call is made because it cuts the imported lines to the limit of
    // that mode.
    setTextModeList(m_textModeList);

    if (apply && sent)
        sent = sendText();
    emit changed();
    // False also when no output is selected: the page then shows the file's values, but nothing
    // went to the device.
    return apply && sent;
}

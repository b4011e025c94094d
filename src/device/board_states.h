// The per-port board states of the matrix (type, format, timing, variant, audio) as the device
// reports them, the answer handling that fills them and the two read-all actions.
#pragma once

#include "device/dispatch_targets.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class DeviceState;
class RequestSender;

namespace BoardType {
inline constexpr int Fiber = 0;
inline constexpr int Sdi = 1;
inline constexpr int Hdbst = 2;
inline constexpr int Dvi = 3;
inline constexpr int Cvbs = 4;
inline constexpr int YPbPr = 5;
inline constexpr int Vga = 6;
inline constexpr int Hdmi = 7;
inline constexpr int HdmiDirect = 8;
inline constexpr int UhdFirst = 9;
inline constexpr int Last = 12;
inline bool isUhd(int type)
{
    return type >= UhdFirst && type <= Last;
}
// The name of a board type code ("HDMI", "UHD-DVI"), localized where it has a text; empty for a
// code above Last.
QString name(int type);
} // namespace BoardType

struct InputBoardState
{
    int type = BoardType::Dvi;
    int secondType = 0;
    int rate = 0;
    int width = 0;
    int height = 0;
    int progressive = 0;
    int formatCode = -1;
    int formatIndex = -1;
    bool signalPresent = false;
    bool typeKnown = false;
    bool formatKnown = false;
    uint8_t audioSelect = 255; // 0 Auto, 1 External, 255 not reported
};

struct OutputBoardState
{
    int feedType = 0;
    int type = BoardType::Hdmi;
    int rate = 0;
    int width = 0;
    int height = 0;
    int progressive = 0;
    int feedFormatCode = -1;
    int feedFormatIndex = -1;
    int outputFormat = -1;
    bool signalPresent = false;
    bool typeKnown = false;
    bool formatKnown = false;
    bool variantKnown = false;
    uint8_t variant = 0; // HDBST: 0 HDMI, 1 DVI; HDMI-Direct: 1 HDCP off, 2 HDCP on
};

namespace BoardFormats {
// "%dx%d%s%d" (1920x1080p60), or the localized "No Signal" when width, height or rate is 0.
QString timingText(int width, int height, int progressive, int rate);
const QStringList &standardList();
// Entry of the standard list for a format code, or -1 (codes 0, 2 to 6 and 11 and others).
int standardEntryOfCode(int code);
int codeOfStandardEntry(int entry); // -1 outside 0..6
} // namespace BoardFormats

class BoardStates
{
public:
    BoardStates(const DeviceState &device, RequestSender &sender);

    void setTargets(SignalTarget *signal, RoutingTarget *routing, FineTuneTarget *fineTune);

    // Reallocates both arrays with their reset values (a new matrix size).
    void resize(int outputs, int inputs);
    int inputCount() const { return int(m_inputs.size()); }
    int outputCount() const { return int(m_outputs.size()); }
    const InputBoardState &input(int index) const { return m_inputs.at(size_t(index)); }
    const OutputBoardState &output(int index) const { return m_outputs.at(size_t(index)); }
    // Whether the port reports a signal; false for a port beyond the matrix.
    bool signalPresent(PortSide side, int port) const
    {
        if (side == PortSide::Input)
            return port >= 0 && port < inputCount() && input(port).signalPresent;
        return port >= 0 && port < outputCount() && output(port).signalPresent;
    }

    // Answers, payload as dispatched (port, flags, values). Bad lengths, ports beyond the matrix
    // and values out of range change nothing.
    void onTypeAnswer(QByteArrayView payload);   // 0xB0
    void onFormatAnswer(QByteArrayView payload); // 0xB1
    void onTimingAnswer(QByteArrayView payload); // 0xB6
    void onHdcpAnswer(QByteArrayView payload);   // 0xB9
    void onAudioAnswer(QByteArrayView payload);  // 0xC4

    // The user chose a new type for the output: its output format is unknown until the device
    // reports it again, so the format list shows no selection.
    void clearOutputFormat(int port);
    // The video wall keeps the boards of its screens in step without waiting for an answer; the
    // pages hear of these changes as of an answer. Ports beyond the matrix are ignored.
    void setOutputType(int output, int type);
    void setOutputFormat(int output, int format);
    void setInputFormat(int input, int index, int code);

    // Command 7014: reset every input and read each one's type. Stops at the first request that
    // cannot be sent and returns false then.
    bool readAllInputs();
    // Command 7015: reset every output and read each one's port report.
    bool readAllOutputs();

private:
    void changed(PortSide side, int port, BoardChange change);

    const DeviceState &m_device;
    RequestSender &m_sender;
    SignalTarget m_noSignal;
    RoutingTarget m_noRouting;
    FineTuneTarget m_noFineTune;
    SignalTarget *m_signal = &m_noSignal;
    RoutingTarget *m_routing = &m_noRouting;
    FineTuneTarget *m_fineTune = &m_noFineTune;
    std::vector<InputBoardState> m_inputs;
    std::vector<OutputBoardState> m_outputs;
};

// Shared pieces of the signal tests: a wall double that names the ports of a stitched screen,
// and a rig of board states and models on a recording sender.
#pragma once

#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "device/wall_ports.h"
#include "link/control_frame.h"
#include "link/link_control.h"
#include "signal/fine_tune_model.h"
#include "signal/signal_settings_model.h"

#include <QByteArray>
#include <QList>
#include <QSet>

class FakeWall final : public WallPorts
{
public:
    bool isInputInWall(int input) const override { return inputs.contains(input); }
    bool isOutputInWall(int output) const override { return outputs.contains(output); }
    bool noteOutputType(int output, int type) override
    {
        notes << QStringLiteral("type %1=%2").arg(output).arg(type);
        return outputs.contains(output);
    }
    bool noteOutputFormat(int output, int format) override
    {
        notes << QStringLiteral("format %1=%2").arg(output).arg(format);
        return outputs.contains(output);
    }

    QSet<int> inputs;
    QSet<int> outputs;
    QStringList notes;
};

class FakeLink final : public LinkControl
{
public:
    bool activeTransportConnected() const override { return connected; }
    bool connected = true;
};

// Board states, both models and their doubles for a matrix of the given size.
struct SignalRig
{
    DeviceState device;
    RecordingSender sender;
    RecordingNotifier notifier;
    FakeWall wall;
    FakeLink link;
    BoardStates boards{device, sender};
    SignalSettingsModel model{device, boards, sender, &link};
    FineTuneModel fineTune{device, boards, sender, model, &link};

    SignalRig(int outputs = 4, int inputs = 4)
    {
        device.setMatrixSize(outputs, inputs);
        boards.resize(outputs, inputs);
        boards.setTargets(&model, nullptr, &fineTune);
        model.setWallPorts(&wall);
        fineTune.setWallPorts(&wall);
        notifier.listenTo(model);
        notifier.listenTo(fineTune);
    }

    // Answers as the dispatch hands them over: port, flags, value.
    void inputType(int port, int type) { boards.onTypeAnswer(bytes(port, 0xE0, type)); }
    void outputType(int port, int type) { boards.onTypeAnswer(bytes(port, 0x80, type)); }

    static QByteArray bytes(int a, int b, int c)
    {
        return QByteArray{1, char(a)} + char(b) + char(c);
    }
    static QByteArray frame(uint8_t code, const char *payloadHex)
    {
        return ControlFrame::make(code, QByteArray::fromHex(payloadHex));
    }
    QList<QByteArray> take()
    {
        QList<QByteArray> frames = sender.frames();
        sender.sent.clear();
        return frames;
    }
};

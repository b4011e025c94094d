// The OSD model as the program wires it, on a connected 16 x 16 matrix at 17 December 2026
// 09:05:30, with what it sent.
#pragma once

#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "link/control_frame.h"
#include "osd/osd_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// Lets a test act on the OSD model and then look at the frames it sent, by command through codes()
// or by content through payload(). The notifier both records the model's messages and is the one
// asked its questions. hex() spells out expected bytes.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

struct OsdModelFixture
{
    RecordingNotifier notifier;
    RecordingSender sender;
    DeviceState device;
    BoardStates boards{device, sender};
    OsdModel model{device, boards, sender};

    OsdModelFixture()
    {
        boards.resize(16, 16);
        device.setDeviceAnswered(true);
        // A fixed time keeps whatever the model derives from the clock the same in each run.
        model.setClockSource([] { return QDateTime({2026, 12, 17}, {9, 5, 30}); });
        notifier.listenTo(model);
        model.setQuestions(&notifier);
    }
    QList<int> codes() const
    {
        QList<int> result;
        for (const QByteArray &frame : sender.frames())
            result << ControlFrame::command(frame);
        return result;
    }
    QByteArray payload(int index) const
    {
        return ControlFrame::payload(sender.frames().at(index)).toByteArray();
    }
};

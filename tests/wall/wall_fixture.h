// A wall model on a recorded link: matrix size, board states, routes, a virtual clock for the
// timed command steps and helpers that read back what was sent.
#pragma once

#include "common/recording_notifier.h"
#include "common/recording_sender.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "link/control_frame.h"
#include "routing/routing_model.h"
#include "wall/wall_model.h"
#include "wall/wall_sequencer.h"

#include <QPoint>
#include <functional>
#include <map>
#include <memory>

// Time stands still until advance() is called, and at most one step is pending: arming another
// replaces it.
class VirtualClock final : public StepClock
{
public:
    int64_t nowMs() const override { return m_now; }
    void arm(int delayMs, std::function<void()> expired) override
    {
        m_deadline = m_now + delayMs;
        m_expired = std::move(expired);
    }
    // Runs the steps that fall due, including those armed on the way. From 1000, with a step that
    // arms itself again after 200, advance(500) runs it at 1200 and 1400 and ends at 1500, with
    // 1600 pending. A step that keeps arming itself with a delay of 0 would never let the loop
    // end.
    void advance(int ms)
    {
        const int64_t end = m_now + ms;
        while (m_expired && m_deadline <= end) {
            // The clock shows the step's own deadline while it runs, so a delay armed inside
            // counts from there and not from the end of the advance.
            m_now = m_deadline;
            // Taken out and cleared before the call, because the step may arm its successor;
            // clearing afterwards would drop it.
            auto expired = std::move(m_expired);
            m_expired = nullptr;
            expired();
        }
        m_now = end;
    }

private:
    int64_t m_now = 1000;
    int64_t m_deadline = 0;
    std::function<void()> m_expired;
};

struct WallFixture
{
    explicit WallFixture(int outputs = 16, int inputs = 16, bool enhanced = false)
    {
        device.g_iMatrix_M = outputs;
        device.g_iMatrix_N = inputs;
        // One side above 8 is enough: 16 x 4 is large, 8 x 8 is not.
        device.largeMatrix = outputs > 8 || inputs > 8;
        device.enhancedDevice = enhanced;
        device.setDeviceAnswered(true);
        boards.resize(outputs, inputs);
        routing.build(outputs, inputs);
        // Built in the body, once the device, the boards and the routing have the size of the
        // matrix.
        model = std::make_unique<WallModel>(device, boards, routing, sender);
        model->setStepClock(&clock);
        notifier.listenTo(*model);
        model->setQuestions(&notifier);
        QObject::connect(&routing, &RoutingModel::routeReported, model.get(),
                         &WallModel::routeReported);
    }

    WallModel &wall() { return *model; }
    const WallScreen &screen(int index) { return wall().screens().at(size_t(index)); }

    void grid(int rows, int columns, int available)
    {
        wall().setGrid(rows, columns, available);
        wall().buildScreens();
    }
    QPoint centre(int index)
    {
        const WallRect &cell = screen(index).cellRect;
        return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }
    // Drags from one screen to another and stitches the rectangle; the commands are sent in full.
    bool stitch(int first, int last)
    {
        wall().selectRect(centre(first), centre(last));
        const bool made = wall().stitchSelection();
        wall().clearSelection();
        clock.advance(5000);
        return made;
    }
    void route(int output, int input) { routing.reportRoute(output, input); }
    void outputType(int output, int type)
    {
        // The middle byte tells the sides apart, 0x00 for an output and 0x60 for an input. An
        // output's type is also passed to the wall.
        boards.onTypeAnswer(bytes({output, 0x00, type}));
        wall().noteOutputType(output, type);
    }
    void inputType(int input, int type) { boards.onTypeAnswer(bytes({input, 0x60, type})); }

    // Payloads of the sent frames with that code (all codes when code is 0), in order.
    QList<QByteArray> payloads(uint8_t code = 0) const
    {
        // Code 0 stands for all frames, whose payloads then line up with the entries of codes().
        QList<QByteArray> result;
        for (const QByteArray &frame : sender.frames()) {
            if (code == 0 || ControlFrame::command(frame) == code)
                result.append(ControlFrame::payload(frame).toByteArray());
        }
        return result;
    }
    QList<int> codes() const
    {
        QList<int> result;
        for (const QByteArray &frame : sender.frames())
            result.append(ControlFrame::command(frame));
        return result;
    }

    // Values are cut to eight bits: 255 and -1 both give 0xFF.
    static QByteArray bytes(std::initializer_list<int> values)
    {
        QByteArray result;
        for (int value : values)
            result.append(char(uint8_t(value)));
        return result;
    }

    // The model is declared last and so destroyed first, while the clock, routing and boards it
    // was given still exist.
    RecordingNotifier notifier;
    DeviceState device;
    RecordingSender sender;
    BoardStates boards{device, sender};
    RoutingModel routing;
    VirtualClock clock;
    std::unique_ptr<WallModel> model;
};

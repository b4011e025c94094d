// Feeds answers from the input into the response dispatch with no-op owners and a sender that
// discards everything. The input is a series of records {code, length, payload}; the last one may
// be cut short, and its payload is then what is left.
#include "base/user_notifier.h"
#include "device/board_states.h"
#include "device/connect_flow.h"
#include "device/device_state.h"
#include "device/response_dispatch.h"
#include "fuzz_doubles.h"
#include "link/request_sender.h"

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

namespace {

class SwitchableSender final : public RequestSender
{
public:
    bool sendThreadSafe(const QByteArray &, const ReplyExpectation *, int, int) override
    {
        return accept;
    }
    bool accept = true;
};

class NoTimers final : public TimerDriver
{
public:
    void start(int) override {}
    void stop(int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentNotifier notifier;
    setUserNotifier(&notifier);

    DeviceState device;
    SwitchableSender sender;
    NoTimers timers;
    ConnectFlow flow(device, sender, timers, nullptr);
    BoardStates boards(device, sender);
    ResponseDispatch dispatch(device, boards, sender, &flow);

    size_t position = 0;
    if (size > 0) {
        // The first byte shapes the device: failing sends, large matrix, enhanced, big chassis.
        const uint8_t shape = data[position++];
        sender.accept = !(shape & 0x01);
        device.largeMatrix = shape & 0x02;
        device.enhancedDevice = shape & 0x04;
        device.chassisSize = (shape & 0x08) ? 36 : 16;
        device.osdReadPending = shape & 0x10;
    }
    while (position < size) {
        const uint8_t code = data[position++];
        const size_t wanted = position < size ? data[position++] : 0;
        const size_t length = wanted < size - position ? wanted : size - position;
        dispatch.dispatch(code, QByteArrayView(reinterpret_cast<const char *>(data + position),
                                               qsizetype(length)));
        position += length;
    }
    setUserNotifier(nullptr);
    return 0;
}

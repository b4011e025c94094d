// Feeds wall layout answers from the input into the wall model, in the single and the chunked
// form, applies every layout that completes and works on the result. The first byte shapes the
// device; then records {chunk, length, data} follow, chunk 0xFF standing for the single form.
#include "base/user_notifier.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "fuzz_doubles.h"
#include "link/request_sender.h"
#include "routing/routing_model.h"
#include "wall/wall_model.h"
#include "wall/wall_sequencer.h"

#include <QByteArrayView>
#include <QPoint>
#include <cstddef>
#include <cstdint>

namespace {

class StoppedClock final : public StepClock
{
public:
    int64_t nowMs() const override { return 0; }
    void arm(int, std::function<void()>) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentNotifier notifier(true);
    setUserNotifier(&notifier);

    size_t position = 0;
    const uint8_t shape = size > 0 ? data[position++] : 0;
    constexpr int Chassis[] = {16, 32, 36, 72};
    DeviceState device;
    device.chassisSize = Chassis[shape & 0x03];
    device.g_iMatrix_M = device.chassisSize;
    device.g_iMatrix_N = 16;
    device.enhancedDevice = shape & 0x04;
    device.entryHasInputByte = shape & 0x08;
    device.setDeviceAnswered(true);
    DiscardingSender sender;
    BoardStates boards(device, sender);
    boards.resize(device.g_iMatrix_M, device.g_iMatrix_N);
    RoutingModel routing;
    routing.build(device.g_iMatrix_M, device.g_iMatrix_N);
    StoppedClock clock;
    WallModel wall(device, boards, routing, sender);
    wall.setStepClock(&clock);
    wall.setPageOnDisplay(true);

    while (position < size) {
        const uint8_t chunk = data[position++];
        const size_t wanted = position < size ? data[position++] : 0;
        const size_t length = wanted < size - position ? wanted : size - position;
        const QByteArrayView bytes(reinterpret_cast<const char *>(data + position),
                                   qsizetype(length));
        position += length;
        if (chunk == 0xFF)
            wall.layoutWhole(bytes);
        else
            wall.layoutChunk(chunk & 0x7F, bytes);
        if (!wall.applyLayout())
            continue;
        // Whatever was read back must be a wall the operations can work on.
        const WallLayout &layout = wall.layout();
        for (int index = 0; index < layout.screenCount; ++index) {
            wall.selectPanel(index);
            wall.toggleExclude();
        }
        wall.selectRect(QPoint(layout.wallRect.left + 5, layout.wallRect.top + 5),
                        QPoint(layout.wallRect.right - 5, layout.wallRect.bottom - 5));
        wall.stitchSelection();
        wall.switchInput(0, 1);
        wall.uploadLayout();
    }
    setUserNotifier(nullptr);
    return 0;
}

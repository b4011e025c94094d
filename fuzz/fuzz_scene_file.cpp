// Reads a scene slot from the input as the scene file and, when it is accepted, puts it in place
// of the wall and works on it. The first byte picks the slot and the matrix; the rest is the file.
#include "base/user_notifier.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "fuzz_doubles.h"
#include "link/request_sender.h"
#include "routing/routing_model.h"
#include "wall/scene_file.h"
#include "wall/wall_model.h"
#include "wall/wall_sequencer.h"

#include <QByteArrayView>
#include <QPoint>
#include <cstddef>
#include <cstdint>

namespace {

// Time stands still and armed callbacks are dropped, so a step the wall defers through this clock
// never runs, and the result depends on the input bytes alone.
class StoppedClock final : public StepClock
{
public:
    int64_t nowMs() const override { return 0; }
    void arm(int, std::function<void()>) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so the registered pointer stays valid between calls; true makes each question get a
    // yes, which lets confirmed actions go ahead.
    static SilentNotifier notifier(true);
    setUserNotifier(&notifier);
    if (size == 0)
        return 0;
    // The modulo keeps any byte within the slot range, while bit 7 of the same byte picks the
    // matrix: 0x80 and above give 8 outputs, 0x7F and below give 16.
    const int slot = data[0] % SceneFile::SlotCount;
    const int outputs = (data[0] & 0x80) ? 8 : 16;
    const QByteArrayView file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // Device, boards and routing below get this same size, so an accepted scene meets a matrix of
    // the dimensions it was read for.
    const auto loaded = SceneFile::readSlot(file, slot, {outputs, 16});
    if (loaded) {
        DeviceState device;
        device.g_iMatrix_M = outputs;
        device.setDeviceAnswered(true);
        DiscardingSender sender;
        BoardStates boards(device, sender);
        boards.resize(outputs, 16);
        RoutingModel routing;
        routing.build(outputs, 16);
        // Declared before the wall, so it is destroyed after the wall that is handed its address.
        StoppedClock clock;
        WallModel wall(device, boards, routing, sender);
        wall.setStepClock(&clock);
        wall.replaceScreens(SceneFile::layoutOf(loaded->header), loaded->screens);
        const WallLayout &layout = wall.layout();
        for (int index = 0; index < layout.screenCount; ++index) {
            wall.selectPanel(index);
            wall.toggleExclude();
            wall.applyBezel(WallModel::BezelMode::Millimetres, {1220, 1210, 690, 680});
        }
        wall.hitTest(QPoint(layout.wallRect.right - 1, layout.wallRect.bottom - 1));
        wall.stitchSelection();
        // Both corners lie 5 units inside the wall, so edges at 0 and 100 give a drag from 5 to
        // 95.
        wall.selectRect(QPoint(layout.wallRect.left + 5, layout.wallRect.top + 5),
                        QPoint(layout.wallRect.right - 5, layout.wallRect.bottom - 5));
        wall.stitchSelection();
        wall.switchInput(0, 1);
        wall.uploadLayout();
        wall.dissolveAll();
    }
    setUserNotifier(nullptr);
    return 0;
}

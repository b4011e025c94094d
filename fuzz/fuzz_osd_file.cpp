// Fuzz target for the OSD config file import: any file applied to a selected output must not
// crash, and every command it makes the page send must stay within what the device accepts.
#include "base/settings.h"
#include "base/user_notifier.h"
#include "device/board_states.h"
#include "device/device_state.h"
#include "fuzz_doubles.h"
#include "link/control_frame.h"
#include "link/request_sender.h"
#include "osd/osd_model.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Checks each frame as the device would before taking it.
class CheckingSender final : public RequestSender
{
public:
    bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *, int, int) override
    {
        if (!ControlFrame::isValid(bytes))
            std::abort();
        const QByteArrayView payload = ControlFrame::payload(bytes);
        const auto at = [&payload](int i) { return uint8_t(payload.at(i)); };
        switch (ControlFrame::command(bytes)) {
        case 0x80:
        case 0x87:
            if (at(2) > 1)
                std::abort();
            break;
        case 0x81: {
            const int x = at(2) << 8 | at(3);
            const int y = at(4) << 8 | at(5);
            const bool absolute = at(1) & 0x10;
            if ((absolute && (x > 1920 || y > 1080)) ||
                (!absolute && ((at(1) & 3) > 2 || ((at(1) >> 2) & 3) > 2)))
                std::abort();
            break;
        }
        case 0x82:
            if (at(2) > 2 || (at(3) >> 5) > 7)
                std::abort();
            break;
        case 0x89:
            if (at(2) > 120 || at(3) > 66)
                std::abort();
            break;
        case 0x84:
            if (payload.size() > 9 + 246 || (at(1) & 3) > 2)
                std::abort();
            break;
        default:
            break;
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentNotifier silent;
    setUserNotifier(&silent);
    CheckingSender sender;
    DeviceState device;
    BoardStates boards(device, sender);
    boards.resize(16, 16);
    device.setDeviceAnswered(true);
    OsdModel model(device, boards, sender);
    Settings stored;
    model.loadStored(stored);
    model.selectPort(1);
    model.importConfigData(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (model.text().size() > 23 * 260 || model.settings().id > 9999)
        std::abort();
    return 0;
}

// Feeds the input as the module configuration text of answer 0x9A through its parser into a
// session that asked for it ("Find via UART"), then saves the result as the AT line would go to
// the matrix. The line must stay one printable ASCII line ended by CR.
#include "base/user_notifier.h"
#include "device/device_state.h"
#include "fuzz_doubles.h"
#include "link/control_frame.h"
#include "link/module_config.h"
#include "link/request_sender.h"
#include "netmodule/module_session.h"
#include "netmodule/search_sender.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace {

class CheckingSender final : public RequestSender, public SearchSender
{
public:
    bool sendThreadSafe(const QByteArray &frame, const ReplyExpectation *, int, int) override
    {
        if (frame.size() < ControlFrame::Overhead || !ControlFrame::isValid(frame))
            std::abort();
        if (ControlFrame::command(frame) == 0x9B) {
            const QByteArrayView line = ControlFrame::payload(frame);
            if (!line.startsWith("AT+WANN=") || !line.endsWith("\r"))
                std::abort();
            for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                if (uint8_t(line[i]) < 0x20 || uint8_t(line[i]) > 0x7E)
                    std::abort();
            }
        }
        return true;
    }
    bool sendSearch(const QByteArray &, const ReplyExpectation &) override { return true; }
    void clearSearchQueue() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentNotifier notifier;
    setUserNotifier(&notifier);
    CheckingSender sender;
    DeviceState device;
    device.setDeviceAnswered(true);
    ModuleSession session(sender, sender, device);
    session.findViaUart();

    const ModuleConfigRecord record = ModuleConfigText::parse(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (record.portCount != 1)
        std::abort();
    session.moduleReport(record);
    if (session.loaded() != record.valid)
        std::abort();
    if (session.loaded()) {
        ModuleFields::BasicFields fields =
            ModuleFields::basicFieldsFrom(session.record().baseBlock);
        session.saveBasic(fields);
        session.connectionSettings();
    }
    setUserNotifier(nullptr);
    return 0;
}

// Feeds datagrams from the input to the network module session as the search link would: a
// series of records {length low byte, length high byte, bytes}, the last one possibly cut short.
// The session has listed one module (MAC 00 11 22 33 44 55) and asked for its configuration,
// so configuration answers reach the record too.
#include "base/user_notifier.h"
#include "device/device_state.h"
#include "fuzz_doubles.h"
#include "link/request_sender.h"
#include "netmodule/module_session.h"
#include "netmodule/search_sender.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace {

class DiscardingSearchSender final : public RequestSender, public SearchSender
{
public:
    bool sendThreadSafe(const QByteArray &, const ReplyExpectation *, int, int) override
    {
        return true;
    }
    bool sendSearch(const QByteArray &, const ReplyExpectation &) override { return true; }
    void clearSearchQueue() override {}
};

QByteArray knownModule()
{
    QByteArray answer(36, '\0');
    answer[0] = char(0xFF);
    answer[1] = char(0x24);
    answer.replace(5, 4, QByteArray::fromHex("7f000001"));
    answer.replace(9, 6, QByteArray::fromHex("001122334455"));
    answer.replace(19, 4, "SEED");
    unsigned sum = 0;
    for (int i = 0; i < 35; ++i)
        sum += uint8_t(answer[i]);
    answer[35] = char((256 - (sum & 0xFF)) & 0xFF);
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentNotifier notifier;
    setUserNotifier(&notifier);
    DiscardingSearchSender sender;
    DeviceState device;
    ModuleSession session(sender, sender, device);
    session.setDefaults({QStringLiteral("quvel"), QStringLiteral("quvel")});
    session.search();
    session.onSearchDatagram(knownModule());
    session.readConfig(0);

    size_t position = 0;
    while (position < size) {
        size_t wanted = data[position++];
        if (position < size)
            wanted |= size_t(data[position++]) << 8;
        const size_t length = wanted < size - position ? wanted : size - position;
        session.onSearchDatagram(
            QByteArray(reinterpret_cast<const char *>(data + position), qsizetype(length)));
        position += length;
        if (session.portCount() < 0 || session.portCount() > 3)
            std::abort();
        // What the page would do with whatever was loaded.
        const ModuleFields::PortDisplay port = session.displayPort(session.checkedPort());
        ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(session.record().baseBlock);
        if (session.loaded())
            session.saveBasic(basic);
        QString user, password;
        if (session.loaded())
            session.savePort(port.fields, user, password);
        session.connectionSettings();
    }
    setUserNotifier(nullptr);
    return 0;
}

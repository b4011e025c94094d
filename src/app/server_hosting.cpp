// qelvo-pc-tool --serve: the control server on the desktop program's own session, so that the
// desk and the panels share one link and a change made on the desk reaches the panels.
#include "app/application.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "server/server_host.h"

#include <cstdio>

void Application::hostServer(const ServerOptions &options)
{
    auto host = std::make_unique<ServerHost>(m_session, m_routing, options);
    ControlService::Hooks hooks;
    hooks.wall = m_wall.get();
    // Names are saved as the desk's "Modify" saves them; a second instance's settings are
    // already kept away from config.ini.
    hooks.saveNames = [this](QString *error) {
        m_names->collectNames();
        if (m_settings.save())
            return true;
        *error = uiText("Info_ConfigFile_SaveFail");
        return false;
    };
    host->service().setHooks(hooks);
    // The signal settings model owns the board states' news in this program.
    connect(&m_signal, &SignalSettingsModel::boardUpdated, &host->service(),
            &ControlService::noteBoardChange);
    connect(host.get(), &ServerHost::note, this, [](const QString &text) {
        std::fprintf(stderr, "qelvo-pc-tool: %s\n", qPrintable(text));
    });
    if (!host->start(&m_serverFailure)) {
        std::fprintf(stderr, "qelvo-pc-tool: %s\n", qPrintable(m_serverFailure));
        return;
    }
    for (const QString &line : host->listeningText())
        std::fprintf(stderr, "qelvo-pc-tool: serving %s\n", qPrintable(line));
    std::fflush(stderr);
    m_server = std::move(host);
}

namespace {

// The desk's crosspoint clicks when they honour the panels' locks.
class LockHonouringSwitch final : public CrosspointSwitch
{
public:
    LockHonouringSwitch(ControlService &service, CrosspointSwitch &next)
        : m_service(service), m_next(next)
    {
    }
    void switchCrosspoint(int output, int input) override
    {
        const QString holder = m_service.lockHolder(output);
        if (!holder.isEmpty()) {
            userNotifier().notify(Severity::Warning, uiText("String_AppName"),
                                  ControlService::lockedText(output, holder));
            return;
        }
        m_next.switchCrosspoint(output, input);
    }

private:
    ControlService &m_service;
    CrosspointSwitch &m_next;
};

} // namespace

CrosspointSwitch *Application::deskCrosspointSwitch()
{
    if (!m_honourLocks || !m_server)
        return m_wall.get();
    if (!m_lockHonouringSwitch)
        m_lockHonouringSwitch = std::make_unique<LockHonouringSwitch>(m_server->service(), *m_wall);
    return m_lockHonouringSwitch.get();
}

// qelvo-pc-tool --serve: the control server on the desktop program's own session, so that the
// desk and the panels share one link and a change made on the desk reaches the panels.
#include "app/application.h"
#include "base/platform.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "server/access_token.h"
#include "server/server_host.h"

#include <cstdio>

void Application::hostServer(const ServerOptions &options)
{
    const QString dataFolder = m_settings.paths().dataFolder;
    const AccessToken::Loaded token = AccessToken::loadOrCreate(dataFolder, false);
    if (!token.ok()) {
        m_serverFailure = token.error;
        std::fprintf(stderr, "qelvo-pc-tool: %s\n", qPrintable(m_serverFailure));
        return;
    }
    if (token.created)
        std::fprintf(stderr, "qelvo-pc-tool: %s\n",
                     qPrintable(AccessToken::announcement(token, dataFolder,
                                                          Platform::standardErrorIsTerminal())));
    auto host = std::make_unique<ServerHost>(m_session, m_routing, options);
    host->setAccessToken(token.token);
    host->setDataFolder(dataFolder);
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

bool Application::deskMaySwitch(int output)
{
    if (!m_honourLocks || !m_server)
        return true;
    const QString holder = m_server->service().lockHolder(output);
    if (holder.isEmpty())
        return true;
    userNotifier().notify(Severity::Warning, uiText("String_AppName"),
                          ControlService::lockedText(output, holder));
    return false;
}

void Application::switchCrosspoint(int output, int input)
{
    if (deskMaySwitch(output))
        m_wall->switchInput(output, input);
}

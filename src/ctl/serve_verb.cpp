// qelvo-ctl serve: the control server on a session of its own that stays connected, reconnecting
// after a lost link, until SIGTERM.
#include "base/instance_lock.h"
#include "base/platform.h"
#include "base/settings.h"
#include "base/termination_signals.h"
#include "base/text_tables.h"
#include "ctl/ctl_notifier.h"
#include "ctl/device_wall.h"
#include "ctl/verb_context.h"
#include "server/access_token.h"
#include "server/server_host.h"
#include "wall/wall_model.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int FirstRetryMs = 1000;
constexpr int LastRetryMs = 30000;
// A link that is open but brings no route table in this time has no device behind it.
constexpr int ReadDeadlineMs = 20000;

const QStringList ServerOptionNames = {QStringLiteral("router-port"), QStringLiteral("http"),
                                       QStringLiteral("listen"), QStringLiteral("router-allow")};

// The status line on standard error, kept at the bottom while notes scroll above it.
class StatusLine
{
public:
    StatusLine() : m_enabled(Platform::standardErrorIsTerminal()) {}

    void show(const QString &text)
    {
        m_text = text;
        paint();
    }
    void note(const QString &text)
    {
        if (m_enabled)
            std::fprintf(stderr, "\r\033[K");
        std::fprintf(stderr, "qelvo-ctl serve: %s\n", qPrintable(text));
        paint();
    }
    void clear()
    {
        if (m_enabled)
            std::fprintf(stderr, "\r\033[K");
    }

private:
    void paint()
    {
        if (m_enabled && !m_text.isEmpty())
            std::fprintf(stderr, "\r\033[K%s", qPrintable(m_text));
        std::fflush(stderr);
    }

    bool m_enabled;
    QString m_text;
};

// Keeps the session connected: connects at once, and after every loss or failed attempt again
// after a wait that doubles from FirstRetryMs to LastRetryMs.
class Reconnector : public QObject
{
public:
    Reconnector(CtlDevice &device, ControlService &service, StatusLine &status)
        : m_device(device), m_service(service), m_status(status)
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &Reconnector::attempt);
        m_readDeadline.setSingleShot(true);
        m_readDeadline.setInterval(ReadDeadlineMs);
        connect(&m_readDeadline, &QTimer::timeout, this, [this] {
            if (m_service.devicePresent())
                return;
            m_status.note(QStringLiteral("the device did not answer; closing the link"));
            // A connect on the open link closes it.
            if (m_device.session().link().activeTransportConnected())
                m_device.session().connect();
            scheduleRetry();
        });
        connect(&device.session().link(), &DeviceLink::linkStateChanged, this,
                [this](int, bool connected) {
                    if (!connected && !m_retry.isActive() &&
                        !m_device.session().link().activeTransportConnected())
                        scheduleRetry();
                });
        connect(&service, &ControlService::connectionChanged, this, [this](bool present) {
            if (present) {
                m_waitMs = FirstRetryMs;
                m_readDeadline.stop();
            }
        });
    }

    void attempt()
    {
        DeviceSession &session = m_device.session();
        if (session.link().activeTransportConnected())
            return;
        ConnectSettings settings;
        if (session.link().transportMode() == TransportMode::Uart) {
            const QString port = session.link().listSerialPorts().chosenName;
            if (port.isEmpty()) {
                scheduleRetry();
                return;
            }
            settings.port = port;
        }
        ConnectResult result = session.connect(settings);
        // A link that went down on its own may still count as started: the first call closed it.
        if (result.outcome == ConnectResult::Outcome::Disconnected)
            result = session.connect(settings);
        if (!result.connected()) {
            scheduleRetry();
            return;
        }
        m_readDeadline.start();
    }

private:
    void scheduleRetry()
    {
        m_readDeadline.stop();
        m_status.note(QStringLiteral("no device; trying again in %1 s").arg(m_waitMs / 1000));
        m_retry.start(m_waitMs);
        m_waitMs = qMin(m_waitMs * 2, LastRetryMs);
    }

    CtlDevice &m_device;
    ControlService &m_service;
    StatusLine &m_status;
    QTimer m_retry;
    QTimer m_readDeadline;
    int m_waitMs = FirstRetryMs;
};

int runServe(VerbContext &context)
{
    ServerOptions options;
    for (const QString &name : ServerOptionNames) {
        QString error;
        if (context.has(name) && !options.set(name, context.value(name), &error))
            return context.usageError(error);
    }

    Settings &settings = context.settings();
    // The desktop program's lock: while another program holds it, names change for the panels
    // but are not written, so that neither drops the other's.
    InstanceLock instanceLock(settings.paths());
    StatusLine status;
    const bool ownsSettings = instanceLock.acquire() != InstanceLock::Result::HeldByOther;
    if (!ownsSettings) {
        instanceLock.keepSettingsReadOnly(settings);
        status.note(InstanceLock::ctlRefusalMessage() +
                    QStringLiteral(" Port names changed by panels are not saved."));
    }

    ReadNeeds needs;
    needs.connect = false;
    CtlDevice *device = context.connect(needs);
    if (!device)
        return ExitDevice;
    // Messages of the core the server reports itself stay off standard error.
    device->setMessageFilter([](const QString &) { return true; });

    // The access token of the HTTP API: shown when it is made, and only on a terminal, so that
    // it never lands in a log that standard error is redirected to.
    const AccessToken::Loaded token = AccessToken::loadOrCreate(
        settings.paths().dataFolder, context.has(QStringLiteral("new-token")));
    if (!token.ok())
        return context.deviceError(token.error);
    if (token.created)
        status.note(AccessToken::announcement(token, settings.paths().dataFolder,
                                              Platform::standardErrorIsTerminal()));

    // The video wall as the desktop program knows it: read from the device whenever it is back,
    // so that a route into a stitched group is refused.
    DeviceWall deviceWall(*device);
    WallModel &wall = deviceWall.wall;
    QObject::connect(&wall, &WallModel::layoutReady, &wall, [&wall] { wall.applyLayout(); });

    ServerHost host(device->session(), device->routing(), options);
    host.setAccessToken(token.token);
    QString netError;
    host.setDataFolder(settings.paths().dataFolder,
                       context.netOption().isEmpty()
                           ? std::nullopt
                           : parseNetOption(context.netOption(), &netError));
    QObject::connect(&host.service(), &ControlService::connectionChanged, &wall,
                     [&wall](bool present) {
                         if (present)
                             wall.requestLayout();
                     });
    ControlService::Hooks hooks;
    hooks.wall = &wall;
    if (ownsSettings && !settings.readFailed()) {
        hooks.saveNames = [&settings](QString *error) {
            if (settings.save())
                return true;
            *error = uiText("Info_ConfigFile_SaveFail");
            return false;
        };
    }
    host.service().setHooks(hooks);
    QObject::connect(device, &CtlDevice::boardStateChanged, &host.service(),
                     &ControlService::noteBoardChange);
    QObject::connect(&host, &ServerHost::note, &host,
                     [&status](const QString &text) { status.note(text); });
    QObject::connect(&host, &ServerHost::statusChanged, &host,
                     [&] { status.show(host.statusText()); });

    QString error;
    if (!host.start(&error))
        return context.deviceError(error);
    for (const QString &line : host.listeningText())
        status.note(QStringLiteral("serving %1").arg(line));

    QEventLoop loop;
    if (!handleTerminationSignals([&loop] { loop.quit(); }, &error))
        return context.deviceError(error);
    Reconnector reconnector(*device, host.service(), status);
    reconnector.attempt();
    status.show(host.statusText());
    loop.exec();
    status.clear();
    if (hooks.saveNames && !hooks.saveNames(&error))
        status.note(error);
    return ExitDone;
}

const VerbRegistration registration{
    {QStringLiteral("serve"),
     QString(),
     QStringLiteral("serve the matrix to router panels (Companion, show control) until SIGTERM"),
     QStringLiteral(
         "Speaks the router text protocol of video routers (Videohub 2.x) on port %1, the "
         "port Companion's Videohub connection uses. The link stays open and is opened again "
         "after a loss, after 1 s, then up to 30 s. Panels beyond this PC may only read unless "
         "--router-allow names their network. The JSON API and its WebSocket events are "
         "served over HTTP on port %2; beyond this PC every request carries the access token "
         "(\"Authorization: Bearer TOKEN\", or ?token=TOKEN on the WebSocket), made at the "
         "first start and kept in the data folder. A status line is kept on standard error "
         "when it is a terminal.")
         .arg(ServerOptions::DefaultRouterPort)
         .arg(ServerOptions::DefaultHttpPort),
     0,
     0,
     {{QStringLiteral("router-port"), QStringLiteral("P"),
       QStringLiteral("the router protocol's port (default 9990; 0 picks a free one)")},
      {QStringLiteral("http"), QStringLiteral("P"),
       QStringLiteral("the HTTP API's port (default 8080)")},
      {QStringLiteral("listen"), QStringLiteral("ADDR"),
       QStringLiteral("the address to listen on (default 127.0.0.1, the loopback only)")},
      {QStringLiteral("router-allow"), QStringLiteral("ADDR/BITS"),
       QStringLiteral("networks beyond this PC that may change routes, names and locks, "
                      "comma-separated (192.168.1.0/24)")},
      {QStringLiteral("new-token"), QString(),
       QStringLiteral("replace the HTTP API's access token with a new one and show it")}},
     runServe},
};

} // namespace

#include "app/application.h"

#include "app/startup_notifier.h"
#include "base/account_digests.h"
#include "base/click_guard.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "extender/ui/extender_panel.h"
#include "shell/device_page.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace {

// At close the event loop is about to end, so a posted box would never show: a failure to save
// is shown at once and printed as well.
class ClosingNotifier final : public UserNotifier
{
public:
    explicit ClosingNotifier(QWidget *window) : m_window(window) {}
    void notify(Severity severity, const QString &caption, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        const QMessageBox::Icon icon = severity == Severity::Error     ? QMessageBox::Critical
                                       : severity == Severity::Warning ? QMessageBox::Warning
                                                                       : QMessageBox::Information;
        QMessageBox box(icon, caption, text, QMessageBox::Ok, m_window);
        box.exec();
    }
    bool ask(const QString &, const QString &) override { return false; }

private:
    QWidget *m_window;
};

} // namespace

Application::Application()
    : m_startupNotifier(std::make_unique<StartupNotifier>()), m_settings(settings())
{
    setUserNotifier(m_startupNotifier.get());
    // Persisted state first: default digests, config.ini twice, then the language file.
    accountStore().installDefaults();
    m_settings.loadAtStartup();
    m_languages = std::make_unique<LanguageFiles>(m_settings, TextTables::instance());
    m_languages->chooseAtStartup(LanguageFiles::DefaultFile::Later);
    QApplication::setApplicationName(uiText("String_AppName"));
}

Application::~Application()
{
    setUserNotifier(nullptr);
    m_session.link().disconnectAll();
    m_window.reset();
}

void Application::start(const ApplicationOptions &options)
{
    m_session.configure(m_settings, options.commandLinePort);
    if (options.network)
        m_session.useCommandLineNetwork(*options.network);

    BoardStates &boards = m_session.boards();
    m_routing.setSignalSource([&boards](PortSide side, int port) {
        if (side == PortSide::Input)
            return port < boards.inputCount() && boards.input(port).signalPresent;
        return port < boards.outputCount() && boards.output(port).signalPresent;
    });
    m_names = std::make_unique<PortNameStore>(m_routing, m_settings);

    DispatchTargets targets;
    targets.routing = &m_routing;
    targets.shell = this;
    targets.extender = &m_extender;
    m_session.setTargets(targets);
    // A dropped connection leaves nothing lit that the device can no longer confirm, and a click
    // that was being debounced when it dropped does not block the next one.
    connect(&m_session.link(), &DeviceLink::connectionLost, this, [this] {
        m_routing.clearSignals();
        clickGuardInstance().release();
    });

    // The first connection attempt, exactly as a click on Connect, goes out before the window is
    // built: the probe needs only the link, while fonts, pages and the port listing take several
    // times as long. The answers wait in the event queue until the window is there, and what the
    // attempt has to say waits in the start-up notifier.
    m_session.start();
    if (m_session.link().connectOrToggle())
        m_session.flow().readAll();
    // A first start writes the built-in texts out as Language-English.ini, with its sync; the probe
    // did not need the file, the language selector does.
    m_languages->writePendingDefaultLanguage();

    m_window = std::make_unique<MainWindow>(m_session.device(), m_routing, *m_names);
    m_notifier = std::make_unique<MainWindow::Notifier>(*m_window);
    setUserNotifier(m_notifier.get());
    m_window->setRequestSender(&m_session.link());
    m_window->setLanguageFiles(m_languages.get());
    m_window->setMainPageReady([this](DevicePage *page) { wireMainPage(page); });
    connect(m_window.get(), &MainWindow::closing, this, &Application::saveOnClose);

    MainWindow *window = m_window.get();
    connect(
        &m_session.link(), &DeviceLink::linkStateChanged, window,
        [window](int, bool connected) { window->post(UM_LINK_STATE, {}, {}, connected ? 1 : 0); });

    window->create();
    window->hide();
    window->show();
    m_startupNotifier->replayTo(*m_notifier);
}

void Application::wireMainPage(DevicePage *page)
{
    // The extender model outlives page rebuilds; each new main page gets fresh controls for it.
    DeviceLink &link = m_session.link();
    auto *panel = new ExtenderPanel(m_extender, link, &m_session.flow(), &link);
    connect(panel, &ExtenderPanel::routingDisplayClearRequested, &m_routing,
            &RoutingModel::clearSignals);
    connect(panel, &ExtenderPanel::transportSwitching, &m_routing, &RoutingModel::cancel);
    page->setExtenderPanel(panel);
}

void Application::saveOnClose()
{
    // The port names come in through the before-save hook.
    ClosingNotifier closing(m_window.get());
    setUserNotifier(&closing);
    m_settings.save();
    setUserNotifier(m_notifier.get());
}

void Application::setOsdTabVisible(bool visible)
{
    m_window->setOsdTabVisible(visible);
}

void Application::retitleTabs()
{
    m_window->retitleTabs();
}

void Application::rebuildForMatrixSize(int outputs, int inputs)
{
    m_settings.g_iMatrix_M = outputs;
    m_settings.g_iMatrix_N = inputs;
    m_settings.rebuildPortNameKeys();
    m_window->rebuildLayout();
}

void Application::relayoutMainWindow()
{
    m_window->relayoutMainWindow();
}

#include "app/application.h"

#include "advswitch/ui/advanced_switch_page.h"
#include "app/startup_notifier.h"
#include "base/account_digests.h"
#include "base/click_guard.h"
#include "base/instance_lock.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "debug/ui/debug_window.h"
#include "extender/ui/extender_panel.h"
#include "extender/ui/upgrade_prompt.h"
#include "netmodule/module_defaults.h"
#include "netmodule/ui/network_page.h"
#include "netmodule/ui/uart_page.h"
#include "osd/ui/osd_page.h"
#include "routing/preset_store.h"
#include "routing/ui/port_button_side_panel.h"
#include "routing/ui/presets_page.h"
#include "routing/ui/routing_page.h"
#include "server/server_host.h"
#include "shell/connection_bar.h"
#include "shell/device_page.h"
#include "signal/ui/fine_tune_page.h"
#include "signal/ui/signal_settings_page.h"
#include "wall/ui/video_wall_page.h"
#include "widgets/first_paint_mark.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace {

// At close the event loop is about to end, so a posted box would never show: a failure to save
// is shown at once and printed as well. After SIGTERM or SIGINT nobody may be there to click a
// box (a shutdown, systemctl stop), which would hold the program until it is killed: it is
// printed only.
class ClosingNotifier final : public UserNotifier
{
public:
    ClosingNotifier(QWidget *window, bool endingBySignal)
        : m_window(window), m_endingBySignal(endingBySignal)
    {
    }
    void notify(Severity severity, const QString &caption, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        if (m_endingBySignal)
            return;
        const QMessageBox::Icon icon = severity == Severity::Error     ? QMessageBox::Critical
                                       : severity == Severity::Warning ? QMessageBox::Warning
                                                                       : QMessageBox::Information;
        QMessageBox box(icon, caption, text, QMessageBox::Ok, m_window);
        box.exec();
    }
    bool ask(const QString &, const QString &) override { return false; }

private:
    QWidget *m_window;
    bool m_endingBySignal;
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
    // A second program on the same data folder would drop the first one's names at exit.
    m_instanceLock = std::make_unique<InstanceLock>(m_settings.paths());
    if (m_instanceLock->acquire() == InstanceLock::Result::HeldByOther) {
        m_instanceLock->keepSettingsReadOnly(m_settings);
        userNotifier().notify(Severity::Warning, uiText("String_AppName"),
                              InstanceLock::readOnlyMessage());
    }
}

Application::~Application()
{
    setUserNotifier(nullptr);
    // A running loop would otherwise open the link again as it goes down.
    if (m_switchLoop)
        m_switchLoop->stopAndWait();
    m_session.link().disconnectAll();
    m_window.reset();
}

void Application::start(const ApplicationOptions &options)
{
    m_session.configure(m_settings, options.commandLinePort);
    wireNetworkModule(options);

    BoardStates &boards = m_session.boards();
    m_routing.setBoards(&boards);
    m_names = std::make_unique<PortNameStore>(m_routing, m_settings);
    m_wall = std::make_unique<WallModel>(m_session.device(), boards, m_routing, m_session.link());
    // The signal pages refuse changes to ports of a stitched wall and tell the wall of the
    // output types and formats it follows.
    m_signal.setWallPorts(m_wall.get());
    m_fineTune.setWallPorts(m_wall.get());
    connect(&m_routing, &RoutingModel::wallRouteReported, m_wall.get(), &WallModel::routeReported);
    // Until the debug window exists its send box is this text, cut as the box cuts its own.
    connect(m_wall.get(), &WallModel::debugLine, this, [this](const QString &line) {
        if (m_wallDebugLines.size() + line.size() > TrafficLogModel::DefaultLimit)
            m_wallDebugLines.clear();
        m_wallDebugLines += line;
    });
    m_scenes = std::make_unique<WallScenes>(*m_wall, m_settings);

    // Traffic lines come from the link threads; the log lives here, on the UI thread.
    connect(&m_session.link(), &DeviceLink::trafficLogged, &m_trafficLog,
            [this](const QString &line) { m_trafficLog.append(line); });
    // The switching loop sends from its own thread through the link's thread-safe send routine;
    // while it runs the window keeps its page.
    m_switchLoop = std::make_unique<SwitchLoop>(m_session.link(), &m_session.link());
    connect(m_switchLoop.get(), &SwitchLoop::messageRaised, this, &Application::showMessage);
    connect(&m_edidTransfer, &EdidTransfer::messageRaised, this, &Application::showMessage);
    connect(&m_upgrade, &UpgradeHandover::messageRaised, this, &Application::showMessage);
    m_lcm = std::make_unique<LcmDisplay>(m_session.link());
    // The device clock is not set while the loop sends; the colour reports go to the debug log.
    m_osd.setSwitchingLoop(m_switchLoop.get());
    connect(&m_osd, &OsdModel::logAppended, this,
            [this](const QString &text) { m_trafficLog.append(text); });

    DispatchTargets targets;
    targets.routing = &m_routing;
    targets.shell = this;
    targets.extender = &m_extender;
    targets.wall = m_wall.get();
    targets.scenes = m_scenes.get();
    targets.edid = &m_edidTransfer;
    targets.upgrade = &m_upgrade;
    targets.network = &m_modules;
    targets.advancedSwitch = m_lcm.get();
    targets.osd = &m_osd;
    targets.signal = &m_signal;
    targets.fineTune = &m_fineTune;
    m_session.setTargets(targets);
    // A dropped connection leaves nothing lit that the device can no longer confirm, and a click
    // that was being debounced when it dropped does not block the next one.
    connect(&m_session.link(), &DeviceLink::connectionLost, this, [this] {
        m_routing.clearSignals();
        clickGuardInstance().release();
    });
    // A connect or a release starts the displays afresh; the wall clears the routing page's
    // signals too.
    connect(&m_session, &DeviceSession::connectionReset, m_wall.get(), &WallModel::resetForLink);
    // What the link, the connect flow and the dispatch find on their own is shown here, on the
    // UI thread, by whichever notifier is current (the start-up one until the window is there).
    connect(&m_session, &DeviceSession::messageRaised, this, &Application::showMessage);
    // The models tell what their rules refuse, on this thread, in the order they find it.
    connect(m_wall.get(), &WallModel::messageRaised, this, &Application::showMessage);
    connect(&m_signal, &SignalSettingsModel::messageRaised, this, &Application::showMessage);
    connect(&m_fineTune, &FineTuneModel::messageRaised, this, &Application::showMessage);
    connect(&m_osd, &OsdModel::messageRaised, this, &Application::showMessage);
    connect(&m_modules, &ModuleSession::messageRaised, this, &Application::showMessage);

    // The first connection attempt, exactly as a click on Connect, goes out before the window is
    // built: the probe needs only the link, while fonts, pages and the port listing take several
    // times as long. The answers wait in the event queue until the window is there, and what the
    // attempt has to say waits in the start-up notifier.
    m_session.start();
    if (options.serve) {
        m_honourLocks = options.serveHonourLocks;
        hostServer(*options.serve);
    }
    if (!automaticConnectWaits(options))
        showConnectResult(m_session.connect());
    // A first start writes the built-in texts out as Language-English.ini, with its sync; the probe
    // did not need the file, the language selector does.
    m_languages->writePendingDefaultLanguage();

    m_window = std::make_unique<MainWindow>(m_session.device(), m_routing, *m_names);
    m_notifier = std::make_unique<MainWindow::Notifier>(*m_window);
    setUserNotifier(m_notifier.get());
    // The window answers the models' questions.
    m_wall->setQuestions(m_notifier.get());
    m_osd.setQuestions(m_notifier.get());
    m_window->setRequestSender(&m_session.link());
    m_window->setLanguageFiles(m_languages.get());
    m_window->setMainPageReady([this](DevicePage *page) { wireMainPage(page); });
    m_window->setPageFactory(PageId::VideoWall, [this](QWidget *parent) {
        return new VideoWallPage(*m_wall, *m_scenes, &m_session.link(), parent);
    });
    connect(m_window.get(), &MainWindow::debugWindowCreated, this, &Application::wireDebugWindow);
    connect(m_window.get(), &MainWindow::rebuilt, this, [this] {
        if (DebugWindow *debug = m_window->debugWindow())
            debug->setPortCounts(m_session.device().g_iMatrix_M, m_session.device().g_iMatrix_N);
    });
    m_window->setPageFactory(
        PageId::Network, [this](QWidget *parent) { return new NetworkPage(m_modules, parent); });
    m_window->setPageFactory(PageId::Uart, [this](QWidget *parent) {
        auto *page = new UartPage(m_session, m_flowControl, &m_settings, parent);
        connect(page, &UartPage::messageRaised, this, &Application::showMessage);
        return page;
    });
    // The OSD model outlives the page, which is recreated with every layout rebuild.
    m_osd.loadStored(m_settings);
    m_window->setPageFactory(PageId::Osd,
                             [this](QWidget *parent) { return new OsdPage(m_osd, parent); });
    // The signal page's upgrade button starts the extender upgrade hand-over; its three OSD
    // buttons are the OSD page's own commands.
    connect(&m_signal, &SignalSettingsModel::upgradeRequested, this, &Application::runUpgrade);
    connect(&m_signal, &SignalSettingsModel::osdCommandRequested, this,
            &Application::runOsdCommand);
    m_window->setPageFactory(PageId::SignalSettings, [this](QWidget *parent) {
        return new SignalSettingsPage(m_signal, parent);
    });
    m_window->setPageFactory(
        PageId::FineTune, [this](QWidget *parent) { return new FineTunePage(m_fineTune, parent); });
    m_presets = std::make_unique<PresetStore>(PresetStore::pathIn(m_settings.paths().dataFolder));
    m_window->setPageFactory(PageId::Presets, [this](QWidget *parent) {
        return new PresetsPage(*m_presets, m_session, m_routing, m_wall.get(), parent);
    });
    connect(m_window.get(), &MainWindow::presetHotKey, this, &Application::recallPresetAt);
    connect(m_window.get(), &MainWindow::closing, this, &Application::saveOnClose);

    m_window->setSwitchingLoopSending([this] { return m_switchLoop->isRunning(); });
    m_window->setPageFactory(PageId::AdvancedSwitch, [this](QWidget *parent) {
        auto *page =
            new AdvancedSwitchPage(m_routing, m_session.device(), *m_switchLoop, *m_lcm, parent);
        connect(page, &AdvancedSwitchPage::messageRaised, this, &Application::showMessage);
        return page;
    });

    MainWindow *window = m_window.get();
    connect(
        &m_session.link(), &DeviceLink::linkStateChanged, window,
        [window](int, bool connected) { window->post(UM_LINK_STATE, {}, {}, connected ? 1 : 0); });

    window->create();
    window->hide();
    FirstPaintMark::install(*window);
    window->show();
    m_startupNotifier->replayTo(*m_notifier);
    if (automaticConnectWaits(options)) {
        // The connect waits until the first module found has been read.
        connect(&m_modules, &ModuleSession::automaticConnectReady, window,
                [window] { window->mainPage()->command(DevicePage::CommandConnect, 0); });
        m_modules.startAutomaticConnect();
    }
}

void Application::runUpgrade()
{
    UpgradePrompt::run(m_window.get(), uiText("String_SettingSignal"), m_upgrade);
}

void Application::runOsdCommand(SignalSettingsModel::OsdCommand command)
{
    using Signal = SignalSettingsModel::OsdCommand;
    const int id = command == Signal::AllInputsOn    ? OsdCommand::AllInputsOn
                   : command == Signal::AllOutputsOn ? OsdCommand::AllOutputsOn
                                                     : OsdCommand::AllOutputsReset;
    // Built now when it has not been shown yet: its commands act through its own controls.
    if (auto *osd = dynamic_cast<PageCommands *>(m_window->page(PageId::Osd)))
        osd->command(id, 0);
}

void Application::showMessage(Severity severity, const QString &caption, const QString &text)
{
    userNotifier().notify(severity, caption, text);
}

void Application::showConnectResult(const ConnectResult &result)
{
    if (!result.message.isEmpty())
        userNotifier().notify(result.severity, uiText("String_AppName"), result.message);
}

bool Application::automaticConnectWaits(const ApplicationOptions &options)
{
    return options.searchNetwork && !options.network;
}

void Application::wireNetworkModule(const ApplicationOptions &options)
{
    DeviceLink &link = m_session.link();
    m_modules.setDefaults(
        ModuleDefaults::read(m_settings.paths().programFileForReading(ModuleDefaults::FileName)));
    m_modules.setLink(&link);
    connect(&link, &DeviceLink::searchDatagramReceived, &m_modules,
            &ModuleSession::onSearchDatagram);
    // A --net connection wins over the module the network page found.
    if (options.network) {
        m_session.useCommandLineNetwork(*options.network);
    } else {
        link.setNetworkSettingsProvider([this] { return m_modules.connectionSettings(); });
        if (options.searchNetwork)
            link.setTransportMode(TransportMode::Net);
    }
}

void Application::wireMainPage(DevicePage *page)
{
    // The link and the extender model outlive page rebuilds; each new main page gets fresh
    // controls for them.
    DeviceLink &link = m_session.link();
    auto *bar = new ConnectionBar(m_session, m_extender);
    connect(bar, &ConnectionBar::transportSwitching, &m_routing, &RoutingModel::cancel);
    page->setConnectionBar(bar);
    // A crosspoint click goes to the wall model, which knows the stitched groups, once the
    // panels' locks allow it.
    page->routingPage()->setCrosspointSwitch(this);
    connect(page->routingPage()->controlPanel(), &ControlPanel::messageRaised, this,
            &Application::showMessage);
    auto *panel = new ExtenderPanel(m_extender, link, &m_session.flow());
    connect(panel, &ExtenderPanel::messageRaised, this, &Application::showMessage);
    panel->setEdidTransfer(&m_edidTransfer);
    panel->setLinkUp(link.activeTransportConnected());
    connect(&link, &DeviceLink::linkStateChanged, panel,
            [panel](int, bool connected) { panel->setLinkUp(connected); });
    page->setExtenderPanel(panel);
}

void Application::wireDebugWindow(DebugWindow *debug)
{
    // The window is built when first opened; the traffic and the wall's lines kept until then
    // show whole in it.
    debug->setTrafficLog(&m_trafficLog);
    debug->setRequestSender(&m_session.link());
    connect(debug, &DebugWindow::messageRaised, this, &Application::showMessage);
    debug->setPortCounts(m_session.device().g_iMatrix_M, m_session.device().g_iMatrix_N);
    debug->appendToSendEdit(m_wallDebugLines);
    m_wallDebugLines.clear();
    disconnect(m_wall.get(), &WallModel::debugLine, this, nullptr);
    connect(m_wall.get(), &WallModel::debugLine, debug, &DebugWindow::appendToSendEdit);
}

void Application::saveOnClose()
{
    // The port names come in through the before-save hook.
    ClosingNotifier closing(m_window.get(), m_endingBySignal);
    setUserNotifier(&closing);
    m_osd.store(m_settings);
    m_settings.save();
    setUserNotifier(m_notifier.get());
}

void Application::endOnSignal()
{
    m_endingBySignal = true;
    QApplication::closeAllWindows();
    QApplication::quit();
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
    m_names->changeMatrixSize(outputs, inputs);
    m_window->rebuildLayout();
}

void Application::relayoutMainWindow()
{
    m_window->relayoutMainWindow();
}

void Application::recallPresetAt(int place)
{
    if (auto *presets = qobject_cast<PresetsPage *>(m_window->page(PageId::Presets)))
        presets->recallAt(place);
}

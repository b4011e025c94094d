// The desktop program as a whole: it builds every object once, wires them, makes the first
// connection attempt and saves the settings when the window closes. Nothing below this floor
// constructs another floor's objects.
#pragma once

#include "advswitch/lcm_display.h"
#include "advswitch/switch_loop.h"
#include "base/language_files.h"
#include "debug/traffic_log_model.h"
#include "device/device_session.h"
#include "extender/edid_transfer.h"
#include "extender/extender_state.h"
#include "extender/ui/upgrade_prompt.h"
#include "extender/upgrade_handover.h"
#include "link/network_transport.h"
#include "netmodule/module_session.h"
#include "netmodule/search_sender.h"
#include "netmodule/uart_choices.h"
#include "osd/osd_model.h"
#include "routing/crosspoint_switch.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "server/server_options.h"
#include "shell/main_window.h"
#include "signal/fine_tune_model.h"
#include "signal/signal_settings_model.h"
#include "wall/wall_model.h"
#include "wall/wall_scenes.h"

#include <QObject>
#include <memory>
#include <optional>

class InstanceLock;
class ServerHost;
class PresetStore;
class Settings;
class StartupNotifier;

struct ApplicationOptions
{
    QString commandLinePort;                          // --port
    std::optional<NetworkConnectionSettings> network; // --net
    // "--net search": start on NET and connect to the first module the search finds.
    bool searchNetwork = false;
    // --serve: the control server on the program's own connection.
    std::optional<ServerOptions> serve;
    // --serve-honour-locks: the desk's clicks honour the panels' locks.
    bool serveHonourLocks = false;
};

class Application final : public QObject, public ShellTarget, public CrosspointSwitch
{
    Q_OBJECT
public:
    // Reads the settings and the language file first, so every page starts with its texts.
    Application();
    ~Application() override;

    // Builds the objects for these options, shows the window and starts the first connection.
    void start(const ApplicationOptions &options);
    MainWindow &window() { return *m_window; }
    WallModel &wall() { return *m_wall; }
    // The control server of --serve; null without it, or when it could not listen.
    ServerHost *server() { return m_server.get(); }
    // Why the control server could not start, empty when it did or was not asked for.
    QString serverFailure() const { return m_serverFailure; }
    // SIGTERM or SIGINT: the program ends as when its window is closed, but tells a failed save
    // on standard error only, with no box that would wait for a click.
    void endOnSignal();

    // The dispatch's shell owner: the window's work plus the settings the matrix size changes.
    void setOsdTabVisible(bool visible) override;
    void retitleTabs() override;
    void rebuildForMatrixSize(int outputs, int inputs) override;
    void relayoutMainWindow() override;

private:
    void wireMainPage(DevicePage *page);
    void wireDebugWindow(DebugWindow *debug);
    void wireNetworkModule(const ApplicationOptions &options);
    // With a network search asked for and no --net, the first connect waits for the first module
    // the search finds and read.
    static bool automaticConnectWaits(const ApplicationOptions &options);
    static void showConnectResult(const ConnectResult &result);
    // The signal page's upgrade button and its three OSD buttons, run by those pages' owners.
    void runUpgrade();
    void runOsdCommand(SignalSettingsModel::OsdCommand command);
    // What the session and the pages tell the user, shown by the current notifier on this thread.
    static void showMessage(Severity severity, const QString &caption, const QString &text);
    void saveOnClose();
    // Serves the matrix of this program's session to control panels (server_hosting.cpp).
    void hostServer(const ServerOptions &options);
    // False, after telling the user who holds it, when a panel's lock keeps the desk off the
    // output (only with --serve-honour-locks).
    bool deskMaySwitch(int output);
    // CrosspointSwitch: a desk click, through the panels' locks to the wall model.
    void switchCrosspoint(int output, int input) override;
    // Ctrl+1 to Ctrl+9: the presets page recalls the preset at that place.
    void recallPresetAt(int place);

    std::unique_ptr<StartupNotifier> m_startupNotifier;
    // Destroyed last, so the lock is held until the settings were saved at exit.
    std::unique_ptr<InstanceLock> m_instanceLock;
    Settings &m_settings;
    std::unique_ptr<LanguageFiles> m_languages;
    DeviceSession m_session;
    RoutingModel m_routing;
    std::unique_ptr<PortNameStore> m_names;
    ExtenderState m_extender;
    std::unique_ptr<WallModel> m_wall;
    std::unique_ptr<WallScenes> m_scenes;
    std::unique_ptr<PresetStore> m_presets;
    TrafficLogModel m_trafficLog;
    QString m_wallDebugLines; // the wall's debug lines while the debug window does not exist
    QtTimerDriver m_edidTimers{[this](int id) { m_edidTransfer.onTimer(id); }};
    EdidTransfer m_edidTransfer{m_extender, m_session.link(), m_edidTimers, &m_session.link()};
    DesktopUpgradeLauncher m_upgradeLauncher;
    QtTimerDriver m_upgradeTimers{[this](int id) { m_upgrade.onTimer(id); }};
    UpgradeHandover m_upgrade{m_session.link(), m_upgradeTimers, m_upgradeLauncher,
                              &m_session.link()};
    SignalSettingsModel m_signal{m_session.device(), m_session.boards(), m_session.link(),
                                 &m_session.link()};
    FineTuneModel m_fineTune{m_session.device(), m_session.boards(), m_session.link(), m_signal,
                             &m_session.link()};
    LinkSearchSender m_searchSender{m_session.link()};
    ModuleSession m_modules{m_searchSender, m_session.link(), m_session.device()};
    FlowControlFlags m_flowControl; // the UART page's check boxes, kept while the program runs
    OsdModel m_osd{m_session.device(), m_session.boards(), m_session.link()};
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindow::Notifier> m_notifier;
    // Outlive the advanced switch page's rebuilds and the window; the loop stops before the link
    // goes down.
    std::unique_ptr<SwitchLoop> m_switchLoop;
    std::unique_ptr<LcmDisplay> m_lcm;
    // Goes before the models it serves.
    std::unique_ptr<ServerHost> m_server;
    QString m_serverFailure;
    bool m_honourLocks = false;
    bool m_endingBySignal = false;
};

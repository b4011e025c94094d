// The desktop program as a whole: it builds every object once, wires them, makes the first
// connection attempt and saves the settings when the window closes. Nothing below this floor
// constructs another floor's objects.
#pragma once

#include "base/language_files.h"
#include "device/device_session.h"
#include "extender/extender_state.h"
#include "link/network_transport.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "shell/main_window.h"

#include <QObject>
#include <memory>
#include <optional>

class Settings;
class StartupNotifier;

struct ApplicationOptions
{
    QString commandLinePort;                          // --port
    std::optional<NetworkConnectionSettings> network; // --net
};

class Application final : public QObject, public ShellTarget
{
    Q_OBJECT
public:
    // Reads the settings and the language file first, so every page starts with its texts.
    Application();
    ~Application() override;

    // Builds the objects for these options, shows the window and starts the first connection.
    void start(const ApplicationOptions &options);
    MainWindow &window() { return *m_window; }

    // The dispatch's shell owner: the window's work plus the settings the matrix size changes.
    void setOsdTabVisible(bool visible) override;
    void retitleTabs() override;
    void rebuildForMatrixSize(int outputs, int inputs) override;
    void relayoutMainWindow() override;

private:
    void wireMainPage(DevicePage *page);
    void saveOnClose();

    std::unique_ptr<StartupNotifier> m_startupNotifier;
    Settings &m_settings;
    std::unique_ptr<LanguageFiles> m_languages;
    DeviceSession m_session;
    RoutingModel m_routing;
    std::unique_ptr<PortNameStore> m_names;
    ExtenderState m_extender;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindow::Notifier> m_notifier;
};

// Entry point of the desktop program: settings and texts, the device link, the answer dispatch,
// the main window, the first connection attempt and the event loop.
#include "app/screenshot_request.h"
#include "base/account_digests.h"
#include "base/language_files.h"
#include "base/settings.h"
#include "base/termination_signals.h"
#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "device/board_states.h"
#include "device/connect_flow.h"
#include "device/device_state.h"
#include "device/response_dispatch.h"
#include "extender/extender_state.h"
#include "extender/ui/extender_panel.h"
#include "link/device_link.h"
#include "link/network_transport.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "shell/device_page.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

namespace {

SerialLineSettings serialSettingsFrom(const Settings &stored)
{
    SerialLineSettings serial;
    serial.dataBitsIndex = stored.g_iIndex_DataBit;
    serial.parityIndex = stored.g_iIndex_Parity;
    serial.stopBitsIndex = stored.g_iIndex_StopBit;
    serial.lastPortName = stored.text(stored.g_wcsCOMPort_Last);
    return serial;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Persisted state first: default digests, config.ini twice, then the language file.
    accountStore().installDefaults();
    Settings &stored = settings();
    stored.loadAtStartup();
    LanguageFiles languages(stored, TextTables::instance());
    languages.chooseAtStartup();
    QApplication::setApplicationName(uiText("String_AppName"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"port", "Serial port to connect to, e.g. /dev/ttyUSB0.", "NAME"});
    parser.addOption({"net",
                      "Connect over the network instead: udp:HOST:DEVICEPORT:PCPORT, "
                      "tcp-client:HOST:PORT or tcp-server:[HOST:]PCPORT.",
                      "SPEC"});
    addScreenshotOptions(parser);
    parser.process(app);

    std::optional<NetworkConnectionSettings> netOption;
    if (parser.isSet("net")) {
        QString error;
        netOption = parseNetOption(parser.value("net"), &error);
        if (!netOption) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }
    const QString commandLinePort = parser.value("port");

    // SIGTERM and SIGINT close the program exactly like closing its window.
    handleTerminationSignals(
        [] {
            QApplication::closeAllWindows();
            QApplication::quit();
        },
        nullptr);

    DeviceState device;
    device.setMatrixSize(stored.g_iMatrix_M, stored.g_iMatrix_N);

    DeviceLink link;
    SerialLineSettings serial = serialSettingsFrom(stored);
    serial.portName = commandLinePort;
    link.setSerialSettings(serial);
    link.setCommandLinePort(commandLinePort);
    if (netOption)
        link.setNetworkSettingsProvider([netOption] { return netOption; });

    BoardStates boards(device, link);
    boards.resize(device.g_iMatrix_M, device.g_iMatrix_N);
    RoutingModel model;
    model.setSignalSource([&boards](PortSide side, int port) {
        if (side == PortSide::Input)
            return port < boards.inputCount() && boards.input(port).signalPresent;
        return port < boards.outputCount() && boards.output(port).signalPresent;
    });
    PortNameStore names(model, stored);

    ConnectFlow *flowPointer = nullptr;
    QtTimerDriver timers([&flowPointer](int id) {
        if (flowPointer)
            flowPointer->onTimer(id);
    });
    ConnectFlow flow(device, link, timers, &link);
    flowPointer = &flow;

    MainWindow window(device, model, names);
    MainWindow::Notifier notifier(window);
    setUserNotifier(&notifier);
    window.setRequestSender(&link);
    window.setConnectFlow(&flow);
    window.setSettings(&stored);
    window.setLanguageFiles(&languages);

    ExtenderState extender;
    ResponseDispatch dispatch(device, boards, link, &flow);
    DispatchTargets targets;
    targets.routing = &model;
    targets.shell = &window;
    targets.link = &link;
    targets.extender = &extender;
    dispatch.setTargets(targets);

    // Frames and link states arrive on the link's threads; the dispatch runs on this one.
    QObject::connect(&link, &DeviceLink::frameReceived, &window,
                     [&dispatch](const QByteArray &frame) { dispatch.dispatchFrame(frame); });
    QObject::connect(&link, &DeviceLink::linkStateChanged, &window, [&window](int, bool connected) {
        window.post(UM_LINK_STATE, {}, {}, connected ? 1 : 0);
    });
    QObject::connect(&link, &DeviceLink::readRequestNeeded, &window,
                     [&flow](int requestId) { flow.readRequest(requestId); });
    QObject::connect(
        &link, &DeviceLink::lastPortNameChanged, &window,
        [&stored](const QString &name) { setBufferText(stored.g_wcsCOMPort_Last, name); });

    // The extender model outlives page rebuilds; each new main page gets fresh controls for it.
    window.setMainPageReady([&](DevicePage *page) {
        auto *panel = new ExtenderPanel(extender, link, &flow, &link);
        QObject::connect(panel, &ExtenderPanel::routingDisplayClearRequested, &model,
                         &RoutingModel::clearSignals);
        QObject::connect(panel, &ExtenderPanel::transportSwitching, &model, &RoutingModel::cancel);
        page->setExtenderPanel(panel);
    });

    if (netOption)
        link.setTransportMode(TransportMode::Net);
    window.create();
    window.hide();
    window.show();
    scheduleScreenshot(window, parser);
    // The first connection attempt, exactly as a click on Connect.
    window.mainPage()->command(DevicePage::CommandConnect, 0);

    const int result = app.exec();
    // Closing saves the settings; the port names come in through the before-save hook.
    stored.save();
    setUserNotifier(nullptr);
    link.disconnectAll();
    return result;
}

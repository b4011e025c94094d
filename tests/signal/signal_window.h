// The main window with the two signal pages in its page table, composed the way the program
// composes it: long-lived models, pages recreated by their factories at every rebuild.
#pragma once

#include "base/account_digests.h"
#include "base/settings.h"
#include "device/device_state.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "shell/main_window.h"
#include "signal/fine_tune_model.h"
#include "signal/signal_settings_model.h"
#include "signal/ui/fine_tune_page.h"
#include "signal/ui/signal_settings_page.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Puts a shown MainWindow around models that belong to the caller, with its own routing model,
// name store and settings in a temporary folder. The constructor registers the two page factories
// before it creates and shows the window, then waits for it to become active. The factories
// capture the models by reference, so the caller must keep them and the sender alive longer than
// this struct.
struct SignalWindow
{
    // Declared first because the settings take their paths from it; destruction runs in reverse,
    // so the window goes first and the folder last.
    QTemporaryDir folder;
    Settings stored{AppPaths{folder.filePath("p"), folder.filePath("d"), true}};
    RoutingModel routing;
    PortNameStore names{routing, stored};
    std::unique_ptr<MainWindow> window;

    SignalWindow(DeviceState &device, SignalSettingsModel &signal, FineTuneModel &fineTune,
                 RequestSender &sender)
    {
        accessControl().grant();
        window = std::make_unique<MainWindow>(device, routing, names);
        window->setRequestSender(&sender);
        window->setPageFactory(PageId::SignalSettings, [&signal](QWidget *parent) {
            return new SignalSettingsPage(signal, parent);
        });
        window->setPageFactory(PageId::FineTune, [&fineTune](QWidget *parent) {
            return new FineTunePage(fineTune, parent);
        });
        window->create();
        window->show();
        window->activateWindow();
        // Failing to become active only logs a warning, so tests that need no keyboard focus can
        // still run.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("main window did not become active; shortcuts may not reach it");
    }

    SignalSettingsPage *signalPage() const
    {
        // The cast is unchecked and relies on the factory registered above. The page is fetched
        // anew at each call because a rebuild replaces it.
        return static_cast<SignalSettingsPage *>(window->page(PageId::SignalSettings));
    }
    FineTunePage *fineTunePage() const
    {
        return static_cast<FineTunePage *>(window->page(PageId::FineTune));
    }
    void showPage(PageId page)
    {
        window->selectTab(window->pageTable().tabForPage(page));
        QCoreApplication::processEvents();
    }
    void setEngineerView(bool on)
    {
        // The command toggles the view, so it is sent only when the state differs.
        if (window->engineerView() != on)
            window->acceleratorCommand(MainWindow::CommandEngineerView);
    }
};

// The routing page offscreen over a model of its own, with a sender that records every request,
// and clicks that pass the click guard.
#pragma once

#include "base/click_guard.h"
#include "common/recording_sender.h"
#include "device/device_state.h"
#include "routing/routing_model.h"
#include "routing/ui/port_button_side_panel.h"
#include "routing/ui/port_button_view.h"
#include "routing/ui/routing_page.h"

#include <QPushButton>
#include <QTest>
#include <memory>

// Sets up a page over its own device state and model, both of the same matrix size, gives it the
// recording sender and shows it, so that a test can click real widgets. The page is declared last
// and so is destroyed first, while the objects handed to it still exist.
struct RoutingPageFixture
{
    DeviceState device;
    RoutingModel model;
    RecordingSender sender;
    std::unique_ptr<RoutingPage> page;

    RoutingPageFixture(int outputs, int inputs)
    {
        device.setMatrixSize(outputs, inputs);
        model.build(outputs, inputs);
        page = std::make_unique<RoutingPage>(model, device);
        page->setRequestSender(&sender);
        page->resize(1000, 600);
        page->show();
        clickGuardInstance().release();
    }
    ControlPanel &panel() { return *page->controlPanel(); }
    void clickPort(int index)
    {
        // The guard is shared, so a hold left by the previous click would swallow this one.
        clickGuardInstance().release();
        PortButtonView *view = panel().view();
        QTest::mouseClick(view, Qt::LeftButton, {}, view->buttonRect(index).center());
    }
    void clickButton(QPushButton *button)
    {
        clickGuardInstance().release();
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

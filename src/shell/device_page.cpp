// The main page: connection controls, routing views and the extender area.
#include "shell/device_page.h"

#include "extender/ui/extender_panel.h"
#include "routing/ui/routing_page.h"
#include "shell/connection_bar.h"
#include "widgets/look.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The page starts with two empty holder widgets that reserve the places of the connection bar and
// the extender panel. Until the setters fill them, m_connection and m_extender are null and the
// methods that use them test for that.
DevicePage::DevicePage(RoutingModel &model, const DeviceState &device, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainPage"));
    setFont(UiLook::uiFont());
    UiLook::usePageBackground(this);

    m_connectionBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_connectionBar);
    bar->setContentsMargins(10, 6, 10, 6);

    m_routing = new RoutingPage(model, device, this);
    m_extenderArea = new QWidget(this);
    m_extenderArea->setObjectName(QStringLiteral("ExtenderArea"));
    m_extenderArea->setLayout(new QVBoxLayout);
    m_extenderArea->layout()->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_connectionBar);
    layout->addWidget(m_routing, 1);
    layout->addWidget(m_extenderArea);

    connect(m_routing, &RoutingPage::viewModeChanged, this, [this](ViewMode mode) {
        m_routingViewIsGrid = mode == ViewMode::Grid;
        emit routingViewChanged(mode);
    });
    // viewModeChanged reports later changes, so the mode the routing page starts in has to be read
    // once here.
    m_routingViewIsGrid = m_routing->viewMode() == ViewMode::Grid;
    retranslate();
}

void DevicePage::retranslate()
{
    m_routing->retranslate();
}

void DevicePage::setConnectionBar(ConnectionBar *bar)
{
    m_connection = bar;
    m_connectionBar->layout()->addWidget(bar);
    // Widgets added to a page that is already shown stay hidden, and the page's height would
    // then leave them out.
    bar->show();
}

void DevicePage::setExtenderPanel(ExtenderPanel *panel)
{
    m_extender = panel;
    m_extenderArea->layout()->addWidget(panel);
    // The panel may arrive after the view has changed, so it gets the remembered mode now and
    // follows the signal from then on.
    panel->setGridButtonsVisible(m_routingViewIsGrid);
    connect(this, &DevicePage::routingViewChanged, panel,
            [panel](ViewMode mode) { panel->setGridButtonsVisible(mode == ViewMode::Grid); });
    panel->show();
}

// The argument is not used: the bar asks the link itself for the state of the active transport.
void DevicePage::setLinkState(bool)
{
    if (m_connection)
        m_connection->refreshLinkCaption();
}

bool DevicePage::command(int id, int param)
{
    if (id == CommandConnect && m_connection) {
        m_connection->connectClicked(false);
        return true;
    }
    // A false from the panel means it did not take the command, which then goes on to the routing
    // page.
    if (m_extender && m_extender->command(id, param))
        return true;
    return m_routing->command(id, param);
}

void DevicePage::wheel(int delta, Qt::KeyboardModifiers)
{
    m_routing->forwardWheel(delta);
}

bool DevicePage::arrowKey(int offset)
{
    if (m_routing->viewMode() != ViewMode::Grid)
        return false;
    // Offsets 0 to 3 give commands 2013 to 2016; offset 2, for example, sends 2015.
    command(FirstArrowCommand + offset, 255);
    return true;
}

int DevicePage::neededHeight() const
{
    // The three parts are stacked without margins or spacing, so their hints add up to the page's
    // height.
    return m_connectionBar->sizeHint().height() + m_routing->sizeHint().height() +
           m_extenderArea->sizeHint().height();
}

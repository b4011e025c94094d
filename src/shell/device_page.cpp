// The main page: connection controls, routing views and the extender area.
#include "shell/device_page.h"

#include "routing/routing_page.h"
#include "shell/click_guard.h"
#include "shell/control_table_widget.h"
#include "shell/text_tables.h"
#include "shell/ui_look_widget.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

DevicePage::DevicePage(RoutingModel &model, const DeviceState &device, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainPage"));
    setFont(UiLook::uiFont());
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, UiLook::PageBackground);
    setPalette(background);

    m_connectionBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_connectionBar);
    bar->setContentsMargins(10, 6, 10, 6);
    bar->setSpacing(8);
    m_uart = new QRadioButton(m_connectionBar);
    m_net = new QRadioButton(m_connectionBar);
    m_uart->setChecked(true);
    auto *group = new QButtonGroup(this);
    group->addButton(m_uart, TransportUartId);
    group->addButton(m_net, TransportNetId);
    m_ports = new ControlComboBox(m_connectionBar);
    m_ports->setMinimumWidth(160);
    m_ports->setObjectName(QStringLiteral("ComPort"));
    m_connect = new QPushButton(m_connectionBar);
    m_connect->setObjectName(QStringLiteral("Connect"));
    m_connect->setMinimumWidth(110);
    m_connect->setAutoDefault(false);
    bar->addWidget(m_uart);
    bar->addWidget(m_net);
    bar->addSpacing(10);
    bar->addWidget(m_ports);
    bar->addWidget(m_connect);
    bar->addStretch(1);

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

    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (clickGuard())
            emit connectRequested();
    });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        emit transportChosen(id == TransportNetId ? 1 : 0);
    });
    connect(m_ports, &QComboBox::activated, this,
            [this](int index) { emit portChosen(m_ports->itemText(index)); });
    connect(m_ports, &ControlComboBox::aboutToShowPopup, this, &DevicePage::portListAboutToShow);
    connect(m_routing, &RoutingPage::viewModeChanged, this, [this](ViewMode mode) {
        m_routingViewIsGrid = mode == ViewMode::Grid;
        emit routingViewChanged(mode);
    });
    m_routingViewIsGrid = m_routing->viewMode() == ViewMode::Grid;
    retranslate();
}

void DevicePage::retranslate()
{
    m_uart->setText(uiText("NAMESPACE_MATRIX::String_OP_UART"));
    m_net->setText(uiText("NAMESPACE_MATRIX::String_OP_NET"));
    m_connect->setText(uiText(m_connected ? "NAMESPACE_MATRIX::String_Connected"
                                          : "NAMESPACE_MATRIX::String_Disconnected"));
    m_routing->retranslate();
}

void DevicePage::setLinkState(bool connected)
{
    m_connected = connected;
    m_connect->setText(uiText(connected ? "NAMESPACE_MATRIX::String_Connected"
                                        : "NAMESPACE_MATRIX::String_Disconnected"));
}

void DevicePage::setPortList(const QStringList &names, int selectedIndex)
{
    const QSignalBlocker blocker(m_ports);
    m_ports->clear();
    m_ports->addItems(names);
    m_ports->setCurrentIndex(selectedIndex);
}

QString DevicePage::chosenPort() const
{
    return m_ports->currentIndex() >= 0 ? m_ports->currentText() : QString();
}

int DevicePage::transportMode() const
{
    return m_net->isChecked() ? 1 : 0;
}

void DevicePage::setTransportMode(int mode)
{
    (mode == 1 ? m_net : m_uart)->setChecked(true);
}

bool DevicePage::command(int id, int param)
{
    if (id == CommandConnect) {
        emit connectRequested();
        return true;
    }
    return m_routing->command(id, param);
}

void DevicePage::wheel(int delta)
{
    m_routing->forwardWheel(delta);
}

int DevicePage::neededHeight() const
{
    return m_connectionBar->sizeHint().height() + m_routing->sizeHint().height() +
           m_extenderArea->sizeHint().height();
}

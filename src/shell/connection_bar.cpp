/*
 * Turns clicks on the transport buttons, the port list and Connect into calls on the DeviceLink,
 * then redraws those controls from what the link reports. The link holds the transport and the
 * port name, so the widgets are a view of it and are set back from it after a change. A connect
 * runs in a fixed order: extender selections cleared, port name stored, link toggled, routing
 * display cleared, and then the device read if the link is up.
 */
#include "shell/connection_bar.h"

#include "base/click_guard.h"
#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "device/connect_flow.h"
#include "extender/extender_state.h"
#include "link/device_link.h"
#include "widgets/control_table_widget.h"
#include "widgets/look.h"

#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>

ConnectionBar::ConnectionBar(DeviceLink &link, ExtenderState &extender, ConnectFlow *flow,
                             QWidget *parent)
    : QGroupBox(parent), m_link(link), m_extender(extender), m_flow(flow)
{
    setObjectName(QStringLiteral("ConnectionBar"));
    setFont(UiLook::uiFont());
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setHorizontalSpacing(4);

    // The model of the choice is the link, so Qt's own exclusivity is off.
    m_uart = new QRadioButton(this);
    m_uart->setAutoExclusive(false);
    m_uart->setObjectName(QStringLiteral("id%1").arg(TransportUartId));
    m_net = new QRadioButton(this);
    m_net->setAutoExclusive(false);
    m_net->setObjectName(QStringLiteral("id%1").arg(TransportNetId));
    connect(m_uart, &QRadioButton::clicked, this, [this] { transportClicked(false); });
    connect(m_net, &QRadioButton::clicked, this, [this] { transportClicked(true); });

    m_ports = new ControlComboBox(this);
    m_ports->setObjectName(QStringLiteral("id%1").arg(ComPortListId));
    m_ports->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ports->setMinimumContentsLength(16);
    connect(m_ports, &ControlComboBox::aboutToShowPopup, this, &ConnectionBar::refreshPortList);
    // activated comes from a user's choice in the list and not from setCurrentIndex(), so
    // refreshPortList() can select an entry without coming back here.
    connect(m_ports, &QComboBox::activated, this,
            [this](int index) { m_link.setChosenPortName(m_ports->itemText(index)); });

    m_connect = new QPushButton(this);
    m_connect->setAutoDefault(false);
    m_connect->setObjectName(QStringLiteral("id%1").arg(ConnectId));
    m_connect->setMinimumWidth(110);
    connect(m_connect, &QPushButton::clicked, this, [this] { connectClicked(true); });

    grid->addWidget(m_uart, 0, 0);
    grid->addWidget(m_net, 0, 1);
    grid->addWidget(m_ports, 0, 2);
    grid->addWidget(m_connect, 0, 3);
    grid->setColumnStretch(4, 1);

    connect(&TextTables::instance(), &TextTables::languageChanged, this,
            &ConnectionBar::retranslate);
    refreshPortList();
    retranslate();
}

void ConnectionBar::retranslate()
{
    setTitle(uiText("NAMESPACE_MATRIX::String_OP_Type"));
    m_uart->setText(uiText("NAMESPACE_MATRIX::String_OP_UART"));
    m_net->setText(uiText("NAMESPACE_MATRIX::String_OP_NET"));
    refreshLinkCaption();
}

void ConnectionBar::refreshPortList()
{
    const SerialPortListing listing = m_link.listSerialPorts();
    const int selected = listing.selectedIndex;
    // Clearing and refilling the list moves the current index several times; the blocker hides
    // these steps, and the link is told the final name once, below.
    const QSignalBlocker blocker(m_ports);
    m_ports->clear();
    m_ports->addItems(listing.names);
    m_ports->setCurrentIndex(selected);
    // An index of -1 means nothing is selected and stores an empty name, so no port from an
    // earlier listing stays chosen.
    m_link.setChosenPortName(selected >= 0 ? listing.names.at(selected) : QString());
}

void ConnectionBar::connectClicked(bool gated)
{
    // The order of the tests matters: clickGuard() is not called for an ungated connect, nor while
    // the display-power wait is pending.
    if (gated && (m_extender.displayPowerPending() || !clickGuard()))
        return;
    m_extender.clearSelections();
    if (m_link.transportMode() == TransportMode::Uart) {
        const QString port = m_ports->currentIndex() >= 0 ? m_ports->currentText() : QString();
        if (port.isEmpty()) {
            userNotifier().notify(Severity::Warning, uiText("String_AppName"),
                                  uiText("Hint_PleaseSelectPort"));
            return;
        }
        m_link.setChosenPortName(port);
    }
    const bool connected = m_link.connectOrToggle();
    // Sent whatever the result, so a disconnect clears the routing display as well; a refused
    // click or a missing port has returned before this.
    emit routingDisplayClearRequested();
    // The probe goes out first; listing the ports again takes a while.
    if (connected && m_flow)
        m_flow->readAll();
    if (connected && m_link.transportMode() == TransportMode::Uart)
        refreshPortList();
    refreshLinkCaption();
}

void ConnectionBar::transportClicked(bool net)
{
    const TransportMode mode = net ? TransportMode::Net : TransportMode::Uart;
    const bool admitted = !m_extender.displayPowerPending() && clickGuard();
    if (admitted && mode != m_link.transportMode()) {
        // Sent before the link changes, so a directly connected slot still finds the old transport
        // in it.
        emit transportSwitching();
        m_link.setTransportMode(mode);
    }
    // Needed for refused clicks too: without auto-exclusivity Qt has already toggled the clicked
    // button, and a click on the checked one would leave neither checked.
    refreshLinkCaption();
}

void ConnectionBar::refreshLinkCaption()
{
    const TransportMode mode = m_link.transportMode();
    const bool connected = m_link.isConnected(mode);
    m_connect->setText(uiText(connected ? "NAMESPACE_MATRIX::String_Connected"
                                        : "NAMESPACE_MATRIX::String_Disconnected"));
    // setChecked() does not emit clicked, so this cannot start another transportClicked().
    m_uart->setChecked(mode == TransportMode::Uart);
    m_net->setChecked(mode == TransportMode::Net);
}

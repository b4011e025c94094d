/*
 * Builds the row of connection controls and keeps it in step with the session's link, which holds
 * the transport mode, the chosen port and the connection state. Clicks go through handlers that
 * may turn them down, and refreshLinkCaption then redraws buttons and caption from the link. Port
 * listings pass through showPortList, which also writes the selected name back to the link. A
 * language change runs retranslate, which ends in the same refresh.
 */
#include "shell/connection_bar.h"

#include "base/click_guard.h"
#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "device/device_session.h"
#include "extender/extender_state.h"
#include "widgets/control_table_widget.h"
#include "widgets/look.h"

#include <QGridLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

ConnectionBar::ConnectionBar(DeviceSession &session, ExtenderState &extender, QWidget *parent)
    : QGroupBox(parent), m_session(session), m_extender(extender)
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
    // Connected to clicked, not toggled: the setChecked calls in refreshLinkCaption do not emit
    // clicked and so cannot start another switch.
    connect(m_uart, &QRadioButton::clicked, this, [this] { transportClicked(false); });
    connect(m_net, &QRadioButton::clicked, this, [this] { transportClicked(true); });

    m_ports = new ControlComboBox(this);
    m_ports->setObjectName(QStringLiteral("id%1").arg(ComPortListId));
    // The width follows the 16 characters set below, not the longest port name, so a long name
    // does not push the Connect button along.
    m_ports->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ports->setMinimumContentsLength(16);
    connect(m_ports, &ControlComboBox::aboutToShowPopup, this, &ConnectionBar::refreshPortList);
    connect(m_ports, &QComboBox::activated, this,
            [this](int index) { m_session.link().setChosenPortName(m_ports->itemText(index)); });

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

    // A large matrix takes many seconds to read; the bar under the controls shows how far it is.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ConnectReadProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();
    grid->addWidget(m_progress, 1, 0, 1, 5);
    connect(&m_session, &DeviceSession::connectProgress, this, &ConnectionBar::showProgress);
    connect(&m_session, &DeviceSession::serialPortOpened, this,
            [this] { showPortList(m_session.link().listSerialPorts()); });
    // The list is asked for afresh whenever the user opens it (a USB adapter plugged in later).
    connect(m_ports, &ControlComboBox::aboutToShowPopup, this, &ConnectionBar::refreshPortList);

    connect(&TextTables::instance(), &TextTables::languageChanged, this,
            &ConnectionBar::retranslate);
    // The buttons have neither text nor a checked state until retranslate, which also runs
    // refreshLinkCaption.
    showPortList(m_session.link().serialPortListing());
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
    showPortList(m_session.link().listSerialPorts());
}

void ConnectionBar::showPortList(const SerialPortListing &listing)
{
    DeviceLink &link = m_session.link();
    const int selected = listing.selectedIndex;
    // Clearing and refilling moves the current index; with signals blocked no listener sees the
    // passing values.
    const QSignalBlocker blocker(m_ports);
    m_ports->clear();
    m_ports->addItems(listing.names);
    m_ports->setCurrentIndex(selected);
    // An index of -1 means no port: the list shows no selection and the link gets a null name. The
    // test also keeps at() from being called with an invalid index.
    link.setChosenPortName(selected >= 0 ? listing.names.at(selected) : QString());
}

void ConnectionBar::showProgress(int done, int total)
{
    // A total of 0 must not reach setRange, since a range of 0 to 0 turns a QProgressBar into an
    // endless busy indicator.
    const bool running = m_session.readsRunning() && total > 0;
    m_progress->setVisible(running);
    if (!running)
        return;
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    m_progress->setToolTip(QStringLiteral("%1 / %2").arg(done).arg(total));
}

void ConnectionBar::connectClicked(bool gated)
{
    // The power wait is tested first, so a click during it does not reach the click guard at all.
    // An ungated call skips both tests.
    if (gated && (m_extender.displayPowerPending() || !clickGuard()))
        return;
    m_extender.clearSelections();
    ConnectSettings settings;
    settings.port = m_ports->currentIndex() >= 0 ? m_ports->currentText() : QString();
    const ConnectResult result = m_session.connect(settings);
    // An empty message means there is nothing to tell; the caption is refreshed either way,
    // because a failed attempt may also have changed the link.
    if (!result.message.isEmpty())
        userNotifier().notify(result.severity, uiText("String_AppName"), result.message);
    refreshLinkCaption();
}

void ConnectionBar::transportClicked(bool net)
{
    const TransportMode mode = net ? TransportMode::Net : TransportMode::Uart;
    const bool admitted = !m_extender.displayPowerPending() && clickGuard();
    if (admitted && mode != m_session.link().transportMode()) {
        // Emitted before the mode changes, so directly connected slots still find the old
        // transport in the link.
        emit transportSwitching();
        m_session.link().setTransportMode(mode);
    }
    // Runs after a refused click too, since Qt has already changed the clicked button. With UART
    // active, a refused click on NET leaves both checked until this unchecks NET; a click on the
    // active UART unchecks it until this checks it again.
    refreshLinkCaption();
}

void ConnectionBar::refreshLinkCaption()
{
    const DeviceLink &link = m_session.link();
    const TransportMode mode = link.transportMode();
    const bool connected = link.isConnected(mode);
    m_connect->setText(uiText(connected ? "NAMESPACE_MATRIX::String_Connected"
                                        : "NAMESPACE_MATRIX::String_Disconnected"));
    m_uart->setChecked(mode == TransportMode::Uart);
    m_net->setChecked(mode == TransportMode::Net);
}

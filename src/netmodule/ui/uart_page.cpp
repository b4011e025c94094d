// The UART setting page's controls and its Connect and Disconnect.
#include "netmodule/ui/uart_page.h"

#include "base/settings.h"
#include "base/text_tables.h"
#include "device/device_session.h"
#include "widgets/control_table_widget.h"
#include "widgets/look.h"
#include "widgets/program_emblem.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Builds the page's labels, lists, check boxes and buttons in code, registers them by ControlId,
// and moves serial settings between them and the session. fill() goes from the link's settings and
// the shared flow control flags into the controls; connectClicked() goes the other way, from the
// controls through a UartChoices into the settings that reopen the port. The lists work with
// indexes rather than values, so the order of their entries decides what a setting means. A
// language change rewrites the captions and refills the lists, which drops choices not yet
// connected with.
struct Texted
{
    int id;
    const char *key;
};

// The constructor walks this table after the controls are built, so an id listed here has to be
// registered by then.
constexpr Texted Captions[] = {
    {UartPage::PortLabelId, "NAMESPACE_SETTING_UART::String_Port"},
    {UartPage::BaudLabelId, "NAMESPACE_SETTING_UART::String_BaudRate"},
    {UartPage::DataBitLabelId, "NAMESPACE_SETTING_UART::String_DataBit"},
    {UartPage::ParityLabelId, "NAMESPACE_SETTING_UART::String_Parity"},
    {UartPage::StopBitLabelId, "NAMESPACE_SETTING_UART::String_StopBit"},
    {UartPage::StreamLabelId, "NAMESPACE_SETTING_UART::String_StreamControl"},
    {UartPage::ConnectId, "NAMESPACE_SETTING_UART::Button_Connect"},
    {UartPage::DisconnectId, "NAMESPACE_SETTING_UART::Button_Disonnect"},
    {UartPage::DtrDsrId, "NAMESPACE_SETTING_UART::String_DTR_DSR"},
    {UartPage::RtsCtsId, "NAMESPACE_SETTING_UART::String_RTS_CTS"},
    {UartPage::XonXoffId, "NAMESPACE_SETTING_UART::String_XON_XOFF"},
};

QString pageCaption()
{
    return uiText("String_SettingUART");
}

} // namespace

// The order counts: controls are built and registered, then connected, then given their caption
// keys, and retranslate() comes last because it writes to them and does the first fill.
UartPage::UartPage(DeviceSession &session, FlowControlFlags &flags, Settings *settings,
                   QWidget *parent)
    : QWidget(parent), m_session(session), m_flags(flags), m_settings(settings),
      m_emblem([](qreal ratio) { return paintProgramEmblem(32, ratio); })
{
    setObjectName(QStringLiteral("UartPage"));
    UiLook::usePageBackground(this);
    setFont(UiLook::uiFont());
    setMinimumSize(MinimumWidth, MinimumHeight);

    // Gives a control its object name, such as id5512 for the port list, and enters it in
    // m_controls, where control() finds it. Returning the widget lets creation, registration and
    // placement share one expression.
    const auto named = [this](QWidget *widget, int id) {
        widget->setObjectName(QStringLiteral("id%1").arg(id));
        m_controls.insert(id, widget);
        return widget;
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // The two arrays run in parallel: row 1 puts labels[1] beside lists[1]. A new setting needs an
    // entry at the same position in both, a larger row count, and new rows for the check boxes and
    // buttons below.
    const int labels[] = {PortLabelId, BaudLabelId, DataBitLabelId, ParityLabelId, StopBitLabelId};
    const int lists[] = {PortListId, BaudListId, DataBitListId, ParityListId, StopBitListId};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(named(new QLabel(this), labels[row]), row, 0);
        auto *box = new ControlComboBox(this);
        box->setMinimumWidth(160);
        grid->addWidget(named(box, lists[row]), row, 1);
    }
    grid->addWidget(named(new QLabel(this), StreamLabelId), 5, 0);
    auto *checks = new QHBoxLayout;
    checks->setSpacing(12);
    for (int id : {DtrDsrId, RtsCtsId, XonXoffId})
        checks->addWidget(named(new QCheckBox(this), id));
    checks->addStretch(1);
    grid->addLayout(checks, 5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    for (int id : {ConnectId, DisconnectId}) {
        auto *push = new QPushButton(this);
        push->setAutoDefault(false);
        push->setMinimumWidth(100);
        buttons->addWidget(named(push, id));
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 6, 1);
    // The empty third column takes the spare width, which keeps the controls together at the left.
    grid->setColumnStretch(2, 1);

    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(48, 40, 24, 24);
    auto *column = new QVBoxLayout;
    column->addLayout(grid);
    column->addStretch(1);
    page->addLayout(column);

    // The casts here are unchecked, so the id must have been registered above with exactly this
    // kind of widget.
    connect(static_cast<QPushButton *>(control(ConnectId)), &QPushButton::clicked, this,
            &UartPage::connectClicked);
    connect(static_cast<QPushButton *>(control(DisconnectId)), &QPushButton::clicked, this,
            &UartPage::disconnectClicked);
    connect(static_cast<ControlComboBox *>(control(PortListId)), &ControlComboBox::aboutToShowPopup,
            this, &UartPage::listPorts);
    for (const Texted &caption : Captions)
        m_captions.add(control(caption.id), caption.key);
    connect(&TextTables::instance(), &TextTables::languageChanged, this, &UartPage::retranslate);
    retranslate();
}

// Null for an id that was not registered; the callers in this class use the result without a
// check.
QWidget *UartPage::control(int id) const
{
    return m_controls.value(id);
}

void UartPage::retranslate()
{
    m_captions.retranslate();
    // The lists are filled anew with the texts of the language, so unapplied choices give way to
    // the stored ones.
    fill();
}

void UartPage::listPorts()
{
    auto *ports = static_cast<QComboBox *>(control(PortListId));
    const SerialPortListing listing = m_session.link().listSerialPorts();
    // Emptying and filling would otherwise signal index changes while the list is incomplete.
    const QSignalBlocker blocker(ports);
    ports->clear();
    ports->addItems(listing.names);
    ports->setCurrentIndex(listing.selectedIndex);
}

void UartPage::fill()
{
    listPorts();
    const SerialLineSettings settings = m_session.link().serialSettings();
    const auto refill = [this](int id, const QStringList &entries, int selected) {
        auto *box = static_cast<QComboBox *>(control(id));
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(entries);
        // An index outside the entries, such as 3 among the three stop bits, leaves nothing
        // selected instead of showing a wrong value.
        box->setCurrentIndex(selected >= 0 && selected < entries.size() ? selected : -1);
    };
    // Entries follow the order of the SerialLine tables, so a list index serves directly as
    // baudIndex or dataBitsIndex.
    QStringList bauds, dataBits;
    for (qint32 baud : SerialLine::BaudRates)
        bauds << QString::asprintf("%d", baud);
    for (int bits : SerialLine::DataBits)
        dataBits << QString::asprintf("%d", bits);
    refill(BaudListId, bauds, settings.baudIndex);
    refill(DataBitListId, dataBits, settings.dataBitsIndex);
    refill(ParityListId,
           {uiText("Parity_None"), uiText("Parity_Odd"), uiText("Parity_Even"),
            uiText("Parity_Mark"), uiText("Parity_Space")},
           settings.parityIndex);
    // The position is what counts: index 1 means 1.5 stop bits and index 2 means two.
    refill(StopBitListId, {"1", "1.5", "2"}, settings.stopBitsIndex);
    static_cast<QCheckBox *>(control(DtrDsrId))->setChecked(m_flags.dtrDsr);
    static_cast<QCheckBox *>(control(RtsCtsId))->setChecked(m_flags.rtsCts);
    static_cast<QCheckBox *>(control(XonXoffId))->setChecked(m_flags.xonXoff);
}

void UartPage::connectClicked()
{
    const auto index = [this](int id) {
        return static_cast<QComboBox *>(control(id))->currentIndex();
    };
    auto *ports = static_cast<QComboBox *>(control(PortListId));
    UartChoices choices;
    // Without a selection the port text is empty, and reopenSerial() below is told so through its
    // second argument.
    choices.portText = ports->currentIndex() >= 0 ? ports->currentText().left(260) : QString();
    choices.baudIndex = index(BaudListId);
    choices.dataBitsIndex = index(DataBitListId);
    choices.parityIndex = index(ParityListId);
    choices.stopBitsIndex = index(StopBitListId);
    choices.flags = {static_cast<QCheckBox *>(control(DtrDsrId))->isChecked(),
                     static_cast<QCheckBox *>(control(RtsCtsId))->isChecked(),
                     static_cast<QCheckBox *>(control(XonXoffId))->isChecked()};
    // Starts from the link's present settings, so takeUartChoices() works on a complete set and
    // not on defaults.
    SerialLineSettings settings = m_session.link().serialSettings();
    takeUartChoices(choices, settings, m_flags);
    // Written before the port is opened, so these choices are kept even when the connection fails.
    if (m_settings) {
        m_settings->g_iIndex_DataBit = settings.dataBitsIndex;
        m_settings->g_iIndex_Parity = settings.parityIndex;
        m_settings->g_iIndex_StopBit = settings.stopBitsIndex;
    }
    const ConnectResult result = m_session.reopenSerial(settings, !choices.portText.isEmpty());
    // One attempt can raise two messages: the one carried by the result, then the success hint.
    if (!result.message.isEmpty())
        emit messageRaised(result.severity, uiText("String_AppName"), result.message);
    if (result.connected())
        emit messageRaised(Severity::Information, pageCaption(), uiText("Hint_OpenCOM_OK"));
}

void UartPage::disconnectClicked()
{
    // The answer tells whether a port was open; a click with nothing open still gets its own hint.
    const bool wasOpen = m_session.releaseSerial();
    emit messageRaised(Severity::Information, pageCaption(),
                       uiText(wasOpen ? "Hint_COM_Closed" : "Hint_COM_NotOpen"));
}

// Runs the same methods as the button clicks; false tells the caller that the id is not handled
// here. The parameter plays no part.
bool UartPage::command(int id, int)
{
    if (id == ConnectId) {
        connectClicked();
        return true;
    }
    if (id == DisconnectId) {
        disconnectClicked();
        return true;
    }
    return false;
}

void UartPage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The application's icon in the page's top left corner, above the first row of controls.
    QPainter painter(this);
    // The picture is asked for at each paint, so it follows the pixel ratio of the screen the page
    // is on.
    painter.drawPixmap(15, 10, m_emblem.forRatio(devicePixelRatioF()));
}

// The network setting page's controls, laid out with Qt layouts and filled from the session.
#include "netmodule/ui/network_page.h"

#include "base/text_tables.h"
#include "netmodule/module_session.h"
#include "widgets/look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using namespace ModuleFields;

// Builds the page's controls, registers fields and buttons by name in m_named, and moves values
// between them and the ModuleSession through tables that pair a control name with a field member.
// Clicks call the session; its signals come back to showConfiguration(), clearValueFields() and
// updateEnabled(), which refill the controls and decide what is enabled. The build functions have
// to run before retranslate() and the first fill, because both work on the controls registered
// there. Captions and list entries are kept as text keys, so a language change can rewrite them
// without losing the chosen values.
constexpr int Spacing = 6;
// Limits the number of digits, not the value, and lets the field be empty. The parent owns the
// validator.
QRegularExpressionValidator *numberValidator(int digits, QObject *parent)
{
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), parent);
}

// Accepts an address that is still being typed, such as "192.168.", as well as an empty field. It
// checks the shape, not whether a group is at most 255.
QRegularExpressionValidator *addressValidator(QObject *parent)
{
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(\\d{1,3}(\\.\\d{0,3}){0,3})?")), parent);
}

// An index outside the list becomes -1, no choice: 2 in a list of two entries, for example. The
// blocker also keeps a change of ipType from calling updateEnabled(), so code that fills that list
// has to call it afterwards.
void setIndex(QComboBox *box, int index)
{
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// The cast is unchecked: the widget has to be one made by edit(), and not null.
QString lineText(const QWidget *widget)
{
    return static_cast<const QLineEdit *>(widget)->text();
}

// Needs a widget made by list(). The result is -1 while nothing is chosen.
int listIndex(const QWidget *widget)
{
    return static_cast<const QComboBox *>(widget)->currentIndex();
}

// Which control shows which field, by the control's name: one table serves reading the page and
// filling it.
template <typename Fields, typename Value> struct Bound
{
    // Has to match the name passed to edit() or list() exactly; the functions that use the tables
    // do not test for a failed lookup.
    const char *name;
    Value Fields::*member;
};

// Entries here are cast to QLineEdit and those of BasicLists to QComboBox, so a control has to
// stand in the table of its own type.
constexpr Bound<BasicFields, QString> BasicLines[] = {
    {"deviceName", &BasicFields::deviceName},     {"macAddress", &BasicFields::macAddress},
    {"staticIp", &BasicFields::staticIp},         {"subnetMask", &BasicFields::subnetMask},
    {"gateway", &BasicFields::gateway},           {"upnpPort", &BasicFields::upnpPort},
    {"httpPort", &BasicFields::httpPort},         {"deviceId", &BasicFields::deviceId},
    {"deviceIdType", &BasicFields::deviceIdType}, {"userName", &BasicFields::userName},
    {"password", &BasicFields::password},
};
constexpr Bound<BasicFields, int> BasicLists[] = {{"ipType", &BasicFields::ipTypeIndex}};

// syncBaud is a check box and fits neither port table; portFields() and showPort() handle it
// separately.
constexpr Bound<PortFields, QString> PortLines[] = {
    {"devicePort", &PortFields::devicePort},   {"pcPort", &PortFields::pcPort},
    {"pcAddress", &PortFields::pcAddress},     {"packageLength", &PortFields::packageLength},
    {"packageTime", &PortFields::packageTime},
};
// A baud rate the list does not hold shows as no choice, so a save keeps the stored rate rather
// than writing the rate of the port shown before.
constexpr Bound<PortFields, int> PortLists[] = {
    {"baudRate", &PortFields::baudIndex},
    {"dataBits", &PortFields::dataBitsIndex},
    {"parity", &PortFields::parityIndex},
    {"stopBits", &PortFields::stopBitsIndex},
    {"flowControl", &PortFields::flowIndex},
    {"modbus", &PortFields::modbusIndex},
    {"workMode", &PortFields::workModeIndex},
    {"connectionCount", &PortFields::connectionCountIndex},
    {"serverStyle", &PortFields::serverStyleIndex},
};

// The array references let the compiler deduce both table lengths, so a new row needs no count
// changed. A member that has no row keeps its default value.
template <typename Fields, size_t LineCount, size_t ListCount>
Fields readFields(const NetworkPage &page, const Bound<Fields, QString> (&lines)[LineCount],
                  const Bound<Fields, int> (&lists)[ListCount])
{
    Fields fields;
    for (const auto &line : lines)
        fields.*line.member = lineText(page.control(QString::fromLatin1(line.name)));
    for (const auto &list : lists)
        fields.*list.member = listIndex(page.control(QString::fromLatin1(list.name)));
    return fields;
}

// The counterpart of readFields(), using the same tables. Lists go through setIndex() and so
// change without a signal; setText() cuts a text that exceeds the field's maximum length.
template <typename Fields, size_t LineCount, size_t ListCount>
void showFields(const NetworkPage &page, const Fields &fields,
                const Bound<Fields, QString> (&lines)[LineCount],
                const Bound<Fields, int> (&lists)[ListCount])
{
    for (const auto &line : lines)
        static_cast<QLineEdit *>(page.control(QString::fromLatin1(line.name)))
            ->setText(fields.*line.member);
    for (const auto &list : lists)
        setIndex(static_cast<QComboBox *>(page.control(QString::fromLatin1(list.name))),
                 fields.*list.member);
}

QGridLayout *gridOf(QGroupBox *box)
{
    return PageToolkit::groupGrid(box, Spacing, 4);
}

} // namespace

// The session has to outlive the page, which keeps a reference to it and shows its list as a table
// model. Opening a web address goes through m_openUrl, set here to the desktop's handler.
NetworkPage::NetworkPage(ModuleSession &session, QWidget *parent)
    : QWidget(parent), m_session(session),
      m_openUrl([](const QString &url) { QDesktopServices::openUrl(QUrl(url)); })
{
    setObjectName(QStringLiteral("NetworkPage"));
    UiLook::usePageBackground(this);
    setFont(UiLook::uiFont());

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(10, 8, 10, 8);
    page->setSpacing(Spacing);
    page->addWidget(buildSearchGroup(), 1);
    auto *groups = new QHBoxLayout;
    groups->setSpacing(Spacing);
    // Both groups take the row's full height, so their lower edges line up.
    groups->addWidget(buildBasicGroup(), 0);
    groups->addWidget(buildPortGroup(), 1);
    page->addLayout(groups);

    connect(&m_session, &ModuleSession::fieldsCleared, this, &NetworkPage::clearValueFields);
    connect(&m_session, &ModuleSession::configurationLoaded, this, &NetworkPage::showConfiguration);
    connect(&m_session, &ModuleSession::advancedEditableChanged, this, &NetworkPage::updateEnabled);
    connect(&m_session, &ModuleSession::credentialsUnlockedChanged, this,
            &NetworkPage::updateEnabled);
    // The state is stored, not just applied to the button, because updateEnabled() sets the button
    // again from m_portSaveEnabled whenever it runs.
    connect(&m_session, &ModuleSession::portSaveEnabledChanged, this, [this](bool enabled) {
        m_portSaveEnabled = enabled;
        updateEnabled();
    });
    // setChecked() does not emit clicked, so following the session here does not run
    // portRadioClicked() and call the session again.
    connect(&m_session, &ModuleSession::checkedPortChanged, this, [this](int port) {
        for (int i = 0; i < 3; ++i)
            m_portRadios[size_t(i)]->setChecked(i == port);
    });
    connect(&TextTables::instance(), &TextTables::languageChanged, this, &NetworkPage::retranslate);

    // Has to precede the first fill: the lists are empty until refillLists() has run, and
    // setIndex() would turn each index into -1.
    retranslate();
    // A configuration may have been loaded before the page existed, in which case its signal has
    // already passed; the page therefore asks for the current state.
    if (m_session.loaded())
        showConfiguration();
    else
        clearValueFields();
    updateEnabled();
}

QLabel *NetworkPage::label(const char *textKey)
{
    return m_captions.label(this, textKey);
}

// Names have to be unique across the page, since control() returns one widget per name. A
// maxLength of 0 or less keeps Qt's own limit.
QLineEdit *NetworkPage::edit(const QString &name, int maxLength)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(name);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    m_named.insert(name, field);
    return field;
}

// keys sets the number of entries. Where a key is null, the text at the same position in fixed is
// shown untranslated, so fixed has to reach at least that far. The box itself is filled later, by
// refillLists().
QComboBox *NetworkPage::list(const QString &name, std::vector<const char *> keys, QStringList fixed)
{
    auto *box = new QComboBox(this);
    box->setObjectName(name);
    m_named.insert(name, box);
    m_lists.push_back({box, std::move(keys), std::move(fixed)});
    return box;
}

QPushButton *NetworkPage::button(const QString &name, const char *textKey)
{
    auto *push = new QPushButton(this);
    push->setObjectName(name);
    push->setAutoDefault(false);
    m_named.insert(name, push);
    m_captions.add(push, textKey);
    return push;
}

// Gives null for an unknown name. The callers in the page use the result without a test, so a
// renamed control has to be renamed in the tables and lookups too.
QWidget *NetworkPage::control(const QString &name) const
{
    return m_named.value(name);
}

QGroupBox *NetworkPage::buildSearchGroup()
{
    QGroupBox *group = m_captions.group(this, "NAMESPACE_SETTING_NETWORK::String_Search_List");
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(8, 6, 8, 8);
    row->setSpacing(Spacing);

    m_view = new QTableView(group);
    m_view->setObjectName(QStringLiteral("searchList"));
    m_view->setModel(&m_session.list());
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->setColumnWidth(ModuleSearchList::NameColumn, 200);
    m_view->setColumnWidth(ModuleSearchList::IpColumn, 150);
    m_view->setColumnWidth(ModuleSearchList::MacColumn, 190);
    m_view->setMinimumHeight(96);
    // The list sorts itself by the shared order; the view's own sorting would fight it.
    m_view->setSortingEnabled(false);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_session.list().sortByClick(column); });
    connect(m_view, &QTableView::clicked, this,
            [this](const QModelIndex &index) { rowClicked(index.row()); });
    row->addWidget(m_view, 1);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(Spacing);
    QPushButton *search =
        button(QStringLiteral("searchDevice"), "NAMESPACE_MATRIX::Button_SearchDevice");
    QPushButton *viaUart =
        button(QStringLiteral("findViaUart"), "NAMESPACE_MATRIX::Button_FindViaUART");
    QPushButton *website =
        button(QStringLiteral("openWebsite"), "NAMESPACE_MATRIX::Button_OpenWeb");
    QPushButton *defaults =
        button(QStringLiteral("loadDefault"), "NAMESPACE_MATRIX::Button_LoadDefault");
    for (QPushButton *push : {search, viaUart, website, defaults}) {
        push->setMinimumWidth(130);
        buttons->addWidget(push);
    }
    buttons->addStretch(1);
    row->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, [this] { m_session.searchDevice(); });
    connect(viaUart, &QPushButton::clicked, this, [this] { m_session.findViaUart(); });
    connect(website, &QPushButton::clicked, this, &NetworkPage::openWebsiteClicked);
    connect(defaults, &QPushButton::clicked, this, &NetworkPage::loadDefaultClicked);
    return group;
}

QGroupBox *NetworkPage::buildBasicGroup()
{
    QGroupBox *group = m_captions.group(this, "NAMESPACE_SETTING_NETWORK::String_Basic_Config");
    QGridLayout *grid = gridOf(group);

    QLineEdit *name = edit(QStringLiteral("deviceName"), ModuleConfigRecord::DeviceNameSize);
    QLineEdit *mac = edit(QStringLiteral("macAddress"));
    mac->setReadOnly(true);
    QComboBox *ipType =
        list(QStringLiteral("ipType"), {"NAMESPACE_SETTING_NETWORK::String_Dynamic_IP",
                                        "NAMESPACE_SETTING_NETWORK::String_Static_IP"});
    QLineEdit *ip = edit(QStringLiteral("staticIp"), 15);
    QLineEdit *mask = edit(QStringLiteral("subnetMask"), 15);
    QLineEdit *gateway = edit(QStringLiteral("gateway"), 15);
    for (QLineEdit *address : {ip, mask, gateway}) {
        address->setValidator(addressValidator(address));
        m_ipFields.append(address);
    }
    QLineEdit *upnp = edit(QStringLiteral("upnpPort"), 5);
    QLineEdit *http = edit(QStringLiteral("httpPort"), 5);
    QLineEdit *deviceId = edit(QStringLiteral("deviceId"), 5);
    QLineEdit *idType = edit(QStringLiteral("deviceIdType"), 3);
    for (QLineEdit *number : {upnp, http, deviceId, idType})
        number->setValidator(numberValidator(5, number));
    QLineEdit *user = edit(QStringLiteral("userName"), ModuleConfigRecord::CredentialSize);
    QLineEdit *password = edit(QStringLiteral("password"), ModuleConfigRecord::CredentialSize);
    password->setEchoMode(QLineEdit::Password);

    const int placed =
        placeFields(grid, 0,
                    {
                        {"String_DeviceName", name, nullptr},
                        {"String_MACAddress", mac, nullptr},
                        {"NAMESPACE_SETTING_NETWORK::String_IP_Type", ipType, nullptr},
                        {"NAMESPACE_SETTING_NETWORK::String_Static_IP", ip, nullptr},
                        {"NAMESPACE_SETTING_NETWORK::String_Sub_Mask", mask, nullptr},
                        {"NAMESPACE_SETTING_NETWORK::String_Gateway", gateway, nullptr},
                        {"NAMESPACE_SETTING_NETWORK::String_UPNP_Port", upnp, &m_advanced},
                        {"NAMESPACE_SETTING_NETWORK::String_HTTP_Port", http, &m_advanced},
                        {"NAMESPACE_SETTING_NETWORK::String_Device_ID", deviceId, &m_advanced},
                        {"NAMESPACE_SETTING_NETWORK::String_Device_Type", idType, &m_advanced},
                        {"NAMESPACE_SETTING_NETWORK::String_User_Name", user, &m_credentials},
                        {"NAMESPACE_SETTING_NETWORK::String_Password", password, &m_credentials},
                    },
                    110, 0);
    QPushButton *save =
        button(QStringLiteral("saveBasic"), "NAMESPACE_SETTING_NETWORK::String_Save_Config");
    grid->addWidget(save, placed / 2, 3, Qt::AlignRight);
    connect(save, &QPushButton::clicked, this, &NetworkPage::saveBasicClicked);
    connect(ipType, &QComboBox::currentIndexChanged, this, &NetworkPage::updateEnabled);
    return group;
}

QGroupBox *NetworkPage::buildPortGroup()
{
    QGroupBox *group =
        m_captions.group(this, "NAMESPACE_SETTING_NETWORK::String_Select_Config_Port");
    QGridLayout *grid = gridOf(group);

    auto *radios = new QHBoxLayout;
    radios->setSpacing(12);
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::number(i + 1), group);
        radio->setObjectName(QStringLiteral("port%1").arg(i + 1));
        m_named.insert(radio->objectName(), radio);
        m_portRadios[size_t(i)] = radio;
        radios->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, i] { portRadioClicked(i); });
    }
    radios->addStretch(1);
    grid->addLayout(radios, 0, 0, 1, 4);

    QStringList bauds;
    for (quint32 baud : BaudRates)
        bauds << QString::number(baud);
    QComboBox *baud =
        list(QStringLiteral("baudRate"), std::vector<const char *>(bauds.size(), nullptr), bauds);
    QComboBox *parity = list(QStringLiteral("parity"), {"Parity_None", "Parity_Odd", "Parity_Even",
                                                        "Parity_Mark", "Parity_Space"});
    QComboBox *dataBits = list(QStringLiteral("dataBits"), {nullptr, nullptr, nullptr, nullptr},
                               {"5", "6", "7", "8"});
    QComboBox *stopBits = list(QStringLiteral("stopBits"), {nullptr, nullptr}, {"1", "2"});
    QComboBox *flow =
        list(QStringLiteral("flowControl"), {"NAMESPACE_SETTING_NETWORK::String_None",
                                             "NAMESPACE_SETTING_NETWORK::String_Hardware",
                                             "NAMESPACE_SETTING_NETWORK::String_RS485"});
    QComboBox *workMode =
        list(QStringLiteral("workMode"), {"NAMESPACE_SETTING_NETWORK::String_UDP",
                                          "NAMESPACE_SETTING_NETWORK::String_TCP_Client",
                                          "NAMESPACE_SETTING_NETWORK::String_UDP_Server",
                                          "NAMESPACE_SETTING_NETWORK::String_TCP_Server",
                                          "NAMESPACE_SETTING_NETWORK::String_HTTPD_Client",
                                          "NAMESPACE_SETTING_NETWORK::String_Web_To_Serial",
                                          "NAMESPACE_SETTING_NETWORK::String_TCP_Auto"});
    QLineEdit *devicePort = edit(QStringLiteral("devicePort"), 5);
    QLineEdit *pcPort = edit(QStringLiteral("pcPort"), 5);
    for (QLineEdit *number : {devicePort, pcPort})
        number->setValidator(numberValidator(5, number));
    QLineEdit *pcAddress = edit(QStringLiteral("pcAddress"), ModuleConfigRecord::PcAddressSize);
    QComboBox *modbus =
        list(QStringLiteral("modbus"), {"NAMESPACE_SETTING_NETWORK::String_None",
                                        "NAMESPACE_SETTING_NETWORK::String_Modbus_TCP"});
    QLineEdit *packageLength = edit(QStringLiteral("packageLength"), 10);
    packageLength->setValidator(numberValidator(10, packageLength));
    QLineEdit *packageTime = edit(QStringLiteral("packageTime"), 3);
    packageTime->setValidator(numberValidator(3, packageTime));
    QStringList counts;
    for (int i = 1; i <= ConnectionCountMax; ++i)
        counts << QString::number(i);
    QComboBox *connections = list(QStringLiteral("connectionCount"),
                                  std::vector<const char *>(counts.size(), nullptr), counts);
    QComboBox *style = list(QStringLiteral("serverStyle"),
                            {"NAMESPACE_SETTING_NETWORK::String_TransparentTransmission",
                             "NAMESPACE_SETTING_NETWORK::String_AsID_NoDiscard",
                             "NAMESPACE_SETTING_NETWORK::String_AsID_NoBroadcast"});
    auto *sync = new QCheckBox(this);
    sync->setObjectName(QStringLiteral("syncBaud"));
    m_named.insert(sync->objectName(), sync);
    m_captions.add(sync, "NAMESPACE_SETTING_NETWORK::String_Sync_BaudRate");

    grid->addWidget(label("NAMESPACE_SETTING_UART::String_BaudRate"), 1, 0);
    grid->addWidget(baud, 1, 1);
    baud->setMaximumWidth(110);
    m_lineLabel = new QLabel(this);
    grid->addWidget(m_lineLabel, 1, 2);
    auto *line = new QHBoxLayout;
    line->setSpacing(2);
    for (QComboBox *box : {parity, dataBits, stopBits})
        line->addWidget(box, box == parity ? 2 : 1);
    grid->addLayout(line, 1, 3);

    // The left column's values are short; the room goes to the long list texts on the right.
    const int placed = placeFields(
        grid, 2,
        {
            {"NAMESPACE_SETTING_UART::String_StreamControl", flow, nullptr},
            {"NAMESPACE_SETTING_NETWORK::String_Work_Mode", workMode, &m_advanced},
            {"NAMESPACE_SETTING_NETWORK::String_Device_Port", devicePort, nullptr},
            {"NAMESPACE_SETTING_NETWORK::String_PC_Port", pcPort, nullptr},
            {"NAMESPACE_SETTING_NETWORK::String_PC_IP_or_Domain", pcAddress, &m_advanced},
            {"NAMESPACE_SETTING_NETWORK::String_Modbus_TCP", modbus, &m_advanced},
            {"NAMESPACE_SETTING_NETWORK::String_Package_Length", packageLength, &m_advanced},
            {"NAMESPACE_SETTING_NETWORK::String_Package_Time", packageTime, &m_advanced},
            {"NAMESPACE_SETTING_NETWORK::String_TCP_NUM", connections, &m_advanced},
        },
        100, 110);
    // The style texts are the longest of the group: their list gets a row of its own.
    const int styleRow = 2 + (placed + 1) / 2;
    QLabel *styleLabel = label("NAMESPACE_SETTING_NETWORK::String_TCP_Mode");
    grid->addWidget(styleLabel, styleRow, 0);
    grid->addWidget(style, styleRow, 1, 1, 3);
    m_advanced << styleLabel << style;
    const int last = styleRow + 1;
    grid->addWidget(sync, last, 0, 1, 3);
    m_advanced << sync;
    m_savePort =
        button(QStringLiteral("savePort"), "NAMESPACE_SETTING_NETWORK::String_Save_Config");
    grid->addWidget(m_savePort, last, 3, Qt::AlignRight);
    grid->setColumnStretch(3, 1);
    connect(m_savePort, &QPushButton::clicked, this, &NetworkPage::savePortClicked);
    return group;
}

// Fills the grid row by row with two label and field pairs per row. With firstLine 2, index 5
// lands in row 2 + 5 / 2 = 4, label in column 2 and field in column 3. Returns the number of
// fields placed, from which the callers work out the next free row. A leftMaximumWidth of 0 sets
// no cap.
int NetworkPage::placeFields(QGridLayout *grid, int firstLine,
                             std::initializer_list<PlacedField> fields, int minimumWidth,
                             int leftMaximumWidth)
{
    int index = 0;
    for (const PlacedField &placed : fields) {
        QLabel *text = label(placed.key);
        const int line = firstLine + index / 2;
        const int column = (index % 2) * 2;
        grid->addWidget(text, line, column);
        grid->addWidget(placed.field, line, column + 1);
        placed.field->setMinimumWidth(minimumWidth);
        if (column == 0 && leftMaximumWidth > 0)
            placed.field->setMaximumWidth(leftMaximumWidth);
        // Label and field join the group together, so the caption is greyed along with its value.
        if (placed.group)
            *placed.group << text << placed.field;
        ++index;
    }
    return index;
}

// Returns true for the one id handled here and false for others. The controls are not touched
// directly: they follow advancedEditableChanged, which the constructor connects to
// updateEnabled().
bool NetworkPage::command(int id, int)
{
    if (id != CommandAdvanced)
        return false;
    m_session.toggleAdvancedEditable();
    return true;
}

void NetworkPage::retranslate()
{
    m_captions.retranslate();
    m_lineLabel->setText(uiText("NAMESPACE_SETTING_UART::String_Parity") + QLatin1Char('/') +
                         uiText("NAMESPACE_SETTING_UART::String_DataBit") + QLatin1Char('/') +
                         uiText("NAMESPACE_SETTING_UART::String_StopBit"));
    refillLists();
    m_session.list().retranslate();
}

void NetworkPage::refillLists()
{
    for (const ListTexts &entry : m_lists) {
        // Has to be read before clear(), which resets it to -1. It can be restored because the
        // entries come back in the same number and order.
        const int current = entry.box->currentIndex();
        // Without the blocker, emptying and refilling ipType would run updateEnabled() with
        // passing indexes.
        const QSignalBlocker blocker(entry.box);
        entry.box->clear();
        for (size_t i = 0; i < entry.keys.size(); ++i)
            entry.box->addItem(entry.keys[i] ? uiText(entry.keys[i])
                                             : entry.fixed.at(qsizetype(i)));
        // Also matters on the first run: Qt selects the first entry added to an empty box, and the
        // saved -1 takes that choice back.
        entry.box->setCurrentIndex(current);
    }
}

BasicFields NetworkPage::basicFields() const
{
    return readFields(*this, BasicLines, BasicLists);
}

PortFields NetworkPage::portFields() const
{
    PortFields fields = readFields(*this, PortLines, PortLists);
    fields.syncBaud = static_cast<QCheckBox *>(control("syncBaud"))->isChecked();
    return fields;
}

// Empties the page first, so values of the module shown before do not stand beside the new row
// while its answer is awaited. The credentials survive the clearing and are used for the request.
void NetworkPage::rowClicked(int position)
{
    clearValueFields();
    QString userName = lineText(control("userName"));
    QString password = lineText(control("password"));
    takeCredentials(userName, password);
    m_session.readConfig(position, userName, password);
}

// Both strings are passed in and out: the session can fill them, and the result is written back so
// that the page shows what the caller goes on to use.
void NetworkPage::takeCredentials(QString &userName, QString &password)
{
    m_session.fillDefaultCredentials(userName, password);
    static_cast<QLineEdit *>(control("userName"))->setText(userName);
    static_cast<QLineEdit *>(control("password"))->setText(password);
}

void NetworkPage::clearValueFields()
{
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it) {
        // Name and password are skipped because rowClicked() reads them right after clearing, for
        // the next request.
        if (it.key() == QLatin1String("userName") || it.key() == QLatin1String("password"))
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(it.value()))
            line->clear();
        else if (auto *box = qobject_cast<QComboBox *>(it.value()))
            setIndex(box, -1);
        else if (auto *check = qobject_cast<QCheckBox *>(it.value()))
            check->setChecked(false);
    }
    // Needed because setIndex() blocks the signal: with ipType at -1 the address fields have to be
    // disabled.
    updateEnabled();
}

// updateEnabled() comes last, since it reads the ipType that showBasic() has just set.
void NetworkPage::showConfiguration()
{
    showBasic();
    for (int i = 0; i < 3; ++i)
        m_portRadios[size_t(i)]->setChecked(i == m_session.checkedPort());
    showPort();
    updateEnabled();
}

// userName and password are among BasicLines, so credentials typed before are overwritten here
// too.
void NetworkPage::showBasic()
{
    showFields(*this, basicFieldsFrom(m_session.record().baseBlock), BasicLines, BasicLists);
}

// The session decides what the checked port displays; the check box is set separately, as it is in
// no table.
void NetworkPage::showPort()
{
    const PortDisplay display = m_session.displayPort(m_session.checkedPort());
    showFields(*this, display.fields, PortLines, PortLists);
    static_cast<QCheckBox *>(control("syncBaud"))->setChecked(display.fields.syncBaud);
}

// Works out each state afresh from the session and the page, so it can be called repeatedly and in
// any order once the controls are built.
void NetworkPage::updateEnabled()
{
    const bool advanced = m_session.advancedEditable();
    for (QWidget *widget : std::as_const(m_advanced))
        widget->setEnabled(advanced);
    // Either condition is enough: advanced editing opens the credentials as well, while unlocking
    // them leaves the advanced fields as they are.
    const bool credentials = advanced || m_session.credentialsUnlocked();
    for (QWidget *widget : std::as_const(m_credentials))
        widget->setEnabled(credentials);
    // 1 is the position of the static entry in the list made by buildBasicGroup(), so the two have
    // to change together. With no choice, -1, the addresses are locked.
    const bool staticIp = listIndex(control("ipType")) == 1;
    for (QWidget *widget : std::as_const(m_ipFields))
        widget->setEnabled(staticIp);
    // Before a configuration is loaded, three ports can be chosen. Afterwards a module with two
    // ports leaves the third radio disabled.
    const int enabledPorts = m_session.loaded() ? m_session.portCount() : 3;
    for (int i = 0; i < 3; ++i)
        m_portRadios[size_t(i)]->setEnabled(i < enabledPorts);
    m_savePort->setEnabled(m_portSaveEnabled);
}

// The marks are set from checkedPort() and not from the clicked index, so the page shows what the
// session holds. Without a configuration the fields keep their contents.
void NetworkPage::portRadioClicked(int port)
{
    m_session.setCheckedPort(port);
    for (int i = 0; i < 3; ++i)
        m_portRadios[size_t(i)]->setChecked(i == m_session.checkedPort());
    if (m_session.loaded())
        showPort();
}

// With a configuration loaded, the credentials in fields are written back after the call; other
// edits are not rewritten here.
void NetworkPage::saveBasicClicked()
{
    BasicFields fields = basicFields();
    m_session.saveBasic(fields);
    if (m_session.loaded()) {
        static_cast<QLineEdit *>(control("userName"))->setText(fields.userName);
        static_cast<QLineEdit *>(control("password"))->setText(fields.password);
    }
}

// Here the defaults are filled in after the call, unlike in rowClicked() and loadDefaultClicked(),
// and not at all when the configuration came via UART.
void NetworkPage::savePortClicked()
{
    QString userName = lineText(control("userName"));
    QString password = lineText(control("password"));
    m_session.savePort(portFields(), userName, password);
    if (m_session.loaded() && !m_session.viaUart())
        takeCredentials(userName, password);
}

// Does nothing without a loaded configuration. The credentials are completed and shown first,
// because the request is made with them.
void NetworkPage::loadDefaultClicked()
{
    if (!m_session.loaded())
        return;
    QString userName = lineText(control("userName"));
    QString password = lineText(control("password"));
    takeCredentials(userName, password);
    m_session.loadDefault(userName, password);
}

void NetworkPage::openWebsiteClicked()
{
    const QString url = m_session.websiteUrl();
    // An empty address means there is nothing to open, and an unset m_openUrl is not called.
    if (!url.isEmpty() && m_openUrl)
        m_openUrl(url);
}

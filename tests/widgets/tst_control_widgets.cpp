// The control-table creator, Move and Retext, and the login dialog, offscreen.
#include "base/account_fixtures.h"
#include "base/text_tables.h"
#include "shell/login_dialog.h"
#include "widgets/control_table_fixtures.h"
#include "widgets/control_table_widget.h"
#include "widgets/look.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Both types store a corner plus width and height, so the fields copy straight across with no
// right or bottom edge to convert.
QRect toQRect(const ControlRect &rect)
{
    return QRect(rect.x, rect.y, rect.width, rect.height);
}

// Builds a table with one group and no layout yet. The caller still has to set positions and sizes
// and call solve() before handing the table to ControlTableWidgets::create().
ControlTable singleGroup(const QString &className, std::vector<ControlEntry> controls)
{
    ControlTable table;
    table.groups = {ControlGroup{className, 0, 0, std::move(controls)}};
    return table;
}

} // namespace

// Qt Test runs the private slots in declaration order on one instance, so the members below
// outlive a single test. The tests that need accounts therefore begin with freshAccounts(), while
// the table tests build everything they use as locals. The function ending in _data feeds its rows
// to the test of the same name and is not run as a test itself.
class TestControlWidgets : public QObject
{
    Q_OBJECT

private slots:
    void creatorMapsClassAndStyle_data();
    void creatorMapsClassAndStyle();
    void zeroStylesInheritFromControlZero();
    void uartTableIsCreatedAtItsRectangles();
    void unknownClassEndsOnlyItsGroup();
    void moveAndRetextAfterLanguageSwitch();
    void controlsReportCommands();

    void loginRejectsWrongThenAcceptsRightPassword();
    void loginWithAnotherAccountIsDenied();
    void modifyChangesThePassword();
    void administratorAccessIsAskedOncePerRun();
    void loginTextsFitInTheProgramFont();

private:
    // The order of these three matters: the settings are built from the installation's paths and
    // the account store from the settings. Members are destroyed in reverse, so each one goes
    // before the object it was built from.
    std::unique_ptr<Installation> m_installation;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<AccountStore> m_accounts;
    // Declared outside the slots section so that Qt Test does not run it as a test.
    void freshAccounts();
};

// The column types must match the QFETCH types in the test exactly, hence the uint() around each
// style expression. The expected class is a byte array because the meta-object reports class names
// as plain char strings.
void TestControlWidgets::creatorMapsClassAndStyle_data()
{
    using namespace ControlStyle;
    QTest::addColumn<QString>("className");
    QTest::addColumn<uint>("style");
    QTest::addColumn<QByteArray>("widgetClass");

    QTest::newRow("label") << ControlClass::Static << uint(Visible) << QByteArray("QLabel");
    // The next four rows share the class Button, so the style bits alone must decide between push
    // button, check box, radio button and frame.
    QTest::newRow("push button") << ControlClass::Button << uint(Visible | PushButton)
                                 << QByteArray("QPushButton");
    QTest::newRow("check box") << ControlClass::Button << uint(Visible | CheckBox)
                               << QByteArray("QCheckBox");
    QTest::newRow("radio button") << ControlClass::Button << uint(Visible | RadioButton)
                                  << QByteArray("QRadioButton");
    QTest::newRow("group frame") << ControlClass::Button << uint(Visible | GroupBox)
                                 << QByteArray("QGroupBox");
    // The name is compared exactly, not through inheritance, so this row expects the
    // ControlComboBox subclass and a plain QComboBox would fail it.
    QTest::newRow("combo box") << ControlClass::ComboBox << uint(Visible | DropDownList)
                               << QByteArray("ControlComboBox");
    QTest::newRow("edit") << ControlClass::Edit << uint(Visible) << QByteArray("QLineEdit");
    // Differs from the row above only by MultiLine, which must turn the single-line field into a
    // QPlainTextEdit.
    QTest::newRow("multi-line edit")
        << ControlClass::Edit << uint(Visible | MultiLine) << QByteArray("QPlainTextEdit");
    QTest::newRow("slider") << ControlClass::TrackBar << uint(Visible) << QByteArray("QSlider");
    QTest::newRow("progress bar") << ControlClass::Progress << uint(Visible)
                                  << QByteArray("QProgressBar");
    QTest::newRow("list") << ControlClass::ListBox << uint(Visible) << QByteArray("QListWidget");
}

// Runs once per row: lays out a single control, creates it and compares its exact class, parent
// and rectangle.
void TestControlWidgets::creatorMapsClassAndStyle()
{
    QFETCH(QString, className);
    QFETCH(uint, style);
    QFETCH(QByteArray, widgetClass);

    ControlTable table = singleGroup(className, {control(10, 0, Placement::Fixed, nullptr, style)});
    // Position 5, 6 and size 70 by 30 must come back unchanged as QRect(5, 6, 70, 30) once solve()
    // has filled in the rectangle.
    table.setPosition(10, 5, 6);
    table.setSize(10, 70, 30);
    QVERIFY(table.solve().solved);
    QWidget page;
    // Declared after the page and so destroyed before it, while the created child widgets still
    // exist.
    ControlTableWidgets widgets;
    QVERIFY(widgets.create(table, &page, page.font()));
    QWidget *created = widgets.widget(10);
    QVERIFY(created);
    QCOMPARE(QByteArray(created->metaObject()->className()), widgetClass);
    QCOMPARE(created->parentWidget(), &page);
    QCOMPARE(created->geometry(), QRect(5, 6, 70, 30));
}

// Controls 2 and 5 are given no style of their own and must take that of the first control in
// their group. Control 3 has its own style and must take nothing from control 1, so it is neither
// a password field nor visible.
void TestControlWidgets::zeroStylesInheritFromControlZero()
{
    using namespace ControlStyle;
    ControlTable table;
    ControlGroup edits{ControlClass::Edit,
                       0,
                       0,
                       {control(1, 0, Placement::Fixed, nullptr, Visible | Password | ReadOnly),
                        control(2, 0, 0x24), control(3, 0, 0x24, nullptr, Hidden | Disabled)}};
    edits.controls[0].extendedStyle = ControlExtendedStyle::ClientEdge;
    edits.controls[1].extendedStyle = ControlExtendedStyle::Inherit;
    ControlGroup labels{
        ControlClass::Static,
        0,
        0,
        {control(4, 0, Placement::Fixed, nullptr, Visible | AlignRight), control(5, 0, 0x24)}};
    labels.controls[0].extendedStyle = ControlExtendedStyle::ClientEdge;
    labels.controls[1].extendedStyle = ControlExtendedStyle::Inherit;
    // The groups are copied into the table here, so the extended styles have to be set on the
    // local variables before this line.
    table.groups = {edits, labels};
    // Only the first control of each group gets a size; solve() must still succeed for the
    // controls placed relative to others.
    for (int id : {1, 4})
        table.setSize(id, 50, 20);
    QVERIFY(table.solve().solved);

    QWidget page;
    ControlTableWidgets widgets;
    QVERIFY(widgets.create(table, &page, page.font()));
    // A child of a hidden parent always reports itself as not visible. Without show() the check on
    // control 3 would prove nothing and the one on control 2 would fail.
    page.show();
    auto *inherited = widgets.widgetAs<QLineEdit>(2);
    QCOMPARE(inherited->echoMode(), QLineEdit::Password);
    QVERIFY(inherited->isReadOnly());
    auto *own = widgets.widgetAs<QLineEdit>(3);
    QCOMPARE(own->echoMode(), QLineEdit::Normal);
    QVERIFY(!own->isVisible());
    QVERIFY(!own->isEnabled());
    QVERIFY(inherited->isVisible());

    auto *label = widgets.widgetAs<QLabel>(5);
    // Tested as a bit because the alignment value also carries the vertical flags.
    QVERIFY(label->alignment() & Qt::AlignRight);
    QCOMPARE(label->frameShadow(), QFrame::Sunken); // extended style -1: control 0's
}

// Creates the real UART table and compares each widget with its solved rectangle, then spot-checks
// widget types and texts by control id.
void TestControlWidgets::uartTableIsCreatedAtItsRectangles()
{
    ControlTable table = uartSettingTable();
    QVERIFY(table.solve().solved);
    QWidget page;
    QFont font = page.font();
    // Changes a copy only; the page keeps its own font. Children at 13 points must have received
    // the font passed to create().
    font.setPointSize(13);
    ControlTableWidgets widgets;
    QVERIFY(widgets.create(table, &page, font));

    for (const ControlGroup &group : table.groups) {
        for (const ControlEntry &entry : group.controls) {
            QWidget *created = widgets.widget(entry.rule.id);
            QVERIFY(created);
            QCOMPARE(created->geometry(), toQRect(entry.rect));
            QCOMPARE(created->font().pointSize(), 13);
        }
    }
    QCOMPARE(widgets.widgetAs<QLabel>(5506)->text(), uiText("NAMESPACE_SETTING_UART::String_Port"));
    QVERIFY(!widgets.widgetAs<QComboBox>(5514)->isEditable());
    for (int id : {5503, 5504, 5505})
        QVERIFY(widgets.widgetAs<QCheckBox>(id));
    for (int id : {5500, 5501, 5502})
        QVERIFY(widgets.widgetAs<QPushButton>(id));
    QCOMPARE(widgets.widgetAs<QPushButton>(5502)->text(),
             uiText("NAMESPACE_SETTING_UART::Button_Disonnect"));
}

// Checks that a group whose class cannot be created is given up as a whole, while the groups after
// it are still built and create() reports the failure by returning false.
void TestControlWidgets::unknownClassEndsOnlyItsGroup()
{
    ControlTable table;
    table.groups = {
        ControlGroup{QStringLiteral("NoSuchClass"),
                     0,
                     0,
                     {control(1, 0, Placement::Fixed, "String_Login", ControlStyle::Visible),
                      control(2, 0, 0x24)}},
        ControlGroup{ControlClass::Static, 0, 0, {control(3, 0, Placement::Fixed)}},
    };
    for (int id : {1, 3})
        table.setSize(id, 40, 20);
    QVERIFY(table.solve().solved);

    // It is not passed to create(), yet it collects what is reported while it lives, so it has to
    // exist before the call.
    RecordingNotifier notifier;
    QWidget page;
    ControlTableWidgets widgets;
    QVERIFY(!widgets.create(table, &page, page.font()));
    // The failing group holds two controls but yields one message: the group is abandoned at
    // control 1 and control 2 is not attempted.
    QCOMPARE(notifier.messages().size(), 1);
    QCOMPARE(notifier.messages().at(0).severity, Severity::Error);
    QCOMPARE(notifier.messages().at(0).caption, QStringLiteral("ERROR"));
    QCOMPARE(notifier.messages().at(0).text,
             QStringLiteral("Create window error:%1 @ERROR CODE:1407\r\nNoSuchClass")
                 .arg(uiText("String_Login")));
    QVERIFY(!widgets.widget(1));
    QVERIFY(!widgets.widget(2));
    QVERIFY(widgets.widget(3));

    // Move still moves the other group, and reports the missing widgets.
    table.control(3)->rect.x = 99;
    // The rectangle was edited after solve(), and move() must apply it as it stands: x becomes 99
    // although the call returns false for the missing widgets.
    QVERIFY(!widgets.move(table));
    QCOMPARE(widgets.widget(3)->x(), 99);
}

// Follows one set of widgets through a new layout, a change of texts and the loss of one widget.
// The pointers fetched at the start stay in use throughout, so move() and retext() must update the
// existing widgets, not replace them.
void TestControlWidgets::moveAndRetextAfterLanguageSwitch()
{
    ControlTable table = uartSettingTable();
    QVERIFY(table.solve().solved);
    QWidget page;
    ControlTableWidgets widgets;
    QVERIFY(widgets.create(table, &page, page.font()));
    auto *port = widgets.widgetAs<QLabel>(5506);
    auto *portList = widgets.widgetAs<QComboBox>(5512);
    auto *dtr = widgets.widgetAs<QCheckBox>(5503);
    // A marker that does not come from the table; it must survive both move() and retext().
    widgets.widgetAs<QPushButton>(5501)->setText(QStringLiteral("set by the page"));

    // A rebuilt layout moves the controls.
    table.resetLayout();
    // Only 5506 gets a position and five controls get sizes; solve() derives the rest. That is why
    // 5512 is compared below with its solved rectangle instead of with fixed numbers.
    table.setPosition(5506, 10, 20);
    for (int id : {5506, 5511, 5512, 5500, 5503})
        table.setSize(id, 80, 22);
    QVERIFY(table.solve().solved);
    QVERIFY(widgets.move(table));
    QCOMPARE(port->geometry(), QRect(10, 20, 80, 22));
    QCOMPARE(portList->geometry(), toQRect(table.control(5512)->rect));

    // A language switch changes the texts but not the rectangles.
    QTemporaryDir dir;
    const QString language = dir.filePath(QStringLiteral("Language-Test.ini"));
    QFile file(language);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[SettingPage]\r\nString_Port=Anschluss\r\nString_DTR_DSR=DTR-DSR\r\n");
    // Closing writes out the buffered bytes; loadFile() opens the file by its path and would
    // otherwise possibly find it incomplete.
    file.close();
    QCOMPARE(TextTables::instance().loadFile(language), IniReadResult::Read);
    const QRect before = dtr->geometry();
    // The result is kept and checked only after the reset. A failing QVERIFY returns from the test
    // at once, which would leave the shared text tables in the test language for the tests that
    // follow.
    const bool retexted = widgets.retext(table);
    TextTables::instance().resetToDefaults();
    QVERIFY(retexted);
    // The tables are already back to their defaults here. The widgets keep the loaded texts
    // because they change only when retext() runs again.
    QCOMPARE(port->text(), QStringLiteral("Anschluss"));
    QCOMPARE(dtr->text(), QStringLiteral("DTR-DSR"));
    QCOMPARE(dtr->geometry(), before);
    QCOMPARE(widgets.widgetAs<QPushButton>(5501)->text(), QStringLiteral("set by the page"));

    // A control whose widget is gone ends its group only.
    delete widgets.widget(5507);
    // Two markers show how far the next retext() gets. 5508 shares the broken group and must stay
    // stale, while the check box belongs to another group and must return to its default text.
    widgets.widgetAs<QLabel>(5508)->setText(QStringLiteral("stale"));
    dtr->setText(QStringLiteral("stale"));
    QVERIFY(!widgets.retext(table));
    QCOMPARE(widgets.widgetAs<QLabel>(5508)->text(), QStringLiteral("stale"));
    QCOMPARE(dtr->text(), uiText("NAMESPACE_SETTING_UART::String_DTR_DSR"));
    QVERIFY(!widgets.move(table));
}

// Drives each kind of control as a user would and expects one command per user action, with none
// for changes made by the program.
void TestControlWidgets::controlsReportCommands()
{
    using namespace ControlStyle;
    ControlTable table;
    table.groups = {
        ControlGroup{ControlClass::Button,
                     0,
                     0,
                     {control(1, 0, Placement::Fixed, "String_Login", Visible | PushButton),
                      control(2, 0, 0x24, "String_Modify", Visible | CheckBox)}},
        ControlGroup{
            ControlClass::ComboBox, 0, 0, {control(3, 2, 0x24, nullptr, Visible | DropDownList)}},
        ControlGroup{ControlClass::Edit, 0, 0, {control(4, 3, 0x24, nullptr, Visible)}},
    };
    for (int id : {1, 3, 4})
        table.setSize(id, 120, 26);
    QVERIFY(table.solve().solved);
    QWidget page;
    page.resize(300, 300);
    ControlTableWidgets widgets;
    QVERIFY(widgets.create(table, &page, page.font()));
    page.show();
    // Mouse and key events are simulated below, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QSignalSpy spy(&widgets, &ControlTableWidgets::command);
    QTest::mouseClick(widgets.widget(1), Qt::LeftButton);
    // mouseClick() aims at the centre by default, which can lie outside the clickable part of a
    // wide check box, so the point is given explicitly.
    QTest::mouseClick(widgets.widget(2), Qt::LeftButton, {}, QPoint(6, 13)); // on the box
    auto *combo = widgets.widgetAs<QComboBox>(3);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo->setCurrentIndex(1); // set by the page: not reported
    combo->showPopup();
    combo->hidePopup();
    // Up moves from index 1 to index 0. This is why index 1 was selected beforehand: from index 0
    // the key would change nothing and no SelectionChanged would follow.
    QTest::keyClick(combo, Qt::Key_Up); // the user's choice
    QTest::keyClicks(widgets.widget(4), QStringLiteral("x"));
    widgets.widgetAs<QLineEdit>(4)->setText(QStringLiteral("by the page")); // not reported

    // Flattening the recorded emissions into id and notification pairs lets a single comparison
    // check number, order and kind, so an unwanted extra command fails as surely as a missing one.
    QList<QPair<int, ControlNotification>> seen;
    for (const QList<QVariant> &arguments : spy)
        seen.append({arguments[0].toInt(), arguments[1].value<ControlNotification>()});
    const QList<QPair<int, ControlNotification>> expected = {
        {1, ControlNotification::Clicked},
        {2, ControlNotification::Clicked},
        {3, ControlNotification::DropDown},
        {3, ControlNotification::SelectionChanged},
        {4, ControlNotification::TextEdited}};
    QCOMPARE(seen, expected);
}

// Gives a test its own installation with the default accounts, so that a password changed by one
// test cannot affect the next.
void TestControlWidgets::freshAccounts()
{
    // The old objects are released from the dependent end first. Replacing the installation
    // straight away would destroy it while the old settings and account store, which were built on
    // it, still exist.
    m_accounts.reset();
    m_settings.reset();
    m_installation = std::make_unique<Installation>();
    m_settings = std::make_unique<Settings>(m_installation->paths);
    m_accounts = std::make_unique<AccountStore>(*m_settings);
    QVERIFY(m_accounts->installDefaults());
    m_settings->loadAtStartup();
}

// The dialog is opened with show(), not exec(), so the test keeps control and can read result()
// between the steps.
void TestControlWidgets::loginRejectsWrongThenAcceptsRightPassword()
{
    freshAccounts();
    RecordingNotifier notifier;
    LoginDialog dialog(*m_accounts, Account::Administrator);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), uiText("String_Password_Authentication"));
    QCOMPARE(dialog.accountList()->currentText(), uiText("String_Admin"));
    QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
    QVERIFY(!dialog.confirmField()->isVisible());

    // The same password is used with the other account in loginWithAnotherAccountIsDenied(); for
    // the administrator it counts as wrong.
    QTest::keyClicks(dialog.passwordField(), QStringLiteral("582947"));
    QTest::mouseClick(dialog.button(LoginDialog::IdLogin), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    // A dialog's result is Rejected from the start, so this alone would not show that it stayed
    // open; the visibility check before it does.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(notifier.texts(), QStringList{uiText("String_Password_Error")});
    // keyClicks() adds to what is already in the field, so the second attempt can succeed only if
    // the rejected password was cleared.
    QVERIFY(dialog.passwordField()->text().isEmpty());

    QTest::keyClicks(dialog.passwordField(), QStringLiteral("730264"));
    QTest::keyClick(dialog.passwordField(), Qt::Key_Return); // Login is the default button
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    // Still the one message from the failed attempt: a successful login reports nothing.
    QCOMPARE(notifier.messages().size(), 1);
}

// Expects the access-denied text instead of the password error: the password is accepted for the
// account at index 0, but the dialog was opened for the administrator.
void TestControlWidgets::loginWithAnotherAccountIsDenied()
{
    freshAccounts();
    RecordingNotifier notifier;
    LoginDialog dialog(*m_accounts, Account::Administrator);
    dialog.show();
    dialog.accountList()->setCurrentIndex(0);
    QTest::keyClicks(dialog.passwordField(), QStringLiteral("582947"));
    QTest::mouseClick(dialog.button(LoginDialog::IdLogin), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(notifier.texts(), QStringList{uiText("Hint_Access_Denied")});
}

void TestControlWidgets::modifyChangesThePassword()
{
    freshAccounts();
    RecordingNotifier notifier;
    LoginDialog dialog(*m_accounts, Account::Administrator);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *modify = dialog.button(LoginDialog::IdModify);

    // Modify asks for the current password first; a wrong one must leave the dialog in login mode.
    QTest::keyClicks(dialog.passwordField(), QStringLiteral("wrong!"));
    QTest::mouseClick(modify, Qt::LeftButton);
    QVERIFY(!dialog.modifying());
    QCOMPARE(notifier.texts().last(), uiText("String_Password_Error"));

    QTest::keyClicks(dialog.passwordField(), QStringLiteral("730264"));
    QTest::mouseClick(modify, Qt::LeftButton);
    QVERIFY(dialog.modifying());
    QCOMPARE(dialog.windowTitle(), uiText("String_Modify_Passwd"));
    QVERIFY(dialog.confirmField()->isVisible());
    QVERIFY(!dialog.accountList()->isEnabled());
    QVERIFY(dialog.passwordField()->text().isEmpty());

    // Each attempt isolates one rule: two equal entries of 3 characters fail on length alone, then
    // 7 against 6 characters fail on the comparison. The accepted pair comes last because success
    // ends modify mode.
    const struct
    {
        QString password, confirmation;
        AccountResult result;
    } attempts[] = {{QStringLiteral("abc"), QStringLiteral("abc"), AccountResult::TooShort},
                    {QStringLiteral("n3wpass"), QStringLiteral("n3wpas"), AccountResult::NotEqual},
                    {QStringLiteral("n3wpass"), QStringLiteral("n3wpass"), AccountResult::Changed}};
    for (const auto &attempt : attempts) {
        // Both fields must be emptied after a refused attempt. Leftovers of the second one, 7 and
        // 6 characters long, would make the matching third pair unequal.
        QTest::keyClicks(dialog.passwordField(), attempt.password);
        QTest::keyClicks(dialog.confirmField(), attempt.confirmation);
        QTest::mouseClick(modify, Qt::LeftButton);
        QCOMPARE(notifier.texts().last(), m_accounts->message(attempt.result));
    }
    QVERIFY(!dialog.modifying());
    // The settings hold a digest of the new password, not its text.
    QCOMPARE(m_settings->text(m_settings->CryptInfo_Admin), accountDigest(u"n3wpass"));

    QTest::keyClicks(dialog.passwordField(), QStringLiteral("n3wpass"));
    QTest::mouseClick(dialog.button(LoginDialog::IdLogin), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Covers three requests against one AccessControl: cancelled, granted after a mistyped password,
// and granted again without asking.
void TestControlWidgets::administratorAccessIsAskedOncePerRun()
{
    freshAccounts();
    RecordingNotifier notifier;
    AccessControl access;
    int dialogsSeen = 0;
    // Answers the modal dialog as a user would: wrong password first, then the right one.
    const auto answer = [&](bool cancel) {
        // The request blocks in the modal dialog's own event loop, so the answer is queued
        // beforehand and runs once that loop is spinning. cancel is captured by value because the
        // parameter is gone by then; the other captures live in the test function.
        QTimer::singleShot(0, this, [&, cancel] {
            auto *dialog = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            ++dialogsSeen;
            if (cancel) {
                QTest::mouseClick(dialog->button(LoginDialog::IdCancel), Qt::LeftButton);
                return;
            }
            QTest::keyClicks(dialog->passwordField(), QStringLiteral("000000"));
            QTest::mouseClick(dialog->button(LoginDialog::IdLogin), Qt::LeftButton);
            QTest::keyClicks(dialog->passwordField(), QStringLiteral("730264"));
            QTest::mouseClick(dialog->button(LoginDialog::IdLogin), Qt::LeftButton);
        });
    };

    answer(true);
    QVERIFY(!requestAdministratorAccess(nullptr, *m_accounts, access));
    QVERIFY(!access.granted());
    answer(false);
    QVERIFY(requestAdministratorAccess(nullptr, *m_accounts, access));
    QVERIFY(access.granted());
    QCOMPARE(dialogsSeen, 2);
    // No answer is queued for this call, so it can return only if the grant remembered in access
    // spares the dialog.
    QVERIFY(requestAdministratorAccess(nullptr, *m_accounts, access)); // no dialog this time
    QCOMPARE(dialogsSeen, 2);
    // Three requests leave a single message, the one for the mistyped password; cancelling reports
    // nothing.
    QCOMPARE(notifier.texts(), QStringList{uiText("String_Password_Error")});
}

// Measures the visible labels and the buttons in login mode and again in modify mode, where the
// texts differ, so that a longer text or another font shows up as a failure.
void TestControlWidgets::loginTextsFitInTheProgramFont()
{
    freshAccounts();
    RecordingNotifier notifier;
    LoginDialog dialog(*m_accounts, Account::Administrator);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.font(), UiLook::uiFont());
    for (bool modifying : {false, true}) {
        if (modifying) {
            QTest::keyClicks(dialog.passwordField(), QStringLiteral("730264"));
            QTest::mouseClick(dialog.button(LoginDialog::IdModify), Qt::LeftButton);
            QVERIFY(dialog.modifying());
        }
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            // findChildren() also returns hidden labels; those not in use in the current mode are
            // skipped.
            if (!label->isVisible())
                continue;
            QCOMPARE(label->font(), UiLook::uiFont());
            const int need = label->fontMetrics().horizontalAdvance(label->text());
            // The contents rectangle leaves out frame and margins, so this is the room the text
            // really has. On failure the message names the text that does not fit.
            QVERIFY2(need <= label->contentsRect().width(), qPrintable(label->text()));
            QVERIFY(dialog.rect().contains(label->geometry()));
        }
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            const int need = button->fontMetrics().horizontalAdvance(button->text());
            // Stricter than for labels, since a text as wide as the whole button would leave no
            // room for its frame. Hidden buttons are measured too.
            QVERIFY2(need < button->width(), qPrintable(button->text()));
            QVERIFY(dialog.rect().contains(button->geometry()));
        }
    }
}

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestControlWidgets)
#include "tst_control_widgets.moc"

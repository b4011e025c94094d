// The password prompt, laid out by its own control table. In login mode it asks for the chosen
// account's password; "Modify" first checks that password, then asks for the new one twice.
#include "shell/login_dialog.h"

#include "base/text_tables.h"
#include "base/user_notifier.h"
#include "widgets/look.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int DialogMargin = 20;

// Describes the controls by id, with text keys in place of texts. Many entries name another
// control as their anchor, so a row follows the label it belongs to; sizes and the starting corner
// are added by writeLayout().
ControlTable loginTable()
{
    using namespace ControlStyle;
    const std::uint32_t password = Visible | Password;
    ControlTable table;
    table.groups = {
        ControlGroup{
            ControlClass::Static,
            10,
            10,
            {controlEntry(LoginDialog::IdAccountLabel, 0, Placement::Fixed, "String_UserName",
                          Visible | AlignRight),
             controlEntry(LoginDialog::IdPasswordLabel, 0, 0x24, "String_Passeword"),
             controlEntry(LoginDialog::IdConfirmLabel, 0, 0x24, "String_Passeword_Confirm"),
             controlEntry(LoginDialog::IdHintLabel, 0, 0x24, nullptr, Visible | AlignLeft)}},
        ControlGroup{ControlClass::ComboBox,
                     10,
                     10,
                     {controlEntry(LoginDialog::IdAccountList, LoginDialog::IdAccountLabel, 0,
                                   nullptr, Visible | DropDownList)}},
        ControlGroup{ControlClass::Edit,
                     10,
                     10,
                     {controlEntry(LoginDialog::IdPassword, LoginDialog::IdPasswordLabel, 0,
                                   nullptr, password),
                      controlEntry(LoginDialog::IdConfirm, LoginDialog::IdConfirmLabel, 0)}},
        ControlGroup{
            ControlClass::Button,
            10,
            10,
            {controlEntry(LoginDialog::IdLogin, LoginDialog::IdPasswordLabel, 0x24, "String_Login",
                          Visible | DefaultPushButton),
             controlEntry(LoginDialog::IdCancel, 0, 0x42, "String_Cancel", Visible | PushButton),
             controlEntry(LoginDialog::IdModify, 0, 0x42, "String_Modify")}},
    };
    return table;
}

// The sizes and the fixed corner, written before every solve. The buttons sit below the password
// row when logging in and below the length hint while a new password is chosen.
void writeLayout(ControlTable &table, bool modifying)
{
    table.resetLayout();
    table.setPosition(LoginDialog::IdAccountLabel, DialogMargin, DialogMargin);
    table.setSize(LoginDialog::IdAccountLabel, 110, 26);
    table.setSize(LoginDialog::IdHintLabel, 330, 22);
    table.setSize(LoginDialog::IdAccountList, 210, 26);
    table.setSize(LoginDialog::IdPassword, 210, 26);
    table.setSize(LoginDialog::IdLogin, 100, 30, 0, 6);
    // The anchor is rewritten on each call, because the table keeps the one from the previous
    // mode.
    table.control(LoginDialog::IdLogin)->rule.anchorId =
        modifying ? LoginDialog::IdHintLabel : LoginDialog::IdPasswordLabel;
}

} // namespace

// The order of the steps matters: the table is solved before the widgets are created from it, and
// setModifying() comes last because it reaches for widgets that must already exist.
LoginDialog::LoginDialog(AccountStore &accounts, Account required, QWidget *parent)
    : QDialog(parent), m_accounts(accounts), m_required(required), m_table(loginTable())
{
    setObjectName(QStringLiteral("LoginDialog"));
    // The prompt speaks in the program's own font, not in the desktop's default one.
    setFont(UiLook::uiFont());
    writeLayout(m_table, false);
    m_table.solve();
    m_controls.create(m_table, this, font());

    // chosenAccount() reads index 0 as User and any other index as Administrator, so these two
    // entries must keep their order.
    accountList()->addItem(uiText("String_User"));
    accountList()->addItem(uiText("String_Admin"));
    accountList()->setCurrentIndex(required == Account::User ? 0 : 1);
    if (auto *hint = m_controls.widgetAs<QLabel>(IdHintLabel))
        hint->setText(QStringLiteral("%1: %2")
                          .arg(uiText("String_Passeword_Min_Length"))
                          .arg(MinimumPasswordLength));
    connect(&m_controls, &ControlTableWidgets::command, this, &LoginDialog::onCommand);
    setModifying(false);
}

LoginDialog::~LoginDialog()
{
    // Runs in the destructor's body, while m_controls, through which the fields are found, still
    // exists.
    clearPasswords();
}

QComboBox *LoginDialog::accountList() const
{
    return m_controls.widgetAs<QComboBox>(IdAccountList);
}

QLineEdit *LoginDialog::passwordField() const
{
    return m_controls.widgetAs<QLineEdit>(IdPassword);
}

QLineEdit *LoginDialog::confirmField() const
{
    return m_controls.widgetAs<QLineEdit>(IdConfirm);
}

QPushButton *LoginDialog::button(std::int32_t id) const
{
    return m_controls.widgetAs<QPushButton>(id);
}

void LoginDialog::onCommand(std::int32_t id, ControlNotification notification)
{
    // Other notifications of the controls, such as edits or list changes, need no action here.
    if (notification != ControlNotification::Clicked)
        return;
    switch (id) {
    case IdLogin:
        login();
        break;
    case IdModify:
        modify();
        break;
    case IdCancel:
        // Cancel goes back one step: from choosing a new password to logging in, and from there
        // out of the dialog.
        if (m_modifying)
            setModifying(false);
        else
            reject();
        break;
    default:
        break;
    }
}

Account LoginDialog::chosenAccount() const
{
    return accountList()->currentIndex() == 0 ? Account::User : Account::Administrator;
}

void LoginDialog::login()
{
    if (m_modifying)
        return;
    // The account is compared before the password is looked at, so choosing User where
    // Administrator is required is refused even with the right User password.
    if (chosenAccount() != m_required) {
        clearPasswords();
        tell(Severity::Warning, uiText("Hint_Access_Denied"));
        return;
    }
    const AccountResult result = m_accounts.verify(chosenAccount(), passwordField()->text());
    // The fields are emptied before the result is examined, so no outcome leaves the typed
    // password in them.
    clearPasswords();
    if (result == AccountResult::Accepted) {
        accept();
        return;
    }
    tell(Severity::Warning, m_accounts.message(result));
    passwordField()->setFocus();
}

void LoginDialog::modify()
{
    // The same button serves two steps: the first click checks the current password and switches
    // the mode, the second one submits the new password. m_required plays no part, so the password
    // of either account can be changed.
    if (!m_modifying) {
        // Copied first, because clearPasswords() empties the field before the value is needed
        // again.
        const QString current = passwordField()->text();
        const AccountResult result = m_accounts.verify(chosenAccount(), current);
        clearPasswords();
        if (result != AccountResult::Accepted) {
            tell(Severity::Warning, m_accounts.message(result));
            return;
        }
        m_currentPassword = current;
        setModifying(true);
        return;
    }
    // The account list is disabled in this mode, so the chosen account is still the one whose
    // password was checked in the first step.
    const AccountResult result = m_accounts.change(chosenAccount(), m_currentPassword,
                                                   passwordField()->text(), confirmField()->text());
    passwordField()->clear();
    confirmField()->clear();
    switch (result) {
    case AccountResult::Changed:
        tell(Severity::Information, m_accounts.message(result));
        setModifying(false);
        break;
    case AccountResult::TooShort:
    // The dialog stays in this mode and keeps the checked password, so the user can retype the new
    // one without starting over.
    case AccountResult::NotEqual:
        tell(Severity::Warning, m_accounts.message(result));
        passwordField()->setFocus();
        break;
    default:
        // The new digest may be in effect for this run (SaveFailed), or the stored one changed
        // under us: either way the current password must be checked again.
        tell(Severity::Warning, m_accounts.message(result));
        setModifying(false);
        break;
    }
}

void LoginDialog::setModifying(bool modifying)
{
    m_modifying = modifying;
    if (!modifying) {
        // fill() writes zeros over the characters before clear() lets the string go.
        m_currentPassword.fill(QChar(0));
        m_currentPassword.clear();
    }
    // One label and one field serve both the current and the new password, so the label's text
    // follows the mode.
    m_table.control(IdPasswordLabel)->textKey =
        modifying ? "String_Passeword_New" : "String_Passeword";
    // The sequence is fixed: the new texts go to the widgets, the layout rules are rewritten and
    // solved, the results are moved onto the widgets, and the dialog's size is then taken from the
    // solved extent.
    m_controls.retext(m_table);
    writeLayout(m_table, modifying);
    m_table.solve();
    m_controls.move(m_table);
    setFixedSize(m_table.right() + DialogMargin, m_table.bottom() + DialogMargin);
    setWindowTitle(uiText(modifying ? "String_Modify_Passwd" : "String_Password_Authentication"));
    for (std::int32_t id : {IdConfirmLabel, IdConfirm, IdHintLabel})
        m_controls.widget(id)->setVisible(modifying);
    accountList()->setEnabled(!modifying);
    button(IdLogin)->setEnabled(!modifying);
    // Enter presses the default button, so it logs in or submits the new password according to the
    // mode.
    button(modifying ? IdModify : IdLogin)->setDefault(true);
    button(modifying ? IdLogin : IdModify)->setDefault(false);
    // Each change of mode starts with empty fields, so a password typed in one mode cannot be
    // submitted in the other.
    clearPasswords();
    passwordField()->setFocus();
}

void LoginDialog::tell(Severity severity, const QString &text)
{
    // The caption is the current title, so a caller that also changes the mode has to call this
    // first if the message belongs to the old mode, as modify() does after a change.
    userNotifier().notify(severity, windowTitle(), text);
}

void LoginDialog::clearPasswords()
{
    if (passwordField())
        passwordField()->clear();
    if (confirmField())
        confirmField()->clear();
}

bool requestAdministratorAccess(QWidget *parent)
{
    return requestAdministratorAccess(parent, accountStore(), accessControl());
}

bool requestAdministratorAccess(QWidget *parent, AccountStore &accounts, AccessControl &access)
{
    // A grant is kept in the access object, so the dialog is skipped on later calls that use the
    // same object.
    if (access.granted())
        return true;
    // exec() runs its own event loop and returns when the dialog closes; Cancel leaves the access
    // object as it was.
    LoginDialog dialog(accounts, Account::Administrator, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    access.grant();
    return true;
}

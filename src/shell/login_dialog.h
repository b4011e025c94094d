// The password prompt: choose an account, type its password, log in; or change the password with
// "Modify". Also the entry the main window uses before administrator-only functions.
#pragma once

#include "base/account_digests.h"
#include "base/control_table.h"
#include "base/user_notifier.h"
#include "widgets/control_table_widget.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    // Control ids of the dialog.
    enum : std::int32_t {
        IdAccountLabel = 300,
        IdPasswordLabel = 301,
        IdConfirmLabel = 302,
        IdHintLabel = 303,
        IdAccountList = 304,
        IdPassword = 305,
        IdConfirm = 306,
        IdLogin = 307,
        IdCancel = 308,
        IdModify = 309
    };

    // Accepts only a correct password of the required account.
    LoginDialog(AccountStore &accounts, Account required, QWidget *parent = nullptr);
    ~LoginDialog() override;

    bool modifying() const { return m_modifying; }

    QComboBox *accountList() const;
    QLineEdit *passwordField() const;
    QLineEdit *confirmField() const;
    QPushButton *button(std::int32_t id) const;

private:
    void onCommand(std::int32_t id, ControlNotification notification);
    void login();
    void modify();
    void setModifying(bool modifying);
    Account chosenAccount() const;
    void tell(Severity severity, const QString &text);
    void clearPasswords();

    AccountStore &m_accounts;
    Account m_required;
    ControlTable m_table;
    ControlTableWidgets m_controls;
    bool m_modifying = false;
    // The verified current password while a new one is being chosen; cleared on leaving that mode.
    QString m_currentPassword;
};

// Returns true at once when administrator access was granted earlier in this run; otherwise asks
// for the Administrator password with the login dialog and grants access when it is given.
bool requestAdministratorAccess(QWidget *parent);
bool requestAdministratorAccess(QWidget *parent, AccountStore &accounts, AccessControl &access);

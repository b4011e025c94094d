// The network setting page: the search list, the basic config and port groups of the module
// the user clicked, and the buttons that search, read via UART, open the module's web page,
// load its defaults and save. It shows the ModuleSession and turns clicks into its operations.
#pragma once

#include "netmodule/module_fields.h"
#include "widgets/page_commands.h"
#include "widgets/page_toolkit.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

class ModuleSession;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

class NetworkPage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    static constexpr int CommandAdvanced = 40001; // Ctrl+Shift+F12, forwarded by the main window

    explicit NetworkPage(ModuleSession &session, QWidget *parent = nullptr);

    // Opens a URL with the desktop's browser; replaceable for tests.
    void setUrlOpener(std::function<void(const QString &)> opener)
    {
        m_openUrl = std::move(opener);
    }

    bool command(int id, int param) override;
    void retranslate() override;

    // The page's fields as the coding reads them.
    ModuleFields::BasicFields basicFields() const;
    ModuleFields::PortFields portFields() const;

    QTableView *searchView() const { return m_view; }
    // Controls by name, for tests and screenshots: "deviceName", "staticIp", "port2", ...
    QWidget *control(const QString &name) const;

private:
    struct ListTexts
    {
        QComboBox *box;
        std::vector<const char *> keys; // null entries: fixed texts
        QStringList fixed;
    };

    // A field with its label key and the list that enables it with its label (none: always on).
    struct PlacedField
    {
        const char *key;
        QWidget *field;
        QList<QWidget *> *group;
    };
    // Lays the fields out two to a line from firstLine on, each right of its label; a maximum
    // width above 0 caps the fields of the left column. Returns how many it placed.
    int placeFields(QGridLayout *grid, int firstLine, std::initializer_list<PlacedField> fields,
                    int minimumWidth, int leftMaximumWidth);

    QGroupBox *buildSearchGroup();
    QGroupBox *buildBasicGroup();
    QGroupBox *buildPortGroup();
    QLabel *label(const char *key);
    QLineEdit *edit(const QString &name, int maxLength = 0);
    QComboBox *list(const QString &name, std::vector<const char *> keys, QStringList fixed = {});
    QPushButton *button(const QString &name, const char *key);

    void rowClicked(int position);
    void clearValueFields();
    void showConfiguration();
    void showPort();
    void showBasic();
    void updateEnabled();
    void portRadioClicked(int port);
    void saveBasicClicked();
    void savePortClicked();
    void loadDefaultClicked();
    void openWebsiteClicked();
    void takeCredentials(QString &userName, QString &password);
    void refillLists();

    ModuleSession &m_session;
    std::function<void(const QString &)> m_openUrl;
    QTableView *m_view = nullptr;
    QHash<QString, QWidget *> m_named;
    PageToolkit::Captions m_captions;
    std::vector<ListTexts> m_lists;
    // Enabled only while the advanced fields are editable.
    QList<QWidget *> m_advanced;
    // User name and password with their labels: also enabled after a 'P' answer.
    QList<QWidget *> m_credentials;
    QList<QWidget *> m_ipFields;
    std::array<QRadioButton *, 3> m_portRadios{};
    QLabel *m_lineLabel = nullptr;
    QPushButton *m_savePort = nullptr;
    bool m_portSaveEnabled = true;
};

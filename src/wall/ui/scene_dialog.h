// The scene dialog of the video wall page: a slot list and a name field with "Save " or
// "Load " and "Cancel". What the list holds and what the buttons store or recall belongs to the
// scene code, which hands it in as hooks.
#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SceneDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Save, Load };
    enum : int {
        IdSceneIdLabel = 200,
        IdSceneNameLabel = 201,
        IdAction = 202,
        IdCancel = 203,
        IdSlotList = 204,
        IdSceneName = 205
    };
    static constexpr int Width = 376;

    struct Hooks
    {
        std::function<QStringList()> slotEntries;     // the entries of the slot list
        std::function<QString(int slot)> nameForSlot; // the name field for a selected slot
        std::function<void(int slot, const QString &name)> save;
        std::function<void(int slot)> load; // also adds to deviceBusy before recalling
    };

    SceneDialog(Mode mode, Hooks hooks, QWidget *parent = nullptr);

    // Runs the dialog modally; the result is 0 in every case.
    static int run(Mode mode, Hooks hooks, QWidget *parent);

    QComboBox *slotList() const { return m_slots; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void act();

    Mode m_mode;
    Hooks m_hooks;
    QLabel *m_idLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QComboBox *m_slots = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_cancel = nullptr;
};

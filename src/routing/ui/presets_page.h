// The "Presets" page: the saved presets of routes, saving the current routes (all outputs or the
// outputs selected in the port button view), recall, rename and delete, and port names to and
// from a spreadsheet table. A recall runs the recall operation and shows its result.
#pragma once

#include "routing/preset_store.h"

#include <QPointer>
#include <QWidget>

class DeviceSession;
class PresetRecallOperation;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class RoutingModel;
class WallModel;
struct OperationResult;

class PresetsPage : public QWidget
{
    Q_OBJECT
public:
    // The store, the models and the session must outlive the page; wall may be null.
    PresetsPage(PresetStore &store, DeviceSession &session, RoutingModel &routing, WallModel *wall,
                QWidget *parent = nullptr);

    void retranslate();
    // Reads the presets file again (another program may have changed it) and lists it.
    void reload();
    // The hot keys Ctrl+1 to Ctrl+9: recall the preset at that place of the list (0-based).
    void recallAt(int row);

    // For the file dialogs' tests: import and export without asking for a file.
    void exportNamesTo(const QString &path);
    void importNamesFrom(const QString &path);

    QString resultText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void saveCurrent(bool selectedOnly);
    void recallSelected();
    void renameSelected();
    void deleteSelected();
    void chooseExportFile();
    void chooseImportFile();
    void recalled(const OperationResult &result);
    void showResult(const QString &text, bool failed = false);
    QString selectedName() const;
    void updateButtons();

    PresetStore &m_store;
    DeviceSession &m_session;
    RoutingModel &m_routing;
    WallModel *m_wall;
    QPointer<PresetRecallOperation> m_recall;

    QListWidget *m_list;
    QLabel *m_nameLabel;
    QLineEdit *m_name;
    QPushButton *m_saveAll;
    QPushButton *m_saveSelected;
    QPushButton *m_recallButton;
    QPushButton *m_renameButton;
    QPushButton *m_deleteButton;
    QCheckBox *m_wholeGroups;
    QPushButton *m_exportNames;
    QPushButton *m_importNames;
    QLabel *m_result;
};

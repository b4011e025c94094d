/*
 * Lists the stored presets and turns the user's clicks into store changes, recalls and transfers
 * of port names. The list is rebuilt from the store by reload, and each item carries its preset's
 * name, which serves as the key for recall, rename and delete. Saving collects the routes from the
 * routing model instead. A recall goes on after its call returns: recallSelected starts the
 * operation, and recalled takes the result and releases it. Outcomes are shown in one result line
 * at the bottom, where a new message replaces the last.
 */
#include "routing/ui/presets_page.h"

#include "base/atomic_file.h"
#include "base/own_texts.h"
#include "base/text_tables.h"
#include "routing/port_names_csv.h"
#include "routing/routing_model.h"
#include "wall/preset_recall_operation.h"
#include "widgets/look.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A table of port names is a few kilobytes; reading stops well beyond that.
constexpr qint64 MaxTableBytes = 4 * 1024 * 1024;

QString text(const char *key)
{
    return ownText(key);
}

} // namespace

// The widgets are made without captions; retranslate fills those in, both here and after each
// change of language.
PresetsPage::PresetsPage(PresetStore &store, DeviceSession &session, RoutingModel &routing,
                         WallModel *wall, QWidget *parent)
    : QWidget(parent), m_store(store), m_session(session), m_routing(routing), m_wall(wall),
      m_list(new QListWidget(this)), m_nameLabel(new QLabel(this)), m_name(new QLineEdit(this)),
      m_saveAll(new QPushButton(this)), m_saveSelected(new QPushButton(this)),
      m_recallButton(new QPushButton(this)), m_renameButton(new QPushButton(this)),
      m_deleteButton(new QPushButton(this)), m_wholeGroups(new QCheckBox(this)),
      m_exportNames(new QPushButton(this)), m_importNames(new QPushButton(this)),
      m_result(new QLabel(this))
{
    setObjectName(QStringLiteral("PresetsPage"));
    UiLook::usePageBackground(this);
    setFont(UiLook::uiFont());
    m_name->setMaxLength(PresetStore::MaxNameLength);
    m_result->setWordWrap(true);
    // Selectable text lets the user copy a path or an error message.
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list->setMinimumWidth(260);

    auto *actions = new QVBoxLayout;
    actions->addWidget(m_nameLabel);
    actions->addWidget(m_name);
    actions->addWidget(m_saveAll);
    actions->addWidget(m_saveSelected);
    actions->addSpacing(12);
    actions->addWidget(m_recallButton);
    actions->addWidget(m_wholeGroups);
    actions->addWidget(m_renameButton);
    actions->addWidget(m_deleteButton);
    actions->addSpacing(12);
    actions->addWidget(m_exportNames);
    actions->addWidget(m_importNames);
    actions->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(actions);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_result);

    connect(m_saveAll, &QPushButton::clicked, this, [this] { saveCurrent(false); });
    connect(m_saveSelected, &QPushButton::clicked, this, [this] { saveCurrent(true); });
    connect(m_recallButton, &QPushButton::clicked, this, &PresetsPage::recallSelected);
    // A double click goes past the disabled recall button, as the hot keys do, so recallSelected
    // itself must refuse a second recall while one is running.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &PresetsPage::recallSelected);
    connect(m_renameButton, &QPushButton::clicked, this, &PresetsPage::renameSelected);
    connect(m_deleteButton, &QPushButton::clicked, this, &PresetsPage::deleteSelected);
    connect(m_exportNames, &QPushButton::clicked, this, &PresetsPage::chooseExportFile);
    connect(m_importNames, &QPushButton::clicked, this, &PresetsPage::chooseImportFile);
    // Choosing a preset puts its name into the field, ready for saving under the same name.
    // Without a current row the field keeps what was typed.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        if (!selectedName().isEmpty())
            m_name->setText(selectedName());
        updateButtons();
    });
    connect(&TextTables::instance(), &TextTables::languageChanged, this, &PresetsPage::retranslate);
    retranslate();
    reload();
}

void PresetsPage::retranslate()
{
    m_nameLabel->setText(text("String_Preset_Name"));
    m_saveAll->setText(text("String_Preset_SaveAll"));
    m_saveSelected->setText(text("String_Preset_SaveSelected"));
    m_recallButton->setText(text("String_Preset_Recall"));
    m_renameButton->setText(text("String_Preset_Rename"));
    m_deleteButton->setText(text("String_Preset_Delete"));
    m_wholeGroups->setText(text("String_Preset_WholeGroups"));
    m_exportNames->setText(text("String_Preset_ExportNames"));
    m_importNames->setText(text("String_Preset_ImportNames"));
    reload(); // the sizes line of every preset
}

// Rebuilds the whole list and finds the selection again by name, since rows may have shifted. If
// loading fails, the message is shown and the list is filled with whatever the store holds then.
void PresetsPage::reload()
{
    QString message;
    if (!m_store.load(&message))
        showResult(message, true);
    // Must be read before clear() deletes the items that carry the names.
    const QString current = selectedName();
    m_list->clear();
    for (const Preset &preset : m_store.presets()) {
        // The two-argument arg() fills both places in one pass, so a preset name that happens to
        // contain %2 is shown unchanged.
        auto *item = new QListWidgetItem(QStringLiteral("%1\n    %2")
                                             .arg(preset.name, text("String_Preset_Size")
                                                                   .arg(preset.outputs)
                                                                   .arg(preset.inputs)
                                                                   .arg(preset.routes.size())),
                                         m_list);
        // The visible text holds the name and the sizes line together, so the bare name is kept
        // separately for selectedName.
        item->setData(Qt::UserRole, preset.name);
        if (preset.name == current)
            m_list->setCurrentItem(item);
    }
    updateButtons();
}

void PresetsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reload();
}

// An empty result means that nothing is chosen, and the callers test for that.
QString PresetsPage::selectedName() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Has to run after each change of the selection or of m_recall. Only the recall button waits for a
// running recall.
void PresetsPage::updateButtons()
{
    const bool chosen = !selectedName().isEmpty();
    m_recallButton->setEnabled(chosen && !m_recall);
    m_renameButton->setEnabled(chosen);
    m_deleteButton->setEnabled(chosen);
}

QString PresetsPage::resultText() const
{
    return m_result->text();
}

// An empty message clears the line; rename and delete use that after a success, when the refusal
// they pass on is empty.
void PresetsPage::showResult(const QString &message, bool failed)
{
    m_result->setText(message);
    m_result->setStyleSheet(failed ? QStringLiteral("color: #b00020;") : QString());
}

// Builds a preset from the routes the model holds now, of all outputs or only of those chosen as
// targets, and stores it under the typed name.
void PresetsPage::saveCurrent(bool selectedOnly)
{
    Preset preset{m_name->text().trimmed(), m_routing.outputCount(), m_routing.inputCount(), {}};
    bool anySelected = false;
    for (int output = 0; output < m_routing.outputCount(); ++output) {
        // The output number is used directly as the port index, which relies on the outputs
        // standing first in the model's port list.
        const PortRecord &port = m_routing.port(output);
        if (selectedOnly && !port.targetChosen)
            continue;
        // Tells the two refusals below apart: no output was selected, or the selected ones have no
        // usable route.
        anySelected = true;
        // An output without a known input is left out of the preset. With 8 inputs, 0 to 7 are
        // stored, while -1 and 8 are skipped.
        if (port.currentInput >= 0 && port.currentInput < m_routing.inputCount())
            preset.routes.append({output, port.currentInput});
    }
    if (selectedOnly && !anySelected) {
        showResult(text("Hint_Preset_NoSelection"), true);
        return;
    }
    if (preset.routes.isEmpty()) {
        showResult(text("Hint_Preset_NoRoutes"), true);
        return;
    }
    // The second argument tells the store whether the name is already taken. An empty answer means
    // that the preset was saved.
    const QString refusal = m_store.save(preset, m_store.find(preset.name) != nullptr);
    if (!refusal.isEmpty()) {
        showResult(refusal, true);
        return;
    }
    showResult(text("Hint_Preset_Saved").arg(preset.name).arg(preset.routes.size()));
    // Gives up the old selection first, or reload would select that preset again and put its name
    // into the field. The loop below then selects the saved one.
    m_list->setCurrentRow(-1);
    reload();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).toString() == preset.name)
            m_list->setCurrentRow(row);
    }
}

void PresetsPage::recallAt(int row)
{
    // The row counts in the list as it is after reading the store again, so the reload comes
    // before the range check. With 3 presets, rows 0 to 2 recall and row 3 does nothing.
    reload();
    if (row < 0 || row >= m_list->count())
        return;
    m_list->setCurrentRow(row);
    recallSelected();
}

void PresetsPage::recallSelected()
{
    const Preset *preset = m_store.find(selectedName());
    if (!preset) {
        showResult(text("Hint_Preset_Choose"), true);
        return;
    }
    if (m_recall)
        return; // one recall at a time
    m_recall = new PresetRecallOperation(m_session, m_routing, m_wall, *preset,
                                         m_wholeGroups->isChecked(), this);
    // Connected before start(), so that an operation which finishes at once is still noticed.
    connect(m_recall, &DeviceOperation::finished, this, &PresetsPage::recalled);
    m_recall->start();
    // Comes after start() and reads m_recall afresh, so the button is right even if recalled has
    // already run.
    updateButtons();
}

void PresetsPage::recalled(const OperationResult &result)
{
    PresetRecallOperation *operation = m_recall;
    const QString name = selectedName();
    QString message = result.message;
    // A success may carry a message of its own, which is added after the name and the number of
    // reported routes.
    if (result.succeeded())
        message = text("Hint_Preset_Recalled").arg(name).arg(operation->reported().size()) +
                  (result.message.isEmpty() ? QString() : QLatin1Char(' ') + result.message);
    showResult(message, !result.succeeded());
    // The operation is still emitting its signal, so it may not be deleted directly. The pointer
    // is cleared by hand because it would turn null only at the later deletion, and updateButtons
    // needs it null now.
    operation->deleteLater();
    m_recall = nullptr;
    updateButtons();
}

void PresetsPage::renameSelected()
{
    const QString from = selectedName();
    if (from.isEmpty())
        return;
    bool accepted = false;
    const QString to =
        QInputDialog::getText(this, text("String_Preset_Rename"), text("String_Preset_Name"),
                              QLineEdit::Normal, from, &accepted)
            .trimmed();
    // Cancelling or keeping the name leaves both the store and the result line untouched.
    if (!accepted || to == from)
        return;
    const QString refusal = m_store.rename(from, to);
    showResult(refusal, !refusal.isEmpty());
    reload();
}

void PresetsPage::deleteSelected()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    const QString refusal = m_store.remove(name);
    showResult(refusal, !refusal.isEmpty());
    // After a successful removal the name is no longer found, so no row is selected again.
    reload();
}

void PresetsPage::chooseExportFile()
{
    const QString path = QFileDialog::getSaveFileName(this, text("String_Preset_ExportNames"),
                                                      QStringLiteral("port-names.csv"),
                                                      text("String_Preset_CsvFiles"));
    // An empty path means that the dialog was cancelled.
    if (!path.isEmpty())
        exportNamesTo(path);
}

void PresetsPage::chooseImportFile()
{
    const QString path = QFileDialog::getOpenFileName(this, text("String_Preset_ImportNames"),
                                                      QString(), text("String_Preset_CsvFiles"));
    if (!path.isEmpty())
        importNamesFrom(path);
}

void PresetsPage::exportNamesTo(const QString &path)
{
    if (!writeFileAtomically(path, exportPortNamesCsv(m_routing))) {
        showResult(text("Hint_Names_ExportFailed").arg(path), true);
        return;
    }
    showResult(text("Hint_Names_Exported").arg(path));
}

void PresetsPage::importNamesFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showResult(file.errorString() + QStringLiteral(": ") + path, true);
        return;
    }
    // Takes at most 4194305 bytes into memory, whatever file was picked. The one byte beyond the
    // limit makes a longer file distinguishable from one that just fits.
    const PortNamesCsv table = parsePortNamesCsv(file.read(MaxTableBytes + 1),
                                                 m_routing.outputCount(), m_routing.inputCount());
    // The names are applied only once the whole table has been parsed, so a faulty table renames
    // nothing.
    if (!table.ok()) {
        showResult(path + QStringLiteral(", ") + table.error, true);
        return;
    }
    // The names store writes renamed ports to config.ini as a rename on the main page does.
    applyPortNames(m_routing, table.rows);
    showResult(text("Hint_Names_Imported").arg(table.rows.size()));
}

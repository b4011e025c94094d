// Port-bound rows, header-click sorting and the in-place name editor of the advanced switch lists.
#include "advswitch/ui/port_list_widget.h"

#include "base/list_sort_order.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

// Ties each row to a port number kept in the item's data, so sorting can move rows while m_items,
// indexed by port, still finds them. Calls coming in go from port to item through itemOfPort, and
// signals going out go from item to port through portOf. Changes made by the code raise m_filling,
// which keeps them from being reported as the user's check clicks. A name edit makes a round trip:
// a double-click asks for it, openNameEditor shows the editor, and Enter emits the text without
// writing it to the cell.
constexpr int PortRole = Qt::UserRole + 1;

// A row that compares by the texts of the sorted column in the user's locale order.
class PortListItem final : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // An item outside a tree has no sort column to ask for, so it compares by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::localeAwareCompare(text(column), other.text(column)) < 0;
    }
};

} // namespace

void PortNameEditor::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter arrive as different keys. These cases skip the base handler,
    // so the key stays consumed and doesn't travel on to the list.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit accepted();
        return;
    case Qt::Key_Escape:
        emit cancelled();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void PortNameEditor::focusOutEvent(QFocusEvent *event)
{
    // The base class finishes its own focus handling before the signal makes the list hide this
    // editor. The focus reason isn't checked, so switching to another window cancels too.
    QLineEdit::focusOutEvent(event);
    emit cancelled();
}

PortListWidget::PortListWidget(bool checkable, ListSortOrder &sortOrder, QWidget *parent)
    : QTreeWidget(parent), m_checkable(checkable), m_sortOrder(sortOrder)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own cell editors stay off; names are edited only through PortNameEditor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With automatic sorting on, writing a cell of the sorted column could move its row. Off, rows
    // move only when sortByHeaderClick sorts them.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // The input list shows which inputs an output cycles through while the output list has
    // the focus, so a selection stays as visible without the focus as with it.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);

    connect(header(), &QHeaderView::sectionClicked, this, &PortListWidget::sortByHeaderClick);
    // The editor is placed over its cell once, when it opens. A column resize or a scroll would
    // leave it over the wrong place, so each closes it.
    connect(header(), &QHeaderView::sectionResized, this, &PortListWidget::closeNameEditor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PortListWidget::closeNameEditor);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &PortListWidget::closeNameEditor);
    // itemChanged fires for text and alignment as well as check marks, hence the tests for
    // m_filling and the number column.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_filling || !m_checkable || column != NumberColumn)
            return;
        emit portCheckToggled(portOf(item), item->checkState(NumberColumn) == Qt::Checked);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int column) {
        if (column == NameColumn)
            emit nameEditRequested(portOf(item));
    });
}

void PortListWidget::setColumns(const QStringList &headers, const QList<int> &widths,
                                const QList<Qt::Alignment> &alignments)
{
    // Kept for rows that setPortCount creates later; the loop over m_items below realigns those
    // that already exist.
    m_alignments = alignments;
    setColumnCount(int(headers.size()));
    setHeaderLabels(headers);
    for (int column = 0; column < headers.size(); ++column) {
        if (column < widths.size())
            setColumnWidth(column, widths[column]);
        if (column < alignments.size())
            headerItem()->setTextAlignment(column, alignments[column]);
    }
    for (QTreeWidgetItem *item : m_items) {
        for (int column = 0; column < alignments.size(); ++column)
            item->setTextAlignment(column, alignments[column]);
    }
}

void PortListWidget::setHeaderTexts(const QStringList &headers)
{
    for (int column = 0; column < headers.size() && column < columnCount(); ++column)
        headerItem()->setText(column, headers[column]);
}

void PortListWidget::setPortCount(int count)
{
    closeNameEditor();
    m_filling = true;
    clear();
    // clear() has deleted the items, so these pointers must go before anything looks up a port.
    m_items.clear();
    QList<QTreeWidgetItem *> rows;
    for (int port = 0; port < count; ++port) {
        auto *item = new PortListItem;
        item->setData(NumberColumn, PortRole, port);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_checkable) {
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(NumberColumn, Qt::Unchecked);
        }
        item->setFlags(flags);
        for (int column = 0; column < m_alignments.size(); ++column)
            item->setTextAlignment(column, m_alignments[column]);
        // Rows are pushed in port order, which makes the index the port. The tree owns the items
        // once they are added; m_items only points to them.
        m_items.push_back(item);
        rows.append(item);
    }
    addTopLevelItems(rows);
    m_filling = false;
}

QTreeWidgetItem *PortListWidget::itemOfPort(int port) const
{
    // With 8 ports, 0 to 7 give an item, while -1 and 8 give null, which the callers treat as
    // nothing to do.
    return port >= 0 && port < portCount() ? m_items[size_t(port)] : nullptr;
}

int PortListWidget::portOf(const QTreeWidgetItem *item)
{
    return item ? item->data(NumberColumn, PortRole).toInt() : -1;
}

void PortListWidget::setCellText(int port, int column, const QString &text)
{
    if (QTreeWidgetItem *item = itemOfPort(port)) {
        m_filling = true;
        item->setText(column, text);
        m_filling = false;
    }
}

QString PortListWidget::cellText(int port, int column) const
{
    const QTreeWidgetItem *item = itemOfPort(port);
    return item ? item->text(column) : QString();
}

void PortListWidget::setPortChecked(int port, bool checked)
{
    QTreeWidgetItem *item = itemOfPort(port);
    if (!item || !m_checkable)
        return;
    m_filling = true;
    item->setCheckState(NumberColumn, checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

bool PortListWidget::isPortChecked(int port) const
{
    const QTreeWidgetItem *item = itemOfPort(port);
    return item && item->checkState(NumberColumn) == Qt::Checked;
}

std::vector<int> PortListWidget::selectedPortsInListOrder() const
{
    std::vector<int> ports;
    // Walks the rows as displayed: if ports 0 to 2 are sorted as 2, 1, 0 and 0 and 2 are selected,
    // the result is 2, 0.
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = topLevelItem(row);
        if (item->isSelected())
            ports.push_back(portOf(item));
    }
    return ports;
}

void PortListWidget::selectPorts(const std::vector<int> &ports)
{
    // Flags drop duplicates and ports out of range: with 8 ports, {3, 3, 9} marks only port 3.
    std::vector<bool> wanted(m_items.size(), false);
    for (int port : ports) {
        if (port >= 0 && port < portCount())
            wanted[size_t(port)] = true;
    }
    QItemSelection selection;
    for (int port = 0; port < portCount(); ++port) {
        if (!wanted[size_t(port)])
            continue;
        const QModelIndex index = indexFromItem(m_items[size_t(port)]);
        selection.select(index, index.siblingAtColumn(columnCount() - 1));
    }
    // Applied in one step, so listeners don't see partial selections; an empty list clears the
    // highlight.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void PortListWidget::sortByHeaderClick(int column)
{
    closeNameEditor();
    // clickColumn on the shared sort order returns the direction, true meaning ascending.
    sortItems(column, m_sortOrder.clickColumn(column) ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void PortListWidget::openNameEditor(int port, const QString &text)
{
    closeNameEditor();
    QTreeWidgetItem *item = itemOfPort(port);
    if (!item)
        return;
    // Scrolling comes before the cell is measured, since visualRect gives viewport coordinates. It
    // must also precede setting m_editor, because a scroll closes the open editor.
    scrollToItem(item);
    const QRect cell = visualRect(indexFromItem(item, NameColumn));
    m_editedPort = port;
    m_editor = new PortNameEditor(text, viewport());
    m_editor->setFrame(true);
    m_editor->setGeometry(cell);
    m_editor->selectAll();
    connect(m_editor, &PortNameEditor::accepted, this, &PortListWidget::commitNameEditor);
    connect(m_editor, &PortNameEditor::cancelled, this, &PortListWidget::closeNameEditor);
    m_editor->show();
    m_editor->setFocus();
}

void PortListWidget::commitNameEditor()
{
    if (!m_editor)
        return;
    // Port and text are read first because closing resets both members. The signal goes out last,
    // so a receiver may rebuild the list or open another editor.
    const int port = m_editedPort;
    const QString text = m_editor->text();
    closeNameEditor();
    emit nameCommitted(port, text);
}

void PortListWidget::closeNameEditor()
{
    if (!m_editor)
        return;
    // Taken out first: hiding the editor moves the focus, which reports a cancel again.
    PortNameEditor *editor = m_editor;
    m_editor = nullptr;
    m_editedPort = -1;
    editor->disconnect(this);
    editor->hide();
    // The call can come from the editor's own key or focus handler, so deletion waits until that
    // handler has returned.
    editor->deleteLater();
}

// The network page's search list model.
#include "netmodule/module_search_list.h"

#include "base/list_sort_order.h"
#include "base/text_tables.h"

#include <algorithm>

// Keeps the modules found as table rows and serves them by display position, while callers hold on
// to a row by its id. Ids come from a counter that add() advances and clear() leaves alone, so an
// id kept from before a clear matches no later row. Sorting reorders the entries themselves, and
// id lookups scan for the current position.
ModuleSearchList::ModuleSearchList(ListSortOrder &order, QObject *parent)
    : QAbstractTableModel(parent), m_order(order)
{
}

int ModuleSearchList::add(const ModuleListRow &row)
{
    // Both addresses must match for a duplicate; the same IP address with another MAC address gets
    // its own row.
    for (const Entry &entry : std::as_const(m_rows)) {
        if (entry.row.ipAddress == row.ipAddress &&
            entry.row.macAddress.compare(row.macAddress, Qt::CaseInsensitive) == 0)
            return -1;
    }
    const int position = int(m_rows.size());
    // With three rows listed, the new one is announced as position 3 before the append, as the
    // model protocol requires.
    beginInsertRows({}, position, position);
    m_rows.append({m_nextId, row});
    endInsertRows();
    return m_nextId++;
}

void ModuleSearchList::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ModuleSearchList::setVersion(int id, const QString &version)
{
    const int position = positionOf(id);
    if (position < 0)
        return;
    m_rows[position].row.version = version;
    emit dataChanged(index(position, VersionColumn), index(position, VersionColumn));
}

const ModuleListRow *ModuleSearchList::rowAt(int position) const
{
    // The pointer refers into m_rows, so it must not be kept across a change of the list.
    return position >= 0 && position < m_rows.size() ? &m_rows[position].row : nullptr;
}

int ModuleSearchList::idAt(int position) const
{
    return position >= 0 && position < m_rows.size() ? m_rows[position].id : -1;
}

const ModuleListRow *ModuleSearchList::rowOf(int id) const
{
    // An unknown id gives position -1, which rowAt() turns into null.
    return rowAt(positionOf(id));
}

int ModuleSearchList::positionOf(int id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return i;
    }
    return -1;
}

const QString &ModuleSearchList::text(const ModuleListRow &row, int column)
{
    switch (column) {
    case IpColumn:
        return row.ipAddress;
    case MacColumn:
        return row.macAddress;
    case VersionColumn:
        return row.version;
    default:
        return row.name;
    }
}

void ModuleSearchList::sortByClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    const bool ascending = m_order.clickColumn(column);
    emit layoutAboutToBeChanged();
    std::stable_sort(
        m_rows.begin(), m_rows.end(), [column, ascending](const Entry &a, const Entry &b) {
            const int order = QString::localeAwareCompare(text(a.row, column), text(b.row, column));
            // Descending tests for > 0 instead of negating the ascending result: equal texts must
            // come out as "not before" in both directions, or the sort has no valid ordering.
            return ascending ? order < 0 : order > 0;
        });
    emit layoutChanged();
}

int ModuleSearchList::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ModuleSearchList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ModuleSearchList::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return text(m_rows[index.row()].row, index.column());
}

QVariant ModuleSearchList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case NameColumn:
        return uiText("String_DeviceName");
    case IpColumn:
        return uiText("String_IPAddress");
    case MacColumn:
        return uiText("String_MACAddress");
    case VersionColumn:
        return uiText("String_Version");
    default:
        return {};
    }
}

void ModuleSearchList::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

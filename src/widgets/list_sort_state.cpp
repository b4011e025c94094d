// The shared header-click sort rule.
#include "widgets/list_sort_state.h"

// Keeps the last clicked column and its direction: three clicks on column 2 sort ascending,
// descending, ascending, and column 0 then starts ascending. One static instance serves all
// callers.
Qt::SortOrder ListSortState::orderForClick(int column)
{
    if (column != m_lastColumn)
        m_lastOrder = Qt::AscendingOrder;
    else
        m_lastOrder = m_lastOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_lastColumn = column;
    return m_lastOrder;
}

bool ListSortState::lessThan(const QString &left, const QString &right)
{
    return QString::localeAwareCompare(left, right) < 0;
}

ListSortState &sharedListSortState()
{
    static ListSortState state;
    return state;
}

// The sort order of the lists that sort by a clicked column header: one column index and one
// direction shared by every such list, so the column index alone decides whether a click
// reverses the order.
#pragma once

#include <QMutex>
#include <QMutexLocker>

class ListSortOrder
{
public:
    // A click on column: ascending when it differs from the column sorted last, otherwise the
    // direction opposite to the last sort. Returns whether to sort ascending.
    bool clickColumn(int column)
    {
        const QMutexLocker lock(&m_mutex);
        m_ascending = column != m_lastColumn || !m_ascending;
        m_lastColumn = column;
        return m_ascending;
    }
    int lastColumn() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_lastColumn;
    }

    // The pair every sorting list of the program shares.
    static ListSortOrder &shared()
    {
        static ListSortOrder order;
        return order;
    }

private:
    mutable QMutex m_mutex;
    int m_lastColumn = -1; // none sorted yet
    bool m_ascending = false;
};

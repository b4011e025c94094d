// The sort rule of the lists that sort by a clicked column header, and the one (column,
// direction) pair that all of them share: a click on the column sorted last, in whichever of
// these lists, reverses the direction; any other column sorts ascending.
#pragma once

#include <QString>

class ListSortState
{
public:
    // The direction a click on this column sorts in; remembers the click.
    Qt::SortOrder orderForClick(int column);
    // The texts of a column compare as the user's locale orders them.
    static bool lessThan(const QString &left, const QString &right);

private:
    int m_lastColumn = -1; // none sorted yet
    Qt::SortOrder m_lastOrder = Qt::AscendingOrder;
};

// The pair every sorting list of the program uses (UI thread only).
ListSortState &sharedListSortState();

// The search list of the network page: one row per module found (name, IP, MAC, version), no two
// rows with the same IP and MAC, sorted by a clicked header. Each row keeps its identity through
// sorting, so requests always go to the module of the row clicked last.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class ListSortOrder;

struct ModuleListRow
{
    QString name;
    QString ipAddress;
    QString macAddress;
    QString version;
};

class ModuleSearchList final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, IpColumn, MacColumn, VersionColumn, ColumnCount };

    explicit ModuleSearchList(ListSortOrder &order, QObject *parent = nullptr);

    // Adds the row unless one with the same IP address and MAC address (compared without case)
    // is listed; returns its id, or -1 for a duplicate.
    int add(const ModuleListRow &row);
    void clear();
    // Replaces the version text of a row (Find via UART fills it after listing).
    void setVersion(int id, const QString &version);

    int count() const { return int(m_rows.size()); }
    // The row at a display position, and the id a display position holds (-1 out of range).
    const ModuleListRow *rowAt(int position) const;
    int idAt(int position) const;
    // The row of an id wherever sorting moved it; null when it is gone.
    const ModuleListRow *rowOf(int id) const;
    int positionOf(int id) const;

    // A click on a header: sorts by that column's texts with the user's locale comparison,
    // in the direction the shared sort order decides.
    void sortByClick(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The header texts follow the language.
    void retranslate();

private:
    struct Entry
    {
        int id;
        ModuleListRow row;
    };
    static const QString &text(const ModuleListRow &row, int column);

    ListSortOrder &m_order;
    QList<Entry> m_rows;
    int m_nextId = 0;
};

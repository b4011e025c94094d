// A list of matrix ports for the advanced switch page: one row per port, every row bound to its
// port wherever a header click sorted it, full-row multiple selection, optional check boxes, and
// an in-place editor for the "Custom name" cell.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <vector>

class ListSortOrder;

// The in-place editor: Enter keeps the text, Escape or leaving the cell cancels.
class PortNameEditor final : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void accepted();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

class PortListWidget final : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int NumberColumn = 0;
    static constexpr int NameColumn = 1;
    static constexpr int SignalColumn = 2;

    // sortOrder: the column and direction shared with the program's other sorting lists.
    PortListWidget(bool checkable, ListSortOrder &sortOrder, QWidget *parent = nullptr);

    // The column captions, and the width and alignment of each column in the same order.
    void setColumns(const QStringList &headers, const QList<int> &widths,
                    const QList<Qt::Alignment> &alignments);
    // New captions (a language switch); widths the user chose stay.
    void setHeaderTexts(const QStringList &headers);
    // One row per port 0..count-1, unsorted.
    void setPortCount(int count);
    int portCount() const { return int(m_items.size()); }
    QTreeWidgetItem *itemOfPort(int port) const;
    static int portOf(const QTreeWidgetItem *item);
    void setCellText(int port, int column, const QString &text);
    QString cellText(int port, int column) const;
    void setPortChecked(int port, bool checked);
    bool isPortChecked(int port) const;

    // The highlighted rows' ports, top to bottom as the list shows them now.
    std::vector<int> selectedPortsInListOrder() const;
    // Highlights exactly these ports.
    void selectPorts(const std::vector<int> &ports);

    // Sorts by a column as a header click does.
    void sortByHeaderClick(int column);

    // Opens the name editor over the port's "Custom name" cell with the given text.
    void openNameEditor(int port, const QString &text);
    PortNameEditor *nameEditor() const { return m_editor; }
    // Closes an open name editor without keeping its text.
    void closeNameEditor();

signals:
    void portCheckToggled(int port, bool checked);
    // A double-click on a row's "Custom name" cell.
    void nameEditRequested(int port);
    // Enter in the name editor.
    void nameCommitted(int port, const QString &text);

private:
    void commitNameEditor();

    const bool m_checkable;
    ListSortOrder &m_sortOrder;
    std::vector<QTreeWidgetItem *> m_items; // by port
    QList<Qt::Alignment> m_alignments;
    QPointer<PortNameEditor> m_editor;
    int m_editedPort = -1;
    bool m_filling = false;
};

// Port names as a spreadsheet table: columns side, number, name, with a header row. Export writes
// UTF-8 with a byte-order mark and commas, as spreadsheet programs open it without asking; import
// takes UTF-8 with or without the mark, commas or semicolons, and quoted fields.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class RoutingModel;

struct PortNameRow
{
    bool isInput = false;
    int number = 0; // counted from 1, as users count
    QString name;
};

struct PortNamesCsv
{
    QList<PortNameRow> rows; // in file order
    QString error;           // empty when every row is good: "line 7: ..." otherwise
    bool ok() const { return error.isEmpty(); }
};

// The table of every port's name (outputs, then inputs); a port without a name of its own gets
// an empty name field.
QByteArray exportPortNamesCsv(const RoutingModel &model);

// Reads and checks the whole table against a matrix of outputs x inputs before anything is
// applied: a bad row refuses the file with its line number and no rows.
PortNamesCsv parsePortNamesCsv(const QByteArray &content, int outputs, int inputs);

// Gives every row's port its name (an empty name returns the port to its default label).
void applyPortNames(RoutingModel &model, const QList<PortNameRow> &rows);

// A routing snapshot as qelvo-ctl saves and loads it: the matrix size, the input of every output
// and the port names, in a small JSON file.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct RouteSnapshot
{
    int outputs = 0;
    int inputs = 0;
    QList<int> routes;       // the input of each output, 0-based; -1 where none was reported
    QStringList outputNames; // empty when the file has no names
    QStringList inputNames;

    QJsonObject toJson() const;
    // Parses a file's content. Nothing, with a message that says where, for anything that is
    // not a snapshot: ports beyond its own size, an output given twice, values of the wrong kind.
    static std::optional<RouteSnapshot> fromJson(const QByteArray &data, QString *error);
};

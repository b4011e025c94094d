// What qelvo-ctl prints: a verb's result as one JSON document or as aligned text on standard
// output, stream events one a line, and messages on standard error.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Output
{
public:
    explicit Output(bool json);

    bool json() const { return m_json; }
    // The result of a verb.
    void result(const QJsonObject &document, const QString &text);
    // One event of a stream: one compact JSON object a line, or one text line; flushed at once.
    void event(const QJsonObject &object, const QString &text);
    // A failure: the message on standard error and, with --json, {"error": message} merged into
    // what the verb had to show so far. Returns the exit code.
    int fail(int exitCode, const QString &message, QJsonObject partial = {},
             const QString &partialText = {});
    // Bad usage: the message and the usage text on standard error and, with --json, the document
    // {"error": message} on standard output. Returns the exit code of bad usage.
    int usageFailure(const QString &message, const QString &usageText);
    // A note on standard error that does not change the result.
    static void note(const QString &message);

private:
    bool m_json;
};

// Columns padded to their widest cell, one row a line.
QString alignedTable(const QStringList &headers, const QList<QStringList> &rows);
// "label:  value" lines with the values aligned.
QString alignedFields(const QList<QPair<QString, QString>> &fields);

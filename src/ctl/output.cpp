// Standard output and standard error of qelvo-ctl.
#include "ctl/output.h"

#include "ctl/verb_table.h"

#include <QJsonDocument>
#include <cstdio>

namespace {

// Turns what a verb has to show into bytes: a JSON document or plain text on standard output,
// messages on standard error. The choice of JSON made at construction steers result, event, fail
// and usageFailure, while note writes to standard error in either mode. All output here passes
// through write, which flushes after each piece, so a program reading a pipe gets an event at once
// and does not wait for a full buffer.
void write(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QByteArray withNewline(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    return bytes;
}

} // namespace

Output::Output(bool json) : m_json(json) {}

void Output::result(const QJsonObject &document, const QString &text)
{
    // Without JSON an empty text prints nothing at all, not even a blank line.
    if (m_json)
        write(stdout, QJsonDocument(document).toJson(QJsonDocument::Indented));
    else if (!text.isEmpty())
        write(stdout, withNewline(text));
}

void Output::event(const QJsonObject &object, const QString &text)
{
    if (m_json)
        write(stdout, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    else
        write(stdout, withNewline(text));
}

int Output::fail(int exitCode, const QString &message, QJsonObject partial,
                 const QString &partialText)
{
    if (m_json) {
        // partial is a copy, so the caller's object stays as it was; an "error" key already in it
        // is replaced.
        partial.insert(QStringLiteral("error"), message);
        write(stdout, QJsonDocument(partial).toJson(QJsonDocument::Indented));
    } else if (!partialText.isEmpty()) {
        write(stdout, withNewline(partialText));
    }
    note(message);
    return exitCode;
}

int Output::usageFailure(const QString &message, const QString &usageText)
{
    if (m_json)
        write(stdout, QJsonDocument(QJsonObject{{QStringLiteral("error"), message}})
                          .toJson(QJsonDocument::Indented));
    note(message);
    if (!usageText.isEmpty())
        write(stderr, withNewline(usageText));
    return ExitUsage;
}

void Output::note(const QString &message)
{
    write(stderr, withNewline(QStringLiteral("qelvo-ctl: ") + message));
}

QString alignedTable(const QStringList &headers, const QList<QStringList> &rows)
{
    QList<int> widths;
    for (const QString &header : headers)
        widths.append(int(header.size()));
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            // A row with more cells than there are headers opens a new column of width 0, so
            // widths[column] exists for every cell.
            if (column >= widths.size())
                widths.append(0);
            widths[column] = qMax(widths[column], int(row[column].size()));
        }
    }
    auto line = [&widths](const QStringList &cells) {
        QString text;
        for (qsizetype column = 0; column < cells.size(); ++column) {
            const bool last = column + 1 == cells.size();
            // The last cell is not padded, which avoids trailing blanks. With "Ab" and "Studio" in
            // a first column the width is 6, so "Ab" is filled up to 8.
            text += last ? cells[column] : cells[column].leftJustified(widths[column] + 2);
        }
        return text + QLatin1Char('\n');
    };
    QString text = line(headers);
    for (const QStringList &row : rows)
        text += line(row);
    return text;
}

QString alignedFields(const QList<QPair<QString, QString>> &fields)
{
    int width = 0;
    // The + 1 counts the colon: "Name" and "Address" give a width of 8, and both values start
    // after 10 characters.
    for (const auto &field : fields)
        width = qMax(width, int(field.first.size()) + 1);
    QString text;
    for (const auto &[label, value] : fields)
        text += (label + QLatin1Char(':')).leftJustified(width + 2) + value + QLatin1Char('\n');
    return text;
}

/*
 * Turns the model's port names into a CSV table and reads such a table back. Parsing goes from
 * bytes to text, then to records, and then checks the header and each row; the first problem ends
 * it with an error and no rows. The model is not touched until the accepted rows are applied in a
 * separate step. Port numbers count from 1 in the table and in the parsed rows, from 0 in the
 * model, so export adds 1 and applying subtracts it.
 */
#include "routing/port_names_csv.h"

#include "routing/port_names.h"
#include "routing/routing_model.h"

#include <QStringDecoder>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");
// Files of port names are small; anything far larger is not one.
constexpr qsizetype MaxFileBytes = 4 * 1024 * 1024;

// Quotes a field only when a comma, quote or line break would split it wrongly, doubling the
// quotes inside: Cam "A" becomes "Cam ""A""". A semicolon needs no quoting because export
// separates with commas.
QString quoted(const QString &field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString escaped = field;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

struct Record
{
    int line = 0; // where the record starts, counted from 1
    QStringList fields;
};

// Splits RFC 4180 records; a quoted field may hold the separator, doubled quotes and line breaks.
// False with the line number of an unterminated quote or a stray quote inside a plain field.
bool splitRecords(const QString &text, QChar separator, QList<Record> *records, int *badLine)
{
    Record record;
    QString field;
    bool inQuotes = false;
    bool fieldWasQuoted = false;
    // Set by any character, quote or separator, so blank lines are dropped while a line of bare
    // separators still counts as a record.
    bool recordHasContent = false;
    int line = 1;
    record.line = 1;
    auto endField = [&] {
        record.fields.append(field);
        field.clear();
        fieldWasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        if (recordHasContent)
            records->append(record);
        record = Record{};
        recordHasContent = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one quote character; a single one
                // closes the field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // Line breaks inside a quoted field are part of the name but still advance the
                // count, so later errors name the right line.
                if (c == QLatin1Char('\n'))
                    ++line;
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A quote may only open a field: ab"c is refused.
            if (!field.isEmpty() || fieldWasQuoted) {
                *badLine = line;
                return false;
            }
            inQuotes = true;
            fieldWasQuoted = true;
            recordHasContent = true;
        } else if (c == separator) {
            recordHasContent = true;
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is taken as one line end; otherwise each such row would count as two lines.
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
            record.line = line;
        } else {
            // After the closing quote only a separator or a line end may follow; even a blank is
            // refused.
            if (fieldWasQuoted) {
                *badLine = line;
                return false;
            }
            field.append(c);
            recordHasContent = true;
        }
    }
    // An unclosed quote swallows the rest of the file, so the line where its record began is
    // reported instead of the last one.
    if (inQuotes) {
        *badLine = record.line;
        return false;
    }
    // Finishes a last row that has no line end. After a final line end the record has no content
    // and is dropped.
    endRecord();
    return true;
}

// Catches tabs and also line breaks, which the splitter accepts inside quoted fields.
bool hasControlCharacter(const QString &name)
{
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Leaves rows empty, so a refused file can never be applied in part.
PortNamesCsv refusal(int line, const QString &why)
{
    PortNamesCsv result;
    result.error = QStringLiteral("line %1: %2").arg(line).arg(why);
    return result;
}

} // namespace

QByteArray exportPortNamesCsv(const RoutingModel &model)
{
    QString text = QStringLiteral("side,number,name\r\n");
    for (int index = 0; index < model.portCount(); ++index) {
        const PortRecord &port = model.port(index);
        // A default label is written as an empty field, so importing the table again returns that
        // port to its default instead of fixing the label as a custom name.
        const QString name = model.hasCustomName(index) ? port.name : QString();
        text += (port.isInput ? QLatin1String("input") : QLatin1String("output")) +
                QLatin1Char(',') + QString::number(port.number + 1) + QLatin1Char(',') +
                quoted(name) + QLatin1String("\r\n");
    }
    return ByteOrderMark + text.toUtf8();
}

PortNamesCsv parsePortNamesCsv(const QByteArray &content, int outputs, int inputs)
{
    // Checked before decoding, so that an oversized file is not converted to text first.
    if (content.size() > MaxFileBytes)
        return refusal(1, QStringLiteral("the file is too large for a table of port names"));
    QByteArrayView bytes(content);
    if (bytes.startsWith(ByteOrderMark))
        bytes = bytes.sliced(ByteOrderMark.size());
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return refusal(1, QStringLiteral("the file is not UTF-8 text"));

    // The header row tells the separator: a semicolon table has no comma before its first
    // semicolon.
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = firstLineEnd < 0 ? text : text.left(firstLineEnd);
    const qsizetype comma = firstLine.indexOf(QLatin1Char(','));
    const qsizetype semicolon = firstLine.indexOf(QLatin1Char(';'));
    // Only the header decides: "side;number;name" has its semicolon at 4 and no comma, so
    // semicolons separate. A comma in a later name does not matter. With neither character the
    // comma is assumed, and the header check then refuses the file.
    const QChar separator =
        semicolon >= 0 && (comma < 0 || semicolon < comma) ? QLatin1Char(';') : QLatin1Char(',');

    QList<Record> records;
    int badLine = 0;
    if (!splitRecords(text, separator, &records, &badLine))
        return refusal(badLine, QStringLiteral("a quoted field is not closed or not separated"));
    if (records.isEmpty())
        return refusal(1, QStringLiteral("the file is empty"));

    const QStringList header = records.first().fields;
    // compare() returns 0 for equal text, so any nonzero result here is a mismatch.
    if (header.size() != 3 ||
        header[0].trimmed().compare(QLatin1String("side"), Qt::CaseInsensitive) ||
        header[1].trimmed().compare(QLatin1String("number"), Qt::CaseInsensitive) ||
        header[2].trimmed().compare(QLatin1String("name"), Qt::CaseInsensitive))
        return refusal(records.first().line,
                       QStringLiteral("the header row must be side, number, name"));

    PortNamesCsv result;
    // Record 0 is the header. A file with nothing after it is accepted with no rows.
    for (qsizetype i = 1; i < records.size(); ++i) {
        const Record &record = records[i];
        if (record.fields.size() != 3)
            return refusal(
                record.line,
                QStringLiteral("%1 fields, not 3 (side, number, name)").arg(record.fields.size()));
        const QString side = record.fields[0].trimmed();
        PortNameRow row;
        if (!side.compare(QLatin1String("output"), Qt::CaseInsensitive))
            row.isInput = false;
        else if (!side.compare(QLatin1String("input"), Qt::CaseInsensitive))
            row.isInput = true;
        else
            return refusal(record.line,
                           QStringLiteral("side \"%1\" is neither output nor input").arg(side));
        bool numeric = false;
        row.number = record.fields[1].trimmed().toInt(&numeric);
        const int count = row.isInput ? inputs : outputs;
        // The limit depends on the side: with 16 outputs and 8 inputs, output 9 is accepted and
        // input 9 refused.
        if (!numeric || row.number < 1 || row.number > count)
            return refusal(record.line,
                           QStringLiteral("the matrix has no %1 %2 (%3 %1s)")
                               .arg(row.isInput ? QLatin1String("input") : QLatin1String("output"))
                               .arg(record.fields[1].trimmed())
                               .arg(count));
        row.name = record.fields[2];
        // A name that is too long refuses the file instead of being cut silently.
        if (row.name.size() > MaxPortNameLength)
            return refusal(record.line, QStringLiteral("the name has %1 characters, at most %2")
                                            .arg(row.name.size())
                                            .arg(MaxPortNameLength));
        if (hasControlCharacter(row.name))
            return refusal(record.line, QStringLiteral("the name holds a control character"));
        // Two rows for the same port are both kept; they are applied in file order, the later one
        // last.
        result.rows.append(row);
    }
    return result;
}

void applyPortNames(RoutingModel &model, const QList<PortNameRow> &rows)
{
    for (const PortNameRow &row : rows) {
        const int index =
            row.isInput ? model.inputIndex(row.number - 1) : model.outputIndex(row.number - 1);
        // The rows were checked against the size given to the parser, which need not be this
        // model's size, so an index the model does not know is skipped.
        if (model.isValidIndex(index))
            model.setName(index, row.name.isEmpty() ? model.defaultLabel(index) : row.name);
    }
}

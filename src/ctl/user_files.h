// The files a user names on the command line: what a verb reads from one (standard input for
// "-"), what it saves to one, and the JSON object a file must hold.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class QFile;

namespace UserFiles {

// Opens path for reading, or standard input for "-". False with "cannot read PATH: why".
bool open(QFile &file, const QString &path, QString *error);
// What path (or standard input) holds, at most limit + 1 bytes so that a caller tells a larger
// file apart. False with "cannot read PATH: why".
bool read(const QString &path, qint64 limit, QByteArray *data, QString *error);
// Saves content as path through the program's one save: an old file at path stays as it was
// when any step fails. False with "cannot write PATH".
bool save(const QString &path, QByteArrayView content, QString *error);
// A file that is the verb's result itself ("-" for FILE), as it is on standard output.
void toStandardOutput(QByteArrayView content);
// The object a JSON file holds; nothing with "not JSON: ..." or "not a WHAT (no JSON object)".
std::optional<QJsonObject> jsonObject(const QByteArray &data, const QString &what, QString *error);
// A whole number from 1 to limit in a JSON file, as users count; nothing for anything else.
std::optional<int> countedValue(const QJsonValue &value, int limit);

} // namespace UserFiles

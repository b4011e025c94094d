// Reading and saving the files the verbs are given.
#include "ctl/user_files.h"

#include "base/atomic_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstdio>

namespace UserFiles {

namespace {

// Both values go in through one arg() call, which fills the places in a single pass, so a path
// that itself contains "%2" is shown unchanged.
QString readError(const QString &path, const QFile &file)
{
    return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
}

} // namespace

bool open(QFile &file, const QString &path, QString *error)
{
    // Only the exact path "-" means standard input; a file of that name can still be reached as
    // "./-". The comma expression sets the name first, because open() without a handle works on
    // the name the QFile already has.
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        *error = readError(path, file);
    return opened;
}

bool read(const QString &path, qint64 limit, QByteArray *data, QString *error)
{
    QFile file;
    if (!open(file, path, error))
        return false;
    *data = file.read(limit + 1);
    // QFile::read() returns bytes and no status, so an empty result could be an empty file or a
    // failure; error() tells them apart. By then *data is already overwritten, so callers use it
    // only after true.
    if (file.error() != QFileDevice::NoError) {
        *error = readError(path, file);
        return false;
    }
    return true;
}

bool save(const QString &path, QByteArrayView content, QString *error)
{
    if (writeFileAtomically(path, content))
        return true;
    *error = QStringLiteral("cannot write %1").arg(path);
    return false;
}

void toStandardOutput(QByteArrayView content)
{
    // The length comes from the view, so zero bytes inside the content are written too, and no
    // newline is added.
    std::fwrite(content.data(), 1, size_t(content.size()), stdout);
    std::fflush(stdout);
}

std::optional<QJsonObject> jsonObject(const QByteArray &data, const QString &what, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON: %1 at offset %2")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    // Valid JSON can also be an array: "[1]" passes the parser and is turned away here.
    if (!document.isObject()) {
        *error = QStringLiteral("not a %1 (no JSON object)").arg(what);
        return std::nullopt;
    }
    return document.object();
}

std::optional<int> countedValue(const QJsonValue &value, int limit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // toInt() falls back to -1 for a fraction or a number outside int, and the range check below
    // then refuses it. So 2.5 gives nothing, while 3.0 gives 3 if limit is at least 3.
    const int whole = value.toInt(-1);
    if (number != double(whole) || whole < 1 || whole > limit)
        return std::nullopt;
    return whole;
}

} // namespace UserFiles

// Reading and writing EDID .bin files.
#include "edid/edid_file.h"

#include "base/atomic_file.h"
#include "base/text_tables.h"

#include <QFile>
#include <QFileInfo>

namespace EdidFile {

// Moves an EDID buffer between disk and the hex view. openView() formats what read() returns, and
// save() passes the completed name to write(); both fill *failure only when they fail, so it must
// point to a message.
std::optional<EdidBuffer> read(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    EdidBuffer buffer{};
    const qint64 count = file.read(reinterpret_cast<char *>(buffer.data()), Edid::Size);
    // Only a read error fails. An empty file gives 256 zeros, and bytes after the first 256 of a
    // longer one are ignored.
    if (count < 0)
        return std::nullopt;
    return buffer;
}

bool write(const QString &path, const EdidBuffer &buffer)
{
    return writeFileAtomically(
        path, QByteArrayView(reinterpret_cast<const char *>(buffer.data()), Edid::Size));
}

QString savePath(const QString &chosen)
{
    // Only the file name counts: a dot in a folder name is no extension.
    if (chosen.isEmpty() || QFileInfo(chosen).fileName().contains(QLatin1Char('.')))
        return chosen;
    // "out/wall" becomes "out/wall.bin", while "out/wall.v2" already has a dot and is kept.
    return chosen + QLatin1String(Extension);
}

std::optional<QString> openView(const QString &path, UserMessage *failure)
{
    const std::optional<EdidBuffer> buffer = read(path);
    if (!buffer) {
        *failure = {Severity::Error, Edid::caption(), uiText("Info_EDID_OpenFailed")};
        return std::nullopt;
    }
    return formatEdidView(*buffer);
}

bool save(const QString &chosen, const EdidBuffer &buffer, UserMessage *failure)
{
    if (write(savePath(chosen), buffer))
        return true;
    *failure = {Severity::Error, Edid::caption(), uiText("Info_EDID_SaveFailed")};
    return false;
}

} // namespace EdidFile

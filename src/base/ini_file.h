// The table-driven INI reader and writer shared by config.ini, the language files and the OSD
// config files: section descriptors bind keys to program variables, so reading stores straight
// into them and writing dumps them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Every text the INI mechanism stores: 259 UTF-16 code units and a terminating zero.
inline constexpr int TextBufferSize = 260;
inline constexpr int TextBufferMaxLength = TextBufferSize - 1;
using TextBuffer = std::array<char16_t, TextBufferSize>;

// The text held in a buffer, up to its first zero.
QString bufferText(const TextBuffer &buffer);
// Copies text into a buffer, cut to 259 code units (never between the halves of a surrogate pair).
void setBufferText(TextBuffer &buffer, QStringView text);

struct IniIntegerKey
{
    std::int32_t *value = nullptr;
    QString key;
};

struct IniTextKey
{
    TextBuffer *buffer = nullptr;
    QString key;
};

// One bracketed section of a file. The bound variables must outlive the descriptor.
struct IniSection
{
    QString header; // the section line, brackets included, e.g. "[USER-DATA]"
    std::vector<IniIntegerKey> integerKeys;
    std::vector<IniTextKey> textKeys;
    // Read hints: the index after the last matched key of each kind. A reader resets them at the
    // start of every file, so duplicate keys in a file written in table order fill in file order.
    std::size_t nextIntegerKey = 0;
    std::size_t nextTextKey = 0;

    void resetHints()
    {
        nextIntegerKey = 0;
        nextTextKey = 0;
    }
};

enum class IniReadResult {
    Read,      // the whole file was read
    NotOpened, // missing or unreadable: never reported to the user
    ReadFailed // stopped before the end (not UTF-8); keys read until then keep their new values
};

// What a read found, for callers that must tell a usable file from one that only opened: an
// empty file or one of another kind reads to its end without storing a single key.
struct IniReadStats
{
    int sectionsFound = 0; // section lines that named one of the sections
    int keysStored = 0;    // lines whose value went into a bound variable
};

// Reads bytes as the content of an INI file into the sections.
IniReadResult readIniData(QByteArrayView data, std::span<IniSection *const> sections,
                          IniReadStats *stats = nullptr);

// Reads the file at path. The reader never speaks to the user; its caller reports a failure
// (base/config_file_messages.h).
IniReadResult readIniFile(const QString &path, std::span<IniSection *const> sections,
                          IniReadStats *stats = nullptr);

// The file content: UTF-8 with byte-order mark, CR LF line ends, sections separated by an empty
// line, integer keys then text keys, "key=value" per line.
QByteArray iniFileContent(std::span<const IniSection *const> sections);

// Writes prepared content atomically (base/atomic_file.h); false when the file could not be
// written, and the previous file is then left as it was.
bool writeIniContent(const QString &path, const QByteArray &content);

// Writes the file atomically (a temporary file renamed over the old one), so a failure keeps the
// previous file; false when it could not be written.
bool writeIniFile(const QString &path, std::span<const IniSection *const> sections);

// The INI reader and writer: pieces of at most 259 characters, case-insensitive sections and keys,
// read hints, and an atomic UTF-8 writer.
#include "base/ini_file.h"

#include "base/atomic_file.h"

#include <QFile>
#include <QHash>
#include <limits>
#include <memory>

namespace {

// Length of the longest prefix of data that is well-formed UTF-8 (overlong forms, surrogates and
// code points above U+10FFFF count as malformed, as a strict decoder sees them).
qsizetype validUtf8Prefix(QByteArrayView data)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    const qsizetype size = data.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        int length = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        } else {
            return i;
        }
        if (size - i < length)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += length;
    }
    return size;
}

// The text of a file as the C runtime's text mode hands it to the reader: CR LF and a lone CR
// both become LF.
QString normalizedLines(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', start)) {
        out += text.sliced(start, cr - start);
        out += u'\n';
        start = cr + 1;
        if (start < text.size() && text[start] == u'\n')
            ++start;
    }
    out += text.sliced(start);
    return out;
}

bool keyMatches(QStringView line, const QString &key)
{
    if (key.isEmpty() || line.size() <= key.size())
        return false;
    const QChar next = line[key.size()];
    if (next != u'\t' && next != u' ' && next != u'=')
        return false;
    return line.startsWith(key, Qt::CaseInsensitive);
}

// The decimal number at the start of text as a C string-to-int conversion reads it: leading white
// space, an optional sign, digits up to the first non-digit; out-of-range values saturate.
std::int32_t cStyleInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr qint64 limit = qint64(std::numeric_limits<std::int32_t>::max()) + 1;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(limit, value * 10 + (text[i].unicode() - u'0'));
    if (negative)
        return std::int32_t(-value);
    return std::int32_t(std::min<qint64>(value, std::numeric_limits<std::int32_t>::max()));
}

// Where each key of a section sits in its tables, by case-folded key, so that a line costs a few
// hash lookups rather than a comparison with every key (language files hold hundreds).
struct KeyPlace
{
    bool text = false;
    std::size_t index = 0;
};

class SectionKeyIndex
{
public:
    explicit SectionKeyIndex(const IniSection &section)
    {
        for (std::size_t i = 0; i < section.integerKeys.size(); ++i)
            add(section.integerKeys[i].key, {false, i});
        for (std::size_t i = 0; i < section.textKeys.size(); ++i)
            add(section.textKeys[i].key, {true, i});
    }

    // The first integer key and the first text key, in table order, that the line starts with.
    void find(QStringView line, const KeyPlace *&integer, const KeyPlace *&text) const
    {
        integer = nullptr;
        text = nullptr;
        // A key ends where a tab, a blank or the equals sign follows it; keys hold no '=', so no
        // key reaches past the first one.
        const qsizetype equals = line.indexOf(u'=');
        const qsizetype last = std::min(equals < 0 ? line.size() - 1 : equals, m_longestKey);
        for (qsizetype end = 1; end <= last; ++end) {
            const QChar next = line[end];
            if (next != u'\t' && next != u' ' && next != u'=')
                continue;
            const auto found = m_places.constFind(line.first(end).toString().toCaseFolded());
            if (found == m_places.cend())
                continue;
            for (const KeyPlace &place : *found) {
                const KeyPlace *&best = place.text ? text : integer;
                if (!best || place.index < best->index)
                    best = &place;
            }
        }
    }

private:
    void add(const QString &key, KeyPlace place)
    {
        if (key.isEmpty())
            return;
        m_places[key.toCaseFolded()].push_back(place);
        m_longestKey = std::max(m_longestKey, key.size());
    }

    QHash<QString, std::vector<KeyPlace>> m_places;
    qsizetype m_longestKey = 0;
};

bool storeLine(IniSection &section, const SectionKeyIndex &index, QStringView line)
{
    // Both hints go before the searches from the start, so that a key that occurs twice in a
    // table takes the values of a file in table order one after the other.
    KeyPlace place;
    bool found = false;
    if (section.nextIntegerKey < section.integerKeys.size() &&
        keyMatches(line, section.integerKeys[section.nextIntegerKey].key)) {
        place = {false, section.nextIntegerKey};
        found = true;
    } else if (section.nextTextKey < section.textKeys.size() &&
               keyMatches(line, section.textKeys[section.nextTextKey].key)) {
        place = {true, section.nextTextKey};
        found = true;
    } else {
        const KeyPlace *integer = nullptr;
        const KeyPlace *text = nullptr;
        index.find(line, integer, text);
        if (integer || text) {
            place = integer ? *integer : *text;
            found = true;
        }
    }
    if (!found)
        return false;

    const QString &key =
        place.text ? section.textKeys[place.index].key : section.integerKeys[place.index].key;
    const qsizetype equals = line.indexOf(u'=', key.size());
    if (equals < 0)
        return false;
    QStringView value = line.mid(equals + 1);
    if (!place.text) {
        if (std::int32_t *target = section.integerKeys[place.index].value)
            *target = cStyleInteger(value);
        section.nextIntegerKey = place.index + 1;
    } else {
        while (!value.isEmpty() && (value.back() == u'\n' || value.back() == u'\r'))
            value.chop(1);
        if (TextBuffer *target = section.textKeys[place.index].buffer)
            setBufferText(*target, value);
        section.nextTextKey = place.index + 1;
    }
    return true;
}

void readText(QStringView text, std::span<IniSection *const> sections, IniReadStats &stats)
{
    IniSection *current = nullptr;
    const SectionKeyIndex *currentIndex = nullptr;
    // Built when a file first enters a section: most reads touch one or two of the sections.
    std::vector<std::unique_ptr<SectionKeyIndex>> indexes(sections.size());
    qsizetype pos = 0;
    bool continuation = false;
    while (pos < text.size()) {
        // A piece ends after its line feed or after 259 characters, whichever comes first.
        // Only the piece's own window is searched: a search to the end of the text would make a
        // long line cost the square of its length.
        QStringView piece = text.mid(pos, TextBufferMaxLength);
        const qsizetype lineFeed = piece.indexOf(u'\n');
        if (lineFeed >= 0)
            piece = piece.first(lineFeed + 1);
        pos += piece.size();
        // The rest of a cut line is never a key line, whatever text it happens to start with.
        const bool restOfCutLine = continuation;
        continuation = piece.back() != u'\n';
        if (restOfCutLine)
            continue;

        const qsizetype zero = piece.indexOf(QChar(0));
        if (zero >= 0)
            piece = piece.first(zero);
        if (piece.isEmpty() || piece == u"\n")
            continue;
        if (piece.front() == u'[') {
            for (std::size_t i = 0; i < sections.size(); ++i) {
                IniSection *section = sections[i];
                if (section && !section->header.isEmpty() &&
                    piece.startsWith(section->header, Qt::CaseInsensitive)) {
                    if (!indexes[i])
                        indexes[i] = std::make_unique<SectionKeyIndex>(*section);
                    current = section;
                    currentIndex = indexes[i].get();
                    ++stats.sectionsFound;
                    break;
                }
            }
            continue;
        }
        if (current && storeLine(*current, *currentIndex, piece))
            ++stats.keysStored;
    }
}

} // namespace

QString bufferText(const TextBuffer &buffer)
{
    qsizetype length = 0;
    while (length < TextBufferMaxLength && buffer[std::size_t(length)] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar *>(buffer.data()), length);
}

void setBufferText(TextBuffer &buffer, QStringView text)
{
    qsizetype length = std::min<qsizetype>(text.size(), TextBufferMaxLength);
    if (length > 0 && length < text.size() && text[length - 1].isHighSurrogate())
        --length;
    const qsizetype zero = text.first(length).indexOf(QChar(0));
    if (zero >= 0)
        length = zero;
    for (qsizetype i = 0; i < length; ++i)
        buffer[std::size_t(i)] = text[i].unicode();
    buffer[std::size_t(length)] = 0;
}

IniReadResult readIniData(QByteArrayView data, std::span<IniSection *const> sections,
                          IniReadStats *stats)
{
    IniReadStats found;
    if (!stats)
        stats = &found;
    *stats = {};
    for (IniSection *section : sections) {
        if (section)
            section->resetHints();
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    const qsizetype valid = validUtf8Prefix(data);
    if (valid == data.size()) {
        readText(normalizedLines(QString::fromUtf8(data)), sections, *stats);
        return IniReadResult::Read;
    }
    // The lines before the malformed one were read; the line holding it and the rest are not.
    const qsizetype lastLineEnd = data.first(valid).lastIndexOf('\n');
    if (lastLineEnd >= 0)
        readText(normalizedLines(QString::fromUtf8(data.first(lastLineEnd + 1))), sections, *stats);
    return IniReadResult::ReadFailed;
}

IniReadResult readIniFile(const QString &path, std::span<IniSection *const> sections,
                          IniReadStats *stats)
{
    if (stats)
        *stats = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IniReadResult::NotOpened;
    const QByteArray data = file.readAll();
    IniReadResult result = IniReadResult::ReadFailed;
    if (file.error() == QFileDevice::NoError)
        result = readIniData(data, sections, stats);
    return result;
}

QByteArray iniFileContent(std::span<const IniSection *const> sections)
{
    QString text;
    bool first = true;
    for (const IniSection *section : sections) {
        if (!section)
            continue;
        if (!first)
            text += u"\r\n";
        first = false;
        text += section->header;
        text += u"\r\n";
        for (const IniIntegerKey &entry : section->integerKeys) {
            text += entry.key;
            text += u'=';
            text += QString::number(entry.value ? *entry.value : 0);
            text += u"\r\n";
        }
        for (const IniTextKey &entry : section->textKeys) {
            text += entry.key;
            text += u'=';
            // A line break inside a value would end the line and let the rest pose as another key.
            QString value = entry.buffer ? bufferText(*entry.buffer) : QString();
            value.replace(u'\r', u' ').replace(u'\n', u' ');
            text += value;
            text += u"\r\n";
        }
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeIniContent(const QString &path, const QByteArray &content)
{
    return writeFileAtomically(path, content);
}

bool writeIniFile(const QString &path, std::span<const IniSection *const> sections)
{
    return writeIniContent(path, iniFileContent(sections));
}

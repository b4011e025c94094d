// Writing and reading flash data files.
#include "osd/flash_data_file.h"

#include "base/atomic_file.h"

#include <QStringList>

namespace FlashDataFile {

namespace {

// Turns a glyph set into the text of a C array and back. content() writes the header line and then
// one line per glyph; parse() cuts the text into lines, checks the first and reads glyph g from
// line g + 1, so the line order alone decides which glyph the bytes go to. Reading is lenient: a
// character that is no hex digit counts as 0, and missing bytes stay zero.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return 0;
}

// The lines as a C runtime's text-mode line reader hands them out: up to and including a line
// feed, or at most MaxLineCharacters characters.
QStringList pieces(const QString &text)
{
    QStringList lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf(u'\n', pos);
        end = end < 0 ? text.size() : end + 1;
        // The rest of a longer line becomes a piece of its own, which parse() counts as a line, so
        // the glyphs after it shift.
        end = std::min(end, pos + MaxLineCharacters);
        lines << text.mid(pos, end - pos);
        pos = end;
    }
    return lines;
}

GlyphSet::Data glyphFrom(const QString &line)
{
    GlyphSet::Data data{};
    qsizetype pos = 0;
    for (int k = 0; k < GlyphSet::Bytes; ++k) {
        const qsizetype found = line.indexOf(QStringLiteral("0x"), pos);
        if (found < 0)
            break;
        const auto digitAt = [&line](qsizetype index) {
            return index < line.size() ? hexValue(line[index]) : 0;
        };
        data[size_t(k)] = std::uint8_t(digitAt(found + 2) << 4 | digitAt(found + 3));
        // Steps past the prefix only; the next search skips the digits itself.
        pos = found + 2;
    }
    return data;
}

} // namespace

QByteArray content(const GlyphSet &glyphs)
{
    QByteArray text = Header;
    for (int g = 0; g < GlyphSet::Count; ++g) {
        text += "\r\n\t{";
        const GlyphSet::Data &data = glyphs.data(g);
        for (int k = 0; k < GlyphSet::Bytes; ++k) {
            text += QByteArray::number(data[size_t(k)], 16).rightJustified(2, '0').prepend("0x");
            if (k < GlyphSet::Bytes - 1) {
                text += ',';
                // Sets the two bytes of a row apart from the next pair, as in 0x01,0x80,
                // 0x03,0x00.
                if (k % 2 == 1)
                    text += ' ';
            }
        }
        // Glyph 13 ends in //3-Start; glyphFrom() passes over this, as it holds no 0x.
        text += "}, //" + QByteArray::number(GlyphSet::digit(g)) + '-' +
                (GlyphSet::isStartSet(g) ? "Start" : "Normal");
    }
    text += "\r\n};";
    // The text-mode stream of the device tools writes every line feed as CR LF.
    text.replace("\n", "\r\n");
    return QByteArray("\xEF\xBB\xBF") + text;
}

std::optional<GlyphSet> parse(QByteArrayView content)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    const QStringList lines = pieces(QString::fromUtf8(content));
    if (lines.isEmpty() || !lines.first().contains(QLatin1StringView(Header)))
        return std::nullopt;
    GlyphSet glyphs;
    for (int g = 0; g < GlyphSet::Count; ++g)
        glyphs.setData(g, g + 1 < lines.size() ? glyphFrom(lines.at(g + 1)) : GlyphSet::Data{});
    return glyphs;
}

bool write(const QString &path, const GlyphSet &glyphs)
{
    return writeFileAtomically(path, content(glyphs));
}

} // namespace FlashDataFile

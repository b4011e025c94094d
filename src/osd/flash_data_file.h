// The flash data file of the clock-digit glyphs: a C array as UTF-8 text with a byte-order mark,
// one line per glyph, every line break stored as CR CR LF (other tools compare these files byte
// for byte), and its reader, which takes CR LF, CR CR LF and LF alike.
#pragma once

#include "osd/glyph_set.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace FlashDataFile {

inline constexpr char Header[] = "BYTE init_font_data[20][32]={";
// A line is read in pieces of at most this many characters, as the device tools always have.
inline constexpr int MaxLineCharacters = 519;

QByteArray content(const GlyphSet &glyphs);
// The glyphs of a file's content; nothing when its first line lacks the array header. Missing
// lines and bytes read as zero.
std::optional<GlyphSet> parse(QByteArrayView content);

// Written through a temporary file renamed over the target; false when it could not be written.
bool write(const QString &path, const GlyphSet &glyphs);

} // namespace FlashDataFile

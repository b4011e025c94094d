// The code page of the device's texts: a fixed GBK conversion, since the device fonts are for
// Chinese and Latin text whatever the PC's own code page is.
#pragma once

#include <QByteArray>
#include <QString>

namespace AnsiText {

// The bytes of text; characters GBK lacks become its default character "?".
QByteArray encode(const QString &text);
QString decode(QByteArrayView bytes);
// The text as it comes back after a round trip through the code page: what the device shows.
QString representable(const QString &text);
// The longest start of text that fits into maxBytes without splitting a character.
QString fitting(const QString &text, int maxBytes);

} // namespace AnsiText

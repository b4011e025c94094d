// GBK conversion through Qt's converters (ICU).
#include "osd/ansi_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace AnsiText {

namespace {

// Converts between QString and GBK bytes through one encoding name, with Latin-1 as the fallback
// in both directions when Qt has no converter for it.
constexpr char Encoding[] = "GBK";

} // namespace

QByteArray encode(const QString &text)
{
    QStringEncoder encoder(Encoding);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder decoder(Encoding);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QString representable(const QString &text)
{
    return decode(encode(text));
}

QString fitting(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair counts as one character and is measured whole. Two Chinese characters
        // of 2 bytes each under a limit of 3 leave only the first.
        const qsizetype next = end + (text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1);
        const int length = int(encode(text.mid(end, next - end)).size());
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        end = next;
    }
    return text.left(end);
}

} // namespace AnsiText

// The EDID hex view text in both directions.
#include "edid/edid_buffer.h"

#include "base/hex_digits.h"
#include "base/text_tables.h"

// Turns the EDID buffer into hex view text and back. formatEdidView() joins the lines made by
// formatEdidLine(), while parseEdidView() ignores the line layout and simply collects digits, so
// text with other breaks reads the same. parseEdidViewOrRefuse() adds the message for an empty
// text.
QString Edid::caption()
{
    return QStringLiteral("EDID");
}

// Parts count from 1, so part 3 is bytes 32 to 47; a part outside 1 to 16 gives sixteen zeros.
EdidPart edidPart(const EdidBuffer &buffer, int part)
{
    EdidPart bytes{};
    const int first = (part - 1) * Edid::PartSize;
    if (part < 1 || part > Edid::PartCount)
        return bytes;
    std::copy_n(buffer.begin() + first, Edid::PartSize, bytes.begin());
    return bytes;
}

QString formatEdidLine(const uint8_t *bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString line;
    line.reserve(Edid::LineLength);
    for (int i = 0; i < Edid::PartSize; ++i) {
        if (i > 0)
            line += QLatin1Char(' ');
        line += QLatin1Char(Digits[bytes[i] >> 4]);
        line += QLatin1Char(Digits[bytes[i] & 0x0F]);
    }
    return line;
}

QString formatEdidView(const EdidBuffer &buffer)
{
    QString view;
    view.reserve(Edid::ViewLength);
    for (int part = 0; part < Edid::PartCount; ++part) {
        if (part > 0)
            view += QLatin1String("\r\n");
        view += formatEdidLine(buffer.data() + part * Edid::PartSize);
    }
    return view;
}

std::optional<EdidBuffer> parseEdidView(QStringView text)
{
    // Only a text of no characters is refused; one of blanks alone yields a buffer of zeros.
    if (text.isEmpty())
        return std::nullopt;
    EdidBuffer buffer{};
    const QStringView read = text.left(Edid::MaxViewRead);
    int digits = 0;
    for (const QChar c : read) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' '))
            continue;
        const int byte = digits / 2;
        if (byte >= Edid::Size)
            break;
        const int value = hexDigitValue(c);
        // The high digit overwrites the byte and the low one is ORed in: "4F" gives 0x40, then
        // 0x4F. A lone last digit "4" stays 0x40.
        buffer[size_t(byte)] = uint8_t(digits % 2 == 0 ? value << 4 : buffer[size_t(byte)] | value);
        ++digits;
    }
    return buffer;
}

std::optional<EdidBuffer> parseEdidViewOrRefuse(QStringView text, UserMessage *refusal)
{
    std::optional<EdidBuffer> buffer = parseEdidView(text);
    if (!buffer)
        *refusal = {Severity::Information, Edid::caption(), uiText("Info_EDID_ContentEmpty")};
    return buffer;
}

// Parsing and sending the debug window's hex lines.
#include "debug/hex_send.h"

#include "base/hex_digits.h"
#include "base/text_tables.h"
#include "link/request_sender.h"

#include <QStringList>

namespace HexSend {

// Works in one pass with no lookahead. pending holds the high digit waiting for its partner, and
// -1 means none, so a real digit 0 is still told apart. "41 5" gives 0x41 and then 0x05.
ParsedText parse(QStringView text)
{
    ParsedText parsed;
    QByteArray line;
    int pending = -1;
    int lineNumber = 1;
    // The line a CR LF pair ends is counted once.
    bool afterCr = false;
    // The lone digit is flushed before the size check, so it counts as a byte: 256 full pairs and
    // one more digit make 257, which is too long.
    const auto endLine = [&] {
        if (pending >= 0) {
            line.append(char(pending));
            pending = -1;
        }
        if (line.size() > MaxLineBytes)
            parsed.tooLong.append(lineNumber);
        else if (!line.isEmpty())
            parsed.messages.append(line);
        line.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // For CR LF, the CR has already ended the line and raised the number, so the LF closes
            // an empty line, which adds nothing, and must not count again.
            const bool pairedLf = c == QLatin1Char('\n') && afterCr;
            endLine();
            if (!pairedLf)
                ++lineNumber;
            afterCr = c == QLatin1Char('\r');
            continue;
        }
        afterCr = false;
        if (c == QLatin1Char(' '))
            continue;
        const int value = hexDigitValue(c);
        if (pending < 0) {
            pending = value;
        } else {
            line.append(char(pending << 4 | value));
            pending = -1;
        }
    }
    // The text's last line is ended as if a line break followed it.
    endLine();
    return parsed;
}

int sendHexText(RequestSender &sender, QStringView text, UserMessage *refusal)
{
    const ParsedText parsed = parse(text);
    if (!parsed.tooLong.isEmpty()) {
        QStringList numbers;
        for (const int number : parsed.tooLong)
            numbers.append(QString::number(number));
        const QString message =
            numbers.size() == 1 ? QStringLiteral("Line %1 carries more than %2 bytes and was not "
                                                 "sent; a line carries at most %2 bytes.")
                                : QStringLiteral("Lines %1 carry more than %2 bytes and were not "
                                                 "sent; a line carries at most %2 bytes.");
        *refusal = {Severity::Warning, uiText("String_AppName"),
                    message.arg(numbers.join(QLatin1String(", "))).arg(MaxLineBytes)};
    }
    int queued = 0;
    for (const QByteArray &message : parsed.messages) {
        if (!sender.sendThreadSafe(message, nullptr, TimeoutMs))
            break;
        ++queued;
    }
    return queued;
}

} // namespace HexSend

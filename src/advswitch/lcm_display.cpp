// Requests and the read answer of the front-panel display text.
#include "advswitch/lcm_display.h"

#include "link/matrix_commands.h"

namespace {

constexpr int FieldSize = LcmDisplay::LineLength + 1; // the line and its zero byte
constexpr uint8_t DefaultBit = 0x40;

QString fieldText(QByteArrayView payload, int offset)
{
    if (payload.size() <= offset)
        return {};
    QByteArrayView field =
        payload.sliced(offset, qMin<qsizetype>(FieldSize, payload.size() - offset));
    const qsizetype end = field.indexOf('\0');
    if (end >= 0)
        field = field.first(end);
    return QString::fromLatin1(field.data(), field.size());
}

} // namespace

LcmDisplay::LcmDisplay(RequestSender &sender, QObject *parent) : QObject(parent), m_sender(sender)
{
}

bool LcmDisplay::read()
{
    return sendRequest(m_sender, MatrixCommands::switchLoopNamesRead());
}

bool LcmDisplay::setDefault()
{
    return sendRequest(m_sender, MatrixCommands::switchLoopNamesDefault()) && read();
}

bool LcmDisplay::setCustom(const QString &firstLine, const QString &secondLine)
{
    return sendRequest(m_sender,
                       MatrixCommands::switchLoopNamesWrite(padLine(firstLine).toLatin1(),
                                                            padLine(secondLine).toLatin1()));
}

QString LcmDisplay::padLine(const QString &line)
{
    QString padded = line.left(LineLength);
    for (QChar &character : padded) {
        // The display takes printable ASCII; anything else would become a different or a
        // two-byte character on the wire and shift the rest of the line.
        if (character.unicode() < 0x20 || character.unicode() > 0x7E)
            character = QLatin1Char('?');
    }
    return padded.leftJustified(LineLength, QLatin1Char(' '));
}

void LcmDisplay::switchLoopNames(QByteArrayView payload)
{
    if (payload.size() < 2)
        return;
    emit contentRead(decodeAnswer(payload));
}

LcmContent LcmDisplay::decodeAnswer(QByteArrayView payload)
{
    LcmContent content;
    content.isDefault = payload.size() >= 2 && (uint8_t(payload.at(1)) & DefaultBit);
    content.firstLine = fieldText(payload, 2);
    content.secondLine = fieldText(payload, 2 + FieldSize);
    return content;
}

/*
 * Turns bytes from a router panel into requests, and answers into bytes, without touching a
 * socket. BlockReader::feed gathers characters into lines and endLine gathers lines into blocks,
 * both keeping unfinished work in members, so a block may arrive in several pieces. parseBlock
 * then picks a branch by the block's header and returns a Request that is either filled in whole
 * or Invalid with a reason. The reader's status sticks after an overrun.
 */
#include "server/router_protocol.h"

#include <optional>

namespace RouterProtocol {

// Blocks completed before an overrun stay in the list, so the caller can still handle them before
// it acts on the status.
BlockReader::Status BlockReader::feed(QByteArrayView bytes, QList<RawBlock> *blocks)
{
    if (m_status != Status::Ok)
        return m_status;
    for (const char c : bytes) {
        // The CR has already ended the line, so the LF of a CR LF pair is swallowed here, even
        // when it arrives in the next call. Otherwise it would count as an empty line and end the
        // block right after its header.
        if (c == '\n' && m_lastWasCr) {
            m_lastWasCr = false;
            continue;
        }
        m_lastWasCr = c == '\r';
        if (c == '\n' || c == '\r') {
            endLine(blocks);
            if (m_status != Status::Ok)
                return m_status;
            continue;
        }
        // Tested before the append: a line of 4096 bytes passes and one more byte fails, so m_line
        // never grows past the bound.
        if (m_line.size() >= MaxLineBytes) {
            m_status = Status::LineTooLong;
            return m_status;
        }
        m_line.append(c);
    }
    return m_status;
}

void BlockReader::endLine(QList<RawBlock> *blocks)
{
    QByteArray line;
    line.swap(m_line);
    if (line.isEmpty()) {
        if (m_inBlock) {
            blocks->append(std::move(m_block));
            m_block = {};
            m_inBlock = false;
        }
        return;
    }
    if (!m_inBlock) {
        m_block.header = std::move(line);
        m_inBlock = true;
        return;
    }
    // The header is not counted: 1024 item lines pass and the next one fails.
    if (m_block.lines.size() >= MaxBlockLines) {
        m_status = Status::BlockTooLong;
        return;
    }
    m_block.lines.append(std::move(line));
}

namespace {

// A port or input number: decimal digits only, a few of them.
std::optional<int> number(QByteArrayView text)
{
    // Five digits give at most 99999, so the sum below cannot overflow an int. A sign fails the
    // digit test, so the result is never negative.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "<number> <rest>": the number and the rest of the line after the one space.
bool splitItem(const QByteArray &line, int *port, QByteArray *rest)
{
    // Only the first space splits: "3 Camera 1" gives 3 and "Camera 1", and "3 " gives an empty
    // rest. The out parameters are written on success only.
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return false;
    const std::optional<int> value = number(QByteArrayView(line).first(space));
    if (!value)
        return false;
    *port = *value;
    *rest = line.mid(space + 1);
    return true;
}

Request invalid(const QString &why)
{
    Request request;
    request.kind = Request::Kind::Invalid;
    request.error = why;
    return request;
}

Request badLine(const QByteArray &line)
{
    return invalid(
        QStringLiteral("a line that does not parse: \"%1\"").arg(QString::fromUtf8(line.left(80))));
}

bool isRequestable(const QByteArray &header)
{
    for (const char *known : {PreambleHeader, DeviceHeader, InputLabelsHeader, OutputLabelsHeader,
                              LocksHeader, RoutingHeader, ConfigurationHeader}) {
        if (header == known)
            return true;
    }
    return false;
}

} // namespace

Request parseBlock(const RawBlock &block)
{
    const QByteArray &header = block.header;
    if (header == PingHeader) {
        if (!block.lines.isEmpty())
            return invalid(QStringLiteral("PING: takes no lines"));
        Request request;
        request.kind = Request::Kind::Ping;
        return request;
    }
    // A header alone is a question, so the branches below can count on at least one line.
    if (block.lines.isEmpty()) {
        if (!isRequestable(header))
            return invalid(QStringLiteral("a block this server does not take: \"%1\"")
                               .arg(QString::fromUtf8(header.left(80))));
        Request request;
        request.kind = Request::Kind::SendBlock;
        request.header = header;
        return request;
    }

    Request request;
    if (header == RoutingHeader) {
        request.kind = Request::Kind::Routes;
        for (const QByteArray &line : block.lines) {
            int output = 0;
            QByteArray rest;
            // Spaces around the input are allowed, but not before the output: "4  7" gives output
            // 4 and input 7, while " 4 7" is refused.
            const std::optional<int> input =
                splitItem(line, &output, &rest) ? number(rest.trimmed()) : std::nullopt;
            if (!input)
                return badLine(line);
            request.routes.append({output, *input});
        }
        return request;
    }
    if (header == InputLabelsHeader || header == OutputLabelsHeader) {
        request.kind =
            header == InputLabelsHeader ? Request::Kind::InputLabels : Request::Kind::OutputLabels;
        for (const QByteArray &line : block.lines) {
            int port = 0;
            QByteArray rest;
            if (!splitItem(line, &port, &rest))
                return badLine(line);
            const QString name = QString::fromUtf8(rest);
            // Bytes that are not UTF-8 would be saved as replacement characters.
            if (name.contains(QChar::ReplacementCharacter) && !rest.contains("\xEF\xBF\xBD"))
                return badLine(line);
            request.labels.append({port, name});
        }
        return request;
    }
    if (header == LocksHeader) {
        request.kind = Request::Kind::Locks;
        for (const QByteArray &line : block.lines) {
            int port = 0;
            QByteArray rest;
            const bool split = splitItem(line, &port, &rest);
            rest = rest.trimmed();
            if (!split || rest.size() != 1 || !QByteArrayView("OUF").contains(rest.at(0)))
                return badLine(line);
            request.locks.append({port, rest.at(0)});
        }
        return request;
    }
    if (header == ConfigurationHeader) {
        request.kind = Request::Kind::Configuration;
        for (const QByteArray &line : block.lines) {
            // The text must match exactly; if both lines come, the last one counts.
            if (line == "Take Mode: false")
                request.takeMode = false;
            else if (line == "Take Mode: true")
                request.takeMode = true;
            else
                return badLine(line);
        }
        return request;
    }
    return invalid(QStringLiteral("a block this server does not take: \"%1\"")
                       .arg(QString::fromUtf8(header.left(80))));
}

QByteArray ack()
{
    return QByteArrayLiteral("ACK\n\n");
}

QByteArray nak()
{
    return QByteArrayLiteral("NAK\n\n");
}

QByteArray block(QByteArrayView header, const QList<QByteArray> &lines)
{
    QByteArray text(header.data(), header.size());
    text.append('\n');
    for (const QByteArray &line : lines)
        text.append(line).append('\n');
    text.append('\n');
    return text;
}

} // namespace RouterProtocol

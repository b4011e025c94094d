// Connection on request, failures and exit codes of the verbs.
#include "ctl/verb_context.h"

#include "ctl/ctl_notifier.h"
#include "ctl/progress_line.h"

// Keeps references only, so the command line, output, settings, notifier and progress line must
// outlive the context.
VerbContext::VerbContext(const CommandLine &line, Output &output, Settings &settings,
                         CtlNotifier &notifier, ProgressLine &progress)
    : m_line(line), m_output(output), m_settings(settings), m_notifier(notifier),
      m_progress(progress)
{
}

VerbContext::~VerbContext() = default;

// The context owns the device: the pointer lasts until the next connect() or the context's end.
// Callers go by the returned pointer, since device() is also set after a failed open.
CtlDevice *VerbContext::connect(const ReadNeeds &needs)
{
    ConnectOptions options;
    options.port = m_line.port;
    if (!m_line.net.isEmpty()) {
        QString error;
        options.network = parseNetOption(m_line.net, &error);
        // Checked before any verb runs; kept here so that the device never sees a half option.
        if (!options.network) {
            usageError(error);
            return nullptr;
        }
    }
    // Copied because the caller's needs are const and a full read widens them.
    ReadNeeds reads = needs;
    if (m_line.fullRead)
        reads.readEverything();
    m_device = std::make_unique<CtlDevice>(m_settings, m_notifier, m_progress);
    QString error;
    if (!m_device->open(options, reads, &error)) {
        deviceError(error);
        return nullptr;
    }
    return m_device.get();
}

int VerbContext::usageError(const QString &message)
{
    // Without a recognised verb there is no usage line of its own, so the general one is shown.
    return m_output.usageFailure(message, m_line.verb
                                              ? usageLine(*m_line.verb)
                                              : QStringLiteral("usage: qelvo-ctl [OPTIONS] VERB"));
}

int VerbContext::deviceError(const QString &message, const QJsonObject &partial,
                             const QString &partialText)
{
    return m_output.fail(ExitDevice, message, partial, partialText);
}

int VerbContext::done(const QJsonObject &document, const QString &text)
{
    m_output.result(document, text);
    return ExitDone;
}

std::optional<int> VerbContext::portNumber(const QString &text)
{
    // At most three characters, so toInt() below cannot overflow; "007" passes as 7, "0007" does
    // not.
    if (text.isEmpty() || text.size() > 3)
        return std::nullopt;
    // Digits only: toInt() alone would also take "+5" or " 5".
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int number = text.toInt();
    // Three digits still allow 0 and 256 to 999.
    if (number < 1 || number > 255)
        return std::nullopt;
    return number;
}

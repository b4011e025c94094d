// What a verb's run function works with: its arguments and options, the output, and the device,
// connected on request. The failures of every verb leave through here with their exit code.
#pragma once

#include "ctl/command_line.h"
#include "ctl/ctl_device.h"
#include "ctl/output.h"

#include <memory>
#include <optional>

class CtlNotifier;
class ProgressLine;
class Settings;

class VerbContext
{
public:
    VerbContext(const CommandLine &line, Output &output, Settings &settings, CtlNotifier &notifier,
                ProgressLine &progress);
    ~VerbContext();

    const QStringList &arguments() const { return m_line.arguments; }
    QString argument(int index) const { return m_line.arguments.value(index); }
    bool has(const QString &option) const { return m_line.has(option); }
    QString value(const QString &option) const { return m_line.value(option); }
    // --port and --net as given (empty when not).
    QString portOption() const { return m_line.port; }
    QString netOption() const { return m_line.net; }
    Output &output() { return m_output; }
    Settings &settings() { return m_settings; }
    // The progress line on standard error, for verbs with long transfers of their own.
    ProgressLine &progress() { return m_progress; }

    // Connects to the device and reads what the verb needs. Null after the failure was printed;
    // the verb then returns ExitDevice.
    CtlDevice *connect(const ReadNeeds &needs = {});
    CtlDevice *device() { return m_device.get(); }

    // Bad usage: the message and the verb's usage line on standard error; returns ExitUsage.
    int usageError(const QString &message);
    // The device refused, timed out or is not there; returns ExitDevice.
    int deviceError(const QString &message, const QJsonObject &partial = {},
                    const QString &partialText = {});
    // The result; returns ExitDone.
    int done(const QJsonObject &document, const QString &text);

    // A port number as users count (1 to 255); nothing for anything else.
    static std::optional<int> portNumber(const QString &text);

private:
    const CommandLine &m_line;
    Output &m_output;
    Settings &m_settings;
    CtlNotifier &m_notifier;
    ProgressLine &m_progress;
    std::unique_ptr<CtlDevice> m_device;
};

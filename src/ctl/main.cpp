// qelvo-ctl: the device operations of the core on the command line, with JSON out. It reads the
// same config.ini and language file as the desktop program and connects the same way.
#include "base/account_digests.h"
#include "base/config_file_messages.h"
#include "base/language_files.h"
#include "base/platform.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "ctl/command_line.h"
#include "ctl/ctl_notifier.h"
#include "ctl/output.h"
#include "ctl/progress_line.h"
#include "ctl/verb_context.h"
#include "link/network_transport.h"
#include "link/serial_ports.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

int usage(const CommandLine &line)
{
    return Output(line.json).usageFailure(
        line.error, line.verb ? usageLine(*line.verb)
                              : QStringLiteral("usage: qelvo-ctl [OPTIONS] VERB [ARGUMENTS] "
                                               "(qelvo-ctl --help lists the verbs)"));
}

// The texts of the language the desktop program shows, so that default port labels match. Only
// read: a missing language file leaves the built-in English texts.
void loadLanguage(Settings &settings)
{
    const LanguageFiles languages(settings, TextTables::instance());
    for (const QString &language :
         {bufferText(settings.CurrentLanguage), LanguageFiles::systemDefaultLanguage()}) {
        if (language.isEmpty())
            continue;
        const QString path = languages.pathForReading(language);
        if (QFileInfo::exists(path)) {
            reportedRead(TextTables::instance().loadFile(path));
            return;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Platform::ignoreBrokenPipe();

    CommandLine line = parseCommandLine(application.arguments().mid(1));
    if (line.version) {
        std::printf("qelvo-ctl %s\n", QELVO_VERSION);
        return ExitDone;
    }
    if (!line.error.isEmpty())
        return usage(line);
    if (line.help) {
        std::printf("%s", qPrintable(line.verb ? verbHelp(*line.verb) : programHelp()));
        return ExitDone;
    }
    if (!line.verb) {
        if (line.json) {
            line.error = QStringLiteral("no verb given");
            return usage(line);
        }
        std::fprintf(stderr, "%s", qPrintable(programHelp()));
        return ExitUsage;
    }
    if (!checkArgumentCount(line))
        return usage(line);
    if (!line.port.isEmpty() && !line.net.isEmpty()) {
        line.error = QStringLiteral("--port and --net exclude each other");
        return usage(line);
    }
    if (!line.net.isEmpty() && !parseNetOption(line.net, &line.error))
        return usage(line);
    // A missing device node is left to the connect, which says the port was not detected
    // (exit 1): it is a device that is not there, unplugged or a pseudo-terminal being made
    // anew. A file or a folder is a wrong command line.
    if (!line.port.isEmpty() && QFileInfo::exists(line.port) &&
        !checkCommandLinePort(line.port, &line.error))
        return usage(line);

    // Persisted state as the desktop program reads it: default digests, config.ini twice, then
    // the language.
    CtlNotifier notifier;
    Settings &stored = settings();
    accountStore().installDefaults();
    stored.loadAtStartup();
    loadLanguage(stored);

    Output output(line.json);
    ProgressLine progress(ProgressLine::wanted(line.quiet));
    VerbContext context(line, output, stored, notifier, progress);
    return line.verb->run(context);
}

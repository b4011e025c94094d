// Parsing and help texts of the qelvo-ctl command line.
#include "ctl/command_line.h"

#include <QSet>

namespace {

// Splits the command line into plain words and options, then resolves the verb and assigns the
// options to a CommandLine. The order matters: an option must be known to take a value before the
// next word can be consumed, while the verb is found only from the words left over. Bad usage is
// returned in the error field, and the argument count is a separate step that runs on the parsed
// result. The help texts are built from the same option table and verb table that the parser
// consults.
struct CommonOption
{
    const char *name;
    const char *valueName;
    const char *help;
};

// A null valueName marks a flag. A new entry also needs a branch in the assignment chain of
// parseCommandLine; without one it is split correctly but then treated as a verb's option or
// reported as an error.
constexpr CommonOption CommonOptions[] = {
    {"port", "NAME", "serial port of the device, e.g. /dev/ttyUSB0 (default: the last one used)"},
    {"net", "SPEC",
     "connect over the network instead: udp:HOST:DEVPORT:PCPORT, tcp-client:HOST:PORT or "
     "tcp-server:[HOST:]PCPORT"},
    {"json", nullptr, "print one JSON document (watch: one JSON object a line)"},
    {"quiet", nullptr, "no progress line on standard error"},
    {"full-read", nullptr,
     "read everything on connect (every board, the wall layout, the scenes), not only what the "
     "verb needs"},
    {"help", nullptr, "show the help of the verb (or of the program)"},
    {"version", nullptr, "show the version"},
};

const CommonOption *commonOption(const QString &name)
{
    for (const CommonOption &option : CommonOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

// Accepts a null verb and finds nothing then, so the parser can ask before knowing whether a verb
// was found. The result points into the verb's own option list.
const VerbOption *verbOption(const Verb *verb, const QString &name)
{
    if (!verb)
        return nullptr;
    for (const VerbOption &option : verb->options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// Whether some option of that name takes a value; the verb is not known while the words are
// split, so every verb's options count.
bool takesValue(const QString &name)
{
    // A common option takes precedence over a verb's option of the same name. Among the verbs, the
    // first one that has the name decides, so verbs sharing an option name must agree on whether
    // it takes a value.
    if (const CommonOption *common = commonOption(name))
        return common->valueName != nullptr;
    for (const Verb &verb : VerbTable::verbs()) {
        if (const VerbOption *option = verbOption(&verb, name))
            return !option->valueName.isEmpty();
    }
    // An unknown name counts as a flag, so the word after it is not swallowed as its value.
    return false;
}

QString optionLine(const QString &name, const QString &valueName, const QString &help)
{
    QString left = QStringLiteral("  --") + name;
    if (!valueName.isEmpty())
        left += QLatin1Char(' ') + valueName;
    // Padding never cuts: "  --port NAME" has 13 characters and gets 11 spaces plus the separating
    // one, while a left part longer than 24 just pushes its help text to the right.
    return left.leftJustified(24) + QLatin1Char(' ') + help + QLatin1Char('\n');
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    // Known even when the rest of the line is bad usage, whose report is then a JSON document.
    for (const QString &word : arguments) {
        // After "--" a word "--json" is an argument, so the scan must end here.
        if (word == QLatin1String("--"))
            break;
        line.json = line.json || word == QLatin1String("--json");
    }
    QStringList words;
    QList<QPair<QString, QString>> given; // options in the order given, value or empty
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        // "-1" is a number (a step down), not an option.
        const bool negativeNumber =
            word.size() > 1 && word.startsWith(QLatin1Char('-')) && word[1].isDigit();
        // A lone "-" stays a plain word, so it can stand as an argument; checkArgumentCount looks
        // for it as an output file.
        if (optionsEnded || word == QLatin1String("-") || !word.startsWith(QLatin1Char('-')) ||
            negativeNumber) {
            words.append(word);
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (word == QLatin1String("-h")) {
            given.append({QStringLiteral("help"), QString()});
            continue;
        }
        if (!word.startsWith(QLatin1String("--"))) {
            line.error = QStringLiteral("unknown option %1").arg(word);
            return line;
        }
        // Only the first "=" splits: "--net=a=b" gives the name "net" and the value "a=b".
        // "--port=" counts as an inline value that is empty, which differs from no value at all,
        // hence inlineValue.
        QString name = word.mid(2);
        QString value;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool inlineValue = equals >= 0;
        if (inlineValue) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        if (takesValue(name)) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size()) {
                    line.error = QStringLiteral("--%1 needs a value").arg(name);
                    return line;
                }
                // The next word is taken as it stands, even if it starts with "-", and advancing i
                // keeps the loop from reading it again as an option.
                value = arguments[++i];
            }
        } else if (inlineValue) {
            line.error = QStringLiteral("--%1 takes no value").arg(name);
            return line;
        }
        given.append({name, value});
    }

    int nameWords = 0;
    // nameWords tells how many leading words formed the verb's name; the rest are its arguments.
    // If the name took one word, "route 1 2" leaves "1" and "2".
    line.verb = VerbTable::find(words, &nameWords);
    line.arguments = words.mid(nameWords);
    // Options are applied in the order given, so the last value of a repeated one wins. The first
    // error is kept, but the loop goes on so that a later --help or --quiet still takes effect.
    for (const auto &[name, value] : given) {
        if (name == QLatin1String("port"))
            line.port = value;
        else if (name == QLatin1String("net"))
            line.net = value;
        else if (name == QLatin1String("json"))
            line.json = true;
        else if (name == QLatin1String("quiet"))
            line.quiet = true;
        else if (name == QLatin1String("help"))
            line.help = true;
        else if (name == QLatin1String("full-read"))
            line.fullRead = true;
        else if (name == QLatin1String("version"))
            line.version = true;
        else if (verbOption(line.verb, name))
            line.values.insert(name, value);
        else if (line.error.isEmpty())
            line.error = line.verb
                             ? QStringLiteral("%1 has no option --%2").arg(line.verb->name, name)
                             : QStringLiteral("unknown option --%1").arg(name);
    }
    // An option error goes first. No words at all is no error here, so a bare --help or --version
    // parses cleanly; checkArgumentCount reports the absent verb.
    if (line.error.isEmpty() && !line.verb && !words.isEmpty())
        line.error = QStringLiteral("unknown verb \"%1\"").arg(words.first());
    return line;
}

bool checkArgumentCount(CommandLine &line)
{
    if (!line.verb) {
        line.error = QStringLiteral("no verb given");
        return false;
    }
    const int count = int(line.arguments.size());
    if (count < line.verb->minArguments) {
        line.error = QStringLiteral("%1 needs more arguments").arg(line.verb->name);
        return false;
    }
    // A negative maxArguments means no upper limit. With a limit of 2 and three arguments, index 2
    // names the third one, the first that is too many.
    if (line.verb->maxArguments >= 0 && count > line.verb->maxArguments) {
        line.error = QStringLiteral("unexpected argument \"%1\"")
                         .arg(line.arguments.value(line.verb->maxArguments));
        return false;
    }
    // constLast() needs a non-empty list, so a verb with lastArgumentIsOutputFile must have a
    // minArguments of at least 1.
    if (line.json && line.verb->lastArgumentIsOutputFile &&
        line.arguments.constLast() == QLatin1String("-")) {
        line.error = QStringLiteral("with --json, FILE cannot be - (standard output holds the "
                                    "JSON document); name a file");
        return false;
    }
    return true;
}

QString usageLine(const Verb &verb)
{
    QString text = QStringLiteral("usage: qelvo-ctl [OPTIONS] ") + verb.name;
    for (const VerbOption &option : verb.options) {
        text += QStringLiteral(" [--") + option.name;
        if (!option.valueName.isEmpty())
            text += QLatin1Char(' ') + option.valueName;
        text += QLatin1Char(']');
    }
    if (!verb.arguments.isEmpty())
        text += QLatin1Char(' ') + verb.arguments;
    return text;
}

QString verbHelp(const Verb &verb)
{
    QString text = usageLine(verb) + QStringLiteral("\n\n") + verb.summary + QLatin1Char('\n');
    if (!verb.help.isEmpty())
        text += QLatin1Char('\n') + verb.help + QLatin1Char('\n');
    if (!verb.options.isEmpty()) {
        text += QStringLiteral("\nOptions of %1:\n").arg(verb.name);
        for (const VerbOption &option : verb.options)
            text += optionLine(option.name, option.valueName, option.help);
    }
    text += QStringLiteral("\nCommon options:\n");
    // A null valueName becomes an empty QString, which optionLine takes as a flag.
    for (const CommonOption &option : CommonOptions)
        text += optionLine(QLatin1String(option.name),
                           option.valueName ? QLatin1String(option.valueName) : QString(),
                           QLatin1String(option.help));
    return text;
}

QString programHelp()
{
    QString text = QStringLiteral("usage: qelvo-ctl [OPTIONS] VERB [ARGUMENTS]\n\n"
                                  "Controls the matrix switcher and its extenders from the command "
                                  "line.\n\nVerbs:\n");
    // The longest name is measured first so that the summaries line up: with a longest name of 9
    // characters, each name is padded to 11.
    int width = 0;
    for (const Verb &verb : VerbTable::verbs())
        width = qMax(width, int(verb.name.size()));
    for (const Verb &verb : VerbTable::verbs())
        text += QStringLiteral("  ") + verb.name.leftJustified(width + 2) + verb.summary +
                QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n");
    for (const CommonOption &option : CommonOptions)
        text += optionLine(QLatin1String(option.name),
                           option.valueName ? QLatin1String(option.valueName) : QString(),
                           QLatin1String(option.help));
    text +=
        QStringLiteral("\n\"qelvo-ctl VERB --help\" shows the help of one verb. Exit codes: 0 "
                       "done, 1 the device refused, timed out or was not found, 2 bad usage.\n");
    return text;
}

// The command line of qelvo-ctl: the options every verb takes, the verb words, the verb's own
// options and its arguments, and the usage and help texts made from the verb table.
#pragma once

#include "ctl/verb_table.h"

#include <QMap>
#include <QString>
#include <QStringList>

struct CommandLine
{
    // Options of every verb.
    QString port;          // --port NAME
    QString net;           // --net SPEC
    bool json = false;     // --json
    bool quiet = false;    // --quiet
    bool help = false;     // --help, -h
    bool fullRead = false; // --full-read
    bool version = false;

    const Verb *verb = nullptr;
    QStringList arguments;         // after the verb's name
    QMap<QString, QString> values; // the verb's own options that were given ("" for a flag)
    QString error;                 // not empty: bad usage, and why

    bool has(const QString &option) const { return values.contains(option); }
    QString value(const QString &option) const { return values.value(option); }
};

// Parses the arguments without the program name. Options may stand anywhere; "--" ends them.
// Does not check the argument count (help comes first); see checkArgumentCount().
CommandLine parseCommandLine(const QStringList &arguments);
// The argument count against the verb's limits; false with the error set.
bool checkArgumentCount(CommandLine &line);

// "usage: qelvo-ctl [OPTIONS] VERB ..." with the verb list and the common options.
QString programHelp();
// "usage: qelvo-ctl [OPTIONS] route IN OUT [OUT...]"
QString usageLine(const Verb &verb);
// The usage line, the verb's help and its options.
QString verbHelp(const Verb &verb);

// The verb table of qelvo-ctl. Each subsystem registers its verbs (name, usage, help, options and
// run function) from its own file src/ctl/<sub>_verbs.cpp; the command line, the output and the
// exit codes are handled in one place for all of them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

class VerbContext;

// What the program returns: done, the device refused / timed out / was not found, bad usage.
enum ExitCode : int { ExitDone = 0, ExitDevice = 1, ExitUsage = 2 };

struct VerbOption
{
    QString name;      // without the leading dashes
    QString valueName; // empty for a flag
    QString help;
};

struct Verb
{
    QString name;      // one or two words: "status", "routes save"
    QString arguments; // the usage after the name, e.g. "IN OUT [OUT...]"
    QString summary;   // one line for the verb list
    QString help;      // what --help adds below the usage line; may be empty
    int minArguments = 0;
    int maxArguments = 0; // -1: no limit
    QList<VerbOption> options;
    std::function<int(VerbContext &)> run;
    // The last argument names a file the verb writes, "-" for standard output; with --json that
    // would mix the file into the document, so "-" is then bad usage.
    bool lastArgumentIsOutputFile = false;
};

namespace VerbTable {

void add(Verb verb);
// Every registered verb, sorted by name.
const std::vector<Verb> &verbs();
// The verb named by the leading words (the longest name that matches) and how many words its
// name has; null when none matches.
const Verb *find(const QStringList &words, int *nameWords);

} // namespace VerbTable

// Registers verbs from a file's static initialisation:
//   const VerbRegistration registration{{...}, {...}};
struct VerbRegistration
{
    VerbRegistration(std::initializer_list<Verb> verbs);
};

// The registry behind the verb table.
#include "ctl/verb_table.h"

#include <algorithm>

namespace {

// Built on first use: the registrations of the verb files run in no particular order.
std::vector<Verb> &registry()
{
    static std::vector<Verb> verbs;
    return verbs;
}

} // namespace

// The list is sorted after each insertion, so verbs() and find() need no finishing step. An
// insertion can move the elements, so a pointer from find() must not be kept across a later add().
void VerbTable::add(Verb verb)
{
    std::vector<Verb> &verbs = registry();
    verbs.push_back(std::move(verb));
    std::stable_sort(verbs.begin(), verbs.end(),
                     [](const Verb &a, const Verb &b) { return a.name < b.name; });
}

const std::vector<Verb> &VerbTable::verbs()
{
    return registry();
}

const Verb *VerbTable::find(const QStringList &words, int *nameWords)
{
    const Verb *best = nullptr;
    int bestWords = 0;
    for (const Verb &verb : registry()) {
        const QStringList name = verb.name.split(QLatin1Char(' '));
        // A name must have more words than the best match so far and no more than were given,
        // which also keeps std::equal inside words. For "wall save x", "wall" matches with 1 word
        // and "wall save" then replaces it with 2.
        if (name.size() <= bestWords || name.size() > words.size())
            continue;
        if (std::equal(name.begin(), name.end(), words.begin())) {
            best = &verb;
            bestWords = int(name.size());
        }
    }
    if (nameWords)
        *nameWords = bestWords;
    return best;
}

VerbRegistration::VerbRegistration(std::initializer_list<Verb> verbs)
{
    for (const Verb &verb : verbs)
        VerbTable::add(verb);
}

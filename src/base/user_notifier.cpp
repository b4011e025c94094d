// The program-wide notifier slot and its fallback, used before a window exists and in tools.
#include "base/user_notifier.h"

#include <QAtomicPointer>
#include <cstdio>

namespace {

class StderrNotifier final : public UserNotifier
{
public:
    void notify(Severity, const QString &caption, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
    bool ask(const QString &, const QString &) override { return false; }
};

StderrNotifier fallbackNotifier;
QAtomicPointer<UserNotifier> currentNotifier;

} // namespace

UserNotifier &userNotifier()
{
    UserNotifier *notifier = currentNotifier.loadAcquire();
    return notifier ? *notifier : fallbackNotifier;
}

void setUserNotifier(UserNotifier *notifier)
{
    currentNotifier.storeRelease(notifier);
}

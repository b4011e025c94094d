// Where the core's user messages go in qelvo-ctl: to the device connection while it is there
// (which decides whether a message ends the verb), else straight to standard error.
#pragma once

#include "base/user_notifier.h"

#include <QMutex>
#include <QObject>
#include <functional>

class CtlNotifier final : public UserNotifier
{
public:
    using Handler = std::function<void(Severity, const QString &text)>;

    CtlNotifier(); // installs itself as the program's notifier
    ~CtlNotifier() override;

    // Null: messages are printed as notes. Messages come from the link threads too, so the
    // handler is swapped and called under a lock.
    void setHandler(Handler handler);

    void notify(Severity severity, const QString &caption, const QString &text) override;
    // Nobody can answer on a command line; the safe answer is no.
    bool ask(const QString &caption, const QString &text) override;

private:
    QMutex m_mutex;
    Handler m_handler;
};

// A model's messages go where the command line shows them (the current notifier), on the
// model's thread, as they come.
template <class Source> void showMessagesOf(Source &source)
{
    QObject::connect(
        &source, &Source::messageRaised, &source,
        [](Severity severity, const QString &caption, const QString &text) {
            userNotifier().notify(severity, caption, text);
        },
        Qt::DirectConnection);
}

// Where the core's user messages go in qelvo-ctl: to the device connection while it is there
// (which decides whether a message ends the verb), else straight to standard error.
#pragma once

#include "base/user_notifier.h"

#include <functional>

class CtlNotifier final : public UserNotifier
{
public:
    using Handler = std::function<void(Severity, const QString &text)>;

    CtlNotifier(); // installs itself as the program's notifier
    ~CtlNotifier() override;

    // Null: messages are printed as notes.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    void notify(Severity severity, const QString &caption, const QString &text) override;
    // Nobody can answer on a command line; the safe answer is no.
    bool ask(const QString &caption, const QString &text) override;

private:
    Handler m_handler;
};

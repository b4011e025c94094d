// How core code tells the user something without knowing about windows: the UI answers with
// message boxes, tests with a recorder.
#pragma once

#include <QString>

enum class Severity { Information, Warning, Error };

// A message a core function hands back for its caller to show; empty text for none.
struct UserMessage
{
    Severity severity = Severity::Information;
    QString caption;
    QString text;

    bool isEmpty() const { return text.isEmpty(); }
};

// Who answers a model's yes/no question: the desktop's window, a test's recorder. A model with
// none takes the safe answer, no.
class UserQuestions
{
public:
    virtual ~UserQuestions() = default;
    // Asks a yes/no question; only called on the UI thread.
    virtual bool ask(const QString &caption, const QString &text) = 0;
};

// Where the front end shows messages. Models tell theirs as a messageRaised signal; only the
// shell, the application and qelvo-ctl show them through this.
class UserNotifier : public UserQuestions
{
public:
    // Shows a message; never blocks the caller's thread for long (the UI queues the box).
    virtual void notify(Severity severity, const QString &caption, const QString &text) = 0;
};

// The program-wide notifier; defaults to one that writes to stderr until the UI installs its own.
UserNotifier &userNotifier();
void setUserNotifier(UserNotifier *notifier);

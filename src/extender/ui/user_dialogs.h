// The standard dialogs the EDID and upgrade buttons ask (open file, save file, a yes/no/cancel
// question), behind one seam so tests can answer them.
#pragma once

#include "base/user_notifier.h"

#include <QString>
#include <optional>

class QWidget;

class UserDialogs
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~UserDialogs() = default;
    // An existing file chosen by the user, starting in the current folder; empty when cancelled.
    virtual QString openFileName(QWidget *owner, const QString &title, const QString &filter);
    // The name the user chose to save under; empty when cancelled.
    virtual QString saveFileName(QWidget *owner, const QString &title, const QString &filter);
    // A warning box with Yes, No and Cancel.
    virtual Answer askYesNoCancel(QWidget *owner, const QString &caption, const QString &text);

    // The program's dialogs; tests install their own.
    static UserDialogs &instance();
    static void setInstance(UserDialogs *dialogs);
};

namespace EdidFileDialogs {

// "Load EDID File...": the open dialog, then the file as view text; nothing when the dialog was
// cancelled or the file could not be read (then *failure holds what to show).
std::optional<QString> openFile(QWidget *owner, UserMessage *failure);
// "Save EDID File...": the view text is parsed first (an empty one is refused before any
// dialog), then saved under the chosen name (".bin" appended when it has no dot). What to show
// of a refusal or a failed save goes to *failure.
bool saveFile(QWidget *owner, const QString &viewText, UserMessage *failure);

} // namespace EdidFileDialogs

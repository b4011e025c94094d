// The standard dialogs with Qt's file dialog and message box, and the EDID file dialogs' steps.
#include "extender/ui/user_dialogs.h"

#include "base/text_tables.h"
#include "edid/edid_file.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Wraps Qt's file dialogs and message box in one replaceable object and builds the EDID open and
// save steps on it. Callers reach the dialogs through instance(), which prefers the object held
// here and otherwise falls back to a built-in one. Both EDID steps treat an empty path as a
// cancelled dialog and stop there.
UserDialogs *installed = nullptr;

} // namespace

QString UserDialogs::openFileName(QWidget *owner, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(owner, title, QDir::currentPath(), filter);
}

QString UserDialogs::saveFileName(QWidget *owner, const QString &title, const QString &filter)
{
    return QFileDialog::getSaveFileName(owner, title, QDir::currentPath(), filter);
}

UserDialogs::Answer UserDialogs::askYesNoCancel(QWidget *owner, const QString &caption,
                                                const QString &text)
{
    // Cancel is the default button, so pressing Enter without choosing starts nothing.
    const auto button = QMessageBox::warning(
        owner, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Cancel);
    return button == QMessageBox::Yes  ? Answer::Yes
           : button == QMessageBox::No ? Answer::No
                                       : Answer::Cancel;
}

UserDialogs &UserDialogs::instance()
{
    static UserDialogs standard;
    // The choice is made on each call, so a newly installed object takes effect with the next
    // dialog.
    return installed ? *installed : standard;
}

void UserDialogs::setInstance(UserDialogs *dialogs)
{
    // Only the pointer is kept: the object must stay alive while installed, and null brings the
    // standard dialogs back.
    installed = dialogs;
}

namespace EdidFileDialogs {

std::optional<QString> openFile(QWidget *owner, UserMessage *failure)
{
    const QString path = UserDialogs::instance().openFileName(owner, uiText("wcsEDIDBinFileOpen"),
                                                              uiText("wcsEDIDBinFileFilter"));
    if (path.isEmpty())
        return std::nullopt;
    return EdidFile::openView(path, failure);
}

bool saveFile(QWidget *owner, const QString &viewText, UserMessage *failure)
{
    const std::optional<EdidBuffer> buffer = parseEdidViewOrRefuse(viewText, failure);
    if (!buffer)
        return false;
    const QString path = UserDialogs::instance().saveFileName(owner, uiText("wcsEDIDBinFileSave"),
                                                              uiText("wcsEDIDBinFileFilter"));
    if (path.isEmpty())
        return false;
    return EdidFile::save(path, *buffer, failure);
}

} // namespace EdidFileDialogs

/*
 * Turns failed file results into user notices and hands each result back unchanged, so a caller
 * can wrap the read or write call in place.
 */
#include "base/config_file_messages.h"

#include "base/text_tables.h"
#include "base/user_notifier.h"

void reportConfigReadFailure()
{
    userNotifier().notify(Severity::Warning, uiText("String_AppName"),
                          uiText("Info_ConfigFile_ReadFail"));
}

void reportConfigWriteFailure()
{
    userNotifier().notify(Severity::Error, uiText("String_AppName"),
                          uiText("Info_ConfigFile_SaveFail"));
}

IniReadResult reportedRead(IniReadResult result)
{
    // NotOpened passes in silence too, whether the file is missing or merely cannot be opened.
    if (result == IniReadResult::ReadFailed)
        reportConfigReadFailure();
    return result;
}

bool reportedWrite(bool written)
{
    if (!written)
        reportConfigWriteFailure();
    return written;
}

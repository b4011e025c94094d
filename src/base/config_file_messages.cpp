/*
 * Turns failed reads and writes of settings files into messages, a warning for reads and an error
 * for writes, with the wording looked up by key at each call. The two pass-through functions wrap
 * a result, so a caller can report it and still test it in one expression.
 */
#include "base/config_file_messages.h"

#include "base/text_tables.h"
#include "base/user_notifier.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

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

void noteConfigWriteFailure()
{
    // The pointers from qPrintable die with this statement, so they cannot be kept in variables.
    std::fprintf(stderr, "%s: %s\n", qPrintable(uiText("String_AppName")),
                 qPrintable(uiText("Info_ConfigFile_SaveFail")));
}

void reportDamagedFile(const QString &path, const QString &keptAs)
{
    userNotifier().notify(Severity::Warning, uiText("String_AppName"),
                          uiText("Info_ConfigFile_ReadFail") + u'\n' +
                              QDir::toNativeSeparators(path) + QStringLiteral(" \u2192 ") +
                              QDir::toNativeSeparators(keptAs));
}

QString damagedCopyName(const QString &path)
{
    const QString stem = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem;
    // The stamp counts whole seconds, so a second copy within the same second gets "-2", the next
    // "-3".
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + u'-' + QString::number(n);
    return name;
}

IniReadResult reportedRead(IniReadResult result)
{
    // NotOpened passes silently, even for an existing file that could not be opened.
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

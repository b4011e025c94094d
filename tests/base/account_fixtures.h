// A throw-away installation for the account tests: a program folder holding the shipped
// accounts.ini (QELVO_ACCOUNTS_INI names it) and an empty per-user data folder.
#pragma once

#include "base/account_digests.h"
#include "base/settings.h"
#include "common/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A program folder with the shipped accounts.ini and a data folder, both empty otherwise.
struct Installation
{
    QTemporaryDir dir;
    AppPaths paths;

    explicit Installation(bool withAccountsFile = true)
    {
        paths.programFolder = dir.filePath(QStringLiteral("program"));
        paths.dataFolder = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(paths.programFolder);
        QDir().mkpath(paths.dataFolder);
        if (withAccountsFile)
            QFile::copy(QStringLiteral(QELVO_ACCOUNTS_INI),
                        QDir(paths.programFolder).filePath(AccountsFileName));
    }
    QString programFile(const QString &name) const
    {
        return QDir(paths.programFolder).filePath(name);
    }
    QString dataFile(const QString &name) const { return QDir(paths.dataFolder).filePath(name); }
};

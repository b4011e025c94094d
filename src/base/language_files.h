// Language files "Language-<name>.ini": the start-up choice, the list for the language selector
// and the switch at run time.
#pragma once

#include "base/settings.h"
#include "base/text_tables.h"

#include <QString>
#include <QStringList>

// Results of switchLanguage(), as the language selector expects them.
enum LanguageSwitchResult { LanguageSwitchFailed = 0, LanguageSwitched = 1, LanguageUnchanged = 2 };

class LanguageFiles
{
public:
    LanguageFiles(Settings &settings, TextTables &tables);

    static QString fileName(const QString &language); // "Language-" + language + ".ini"
    // "中文" when the system's language is Chinese, otherwise "English".
    static QString systemDefaultLanguage();

    // Where a language file is read: the program folder, else the folder the program writes to.
    QString pathForReading(const QString &language) const;

    // When a start that finds no language file writes Language-English.ini: at once, or when
    // writePendingDefaultLanguage() is called, so that a program can first do what is urgent.
    enum class DefaultFile { Now, Later };
    // Chooses CurrentLanguage, else the system default, else English (writing Language-English.ini
    // with the built-in texts), stores the choice in CurrentLanguage and loads its file (English
    // needs no file: the built-in texts are the ones it would hold).
    QString chooseAtStartup(DefaultFile write = DefaultFile::Now);
    // Writes the Language-English.ini that chooseAtStartup(DefaultFile::Later) left to write.
    void writePendingDefaultLanguage();
    // Writes both sections with the current texts to Language-English.ini.
    bool writeDefaultLanguage();

    // The names of the Language-*ini files (the file name from its tenth character up to its last
    // point); currentIndex receives the position of CurrentLanguage or -1.
    QStringList listLanguages(int *currentIndex = nullptr) const;
    // The language selector's relist: the names and the position of CurrentLanguage replace
    // shown and currentIndex, except when no language file is found at all, which leaves the
    // shown list and its selection as they are. Returns whether they were replaced.
    bool relistLanguages(QStringList &shown, int &currentIndex) const;

    // Switches to a listed language. On LanguageSwitched the tables emit languageChanged().
    LanguageSwitchResult switchLanguage(const QString &language);

private:
    Settings &m_settings;
    TextTables &m_tables;
    bool m_defaultFilePending = false;
};

// Choosing, listing and switching language files; the texts themselves live in the text tables.
#include "base/language_files.h"

#include "base/config_file_messages.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <utility>

namespace {

const QString Prefix = QStringLiteral("Language-");

bool canOpen(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

LanguageFiles::LanguageFiles(Settings &settings, TextTables &tables)
    : m_settings(settings), m_tables(tables)
{
}

QString LanguageFiles::fileName(const QString &language)
{
    return Prefix + language + QStringLiteral(".ini");
}

QString LanguageFiles::systemDefaultLanguage()
{
    return QLocale::system().language() == QLocale::Chinese ? QStringLiteral("中文")
                                                            : QStringLiteral("English");
}

QString LanguageFiles::pathForReading(const QString &language) const
{
    return m_settings.paths().programFileForReading(fileName(language));
}

QString LanguageFiles::chooseAtStartup(DefaultFile write)
{
    QString language = bufferText(m_settings.CurrentLanguage);
    if (!canOpen(pathForReading(language))) {
        language = systemDefaultLanguage();
        if (!canOpen(pathForReading(language))) {
            language = QStringLiteral("English");
            setBufferText(m_settings.CurrentLanguage, language);
            // The tables hold the built-in texts at start-up, which is what the file would give.
            if (write == DefaultFile::Later) {
                m_defaultFilePending = true;
                return language;
            }
            writeDefaultLanguage();
        }
    }
    setBufferText(m_settings.CurrentLanguage, language);
    reportedRead(m_tables.loadFile(pathForReading(language)));
    return language;
}

void LanguageFiles::writePendingDefaultLanguage()
{
    if (std::exchange(m_defaultFilePending, false))
        writeDefaultLanguage();
}

bool LanguageFiles::writeDefaultLanguage()
{
    const QString path =
        m_settings.paths().programFileForWriting(fileName(QStringLiteral("English")));
    return reportedWrite(m_tables.writeFile(path));
}

QStringList LanguageFiles::listLanguages(int *currentIndex) const
{
    QStringList names;
    for (const QString &folder : m_settings.paths().programReadFolders()) {
        const QStringList files =
            QDir(folder).entryList({Prefix + QStringLiteral("*ini")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            // The name runs from after "Language-" up to the last point of the file name.
            const qsizetype point = file.lastIndexOf(u'.');
            const QString name = point >= Prefix.size()
                                     ? file.mid(Prefix.size(), point - Prefix.size())
                                     : file.mid(Prefix.size());
            if (!names.contains(name))
                names.append(name);
        }
    }
    if (currentIndex)
        *currentIndex = int(names.indexOf(bufferText(m_settings.CurrentLanguage)));
    return names;
}

bool LanguageFiles::relistLanguages(QStringList &shown, int &currentIndex) const
{
    int current = -1;
    QStringList names = listLanguages(&current);
    // A search that finds nothing (the files were moved away while the program runs) keeps
    // what the user could choose from before.
    if (names.isEmpty())
        return false;
    shown = std::move(names);
    currentIndex = current;
    return true;
}

LanguageSwitchResult LanguageFiles::switchLanguage(const QString &language)
{
    const QString path = pathForReading(language);
    if (!canOpen(path))
        return LanguageSwitchFailed;
    if (language == bufferText(m_settings.CurrentLanguage))
        return LanguageUnchanged;
    setBufferText(m_settings.CurrentLanguage, language);
    const IniReadResult result = reportedRead(m_tables.loadFile(path));
    // A file that broke off midway still changed the texts read before the break.
    if (result != IniReadResult::NotOpened)
        m_tables.notifyLanguageChanged();
    return result == IniReadResult::Read ? LanguageSwitched : LanguageSwitchFailed;
}

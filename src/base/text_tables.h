// The program's localized texts: two tables of TextEntry records with English defaults that a
// language file overrides by key.
#pragma once

#include "base/ini_file.h"

#include <QHash>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string_view>
#include <vector>

// Returns the current text of a key, given as the program spells it: with its namespace where it
// has one ("NAMESPACE_MATRIX::String_Mode") or plain ("Hint_DeviceResponseTimeout"). Safe to call
// from any thread; an unknown key returns the key itself.
QString uiText(std::string_view programKey);

struct TextEntry
{
    TextBuffer text{};              // the current text; its address never changes
    QString key;                    // as the program spells it, namespace included
    QString shortKey;               // the key after "::", as language files spell it
    const char16_t *englishDefault; // the built-in text
};

class TextTables : public QObject
{
    Q_OBJECT

public:
    TextTables();

    // The program-wide tables behind uiText().
    static TextTables &instance();

    // The entry of a program key: with a namespace the exact entry, without one the first entry
    // with that short key. Null for an unknown key. Entries live as long as the tables, so pages
    // may keep the pointer and read entry->text whenever they draw (on the UI thread).
    const TextEntry *entry(QStringView programKey) const;
    // The current text, read under the lock (any thread); an unknown key returns the key itself.
    QString text(QStringView programKey) const;

    const std::vector<TextEntry> &entries() const { return m_entries; }
    std::int32_t systemLocationId() const;

    // Reads a language file into both sections; missing keys keep their texts. Runs on the UI
    // thread; readers on other threads wait for the rewrite to finish. The caller reports a
    // failure, after the lock is released (the message itself reads texts).
    IniReadResult loadFile(const QString &path);
    // Writes both sections with the current texts; false when the file could not be written.
    bool writeFile(const QString &path) const;
    // Puts every built-in English text back.
    void resetToDefaults();

    // Tells the pages to re-apply their texts after a language switch.
    void notifyLanguageChanged() { emit languageChanged(); }

signals:
    void languageChanged();

private:
    std::vector<TextEntry> m_entries;
    std::int32_t m_systemLocationId = 0;
    IniSection m_matrixCtrl;
    IniSection m_settingPage;
    QHash<QString, int> m_byKey;      // program key -> entry
    QHash<QString, int> m_byShortKey; // short key -> first entry
    mutable QReadWriteLock m_lock;
};

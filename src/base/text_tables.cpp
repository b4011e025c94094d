// The two text tables with their built-in English texts, the language-file sections bound to
// them, and the lock that lets link threads read texts while the UI thread switches language.
#include "base/text_tables.h"

#include "base/builtin_texts.h"

#include <QReadLocker>
#include <QWriteLocker>
#include <span>

namespace {

// Keeps the interface texts in one list of entries that has two indexes, by full and by short key,
// and is bound by address to two language-file sections. The constructor fills the list from the
// built-in texts; loading a file then overwrites texts in place through the sections. After
// construction only the texts and the location number change, so they are what the lock guards,
// while lookups in the indexes need none.
QString shortened(const QString &key)
{
    // The last separator counts: "A::B::Title" becomes "Title", and a key without one stays whole.
    const qsizetype separator = key.lastIndexOf(QStringLiteral("::"));
    return separator < 0 ? key : key.mid(separator + 2);
}

} // namespace

QString uiText(std::string_view programKey)
{
    const QString key = QString::fromUtf8(programKey.data(), qsizetype(programKey.size()));
    return TextTables::instance().text(key);
}

TextTables::TextTables()
{
    m_matrixCtrl.header = QStringLiteral("[Matrix-Ctrl]");
    m_settingPage.header = QStringLiteral("[SettingPage]");
    m_matrixCtrl.integerKeys.push_back({&m_systemLocationId, QStringLiteral("SystemLocationID")});

    const std::size_t matrixCount = matrixCtrlTexts().size();
    // Reserved once and never resized, so every buffer keeps its address for the whole run.
    m_entries.reserve(matrixCount + settingPageTexts().size());
    const auto add = [this](const BuiltInText &builtIn) {
        TextEntry entry;
        entry.key = QString::fromLatin1(builtIn.key);
        entry.shortKey = shortened(entry.key);
        entry.englishDefault = builtIn.text;
        setBufferText(entry.text, QStringView(builtIn.text));
        const int index = int(m_entries.size());
        m_byKey.insert(entry.key, index);
        // The first entry keeps a short key used twice, so a Matrix-Ctrl text wins over a
        // SettingPage text with the same short key.
        if (!m_byShortKey.contains(entry.shortKey))
            m_byShortKey.insert(entry.shortKey, index);
        m_entries.push_back(std::move(entry));
    };
    for (const BuiltInText &builtIn : matrixCtrlTexts())
        add(builtIn);
    for (const BuiltInText &builtIn : settingPageTexts())
        add(builtIn);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        IniSection &section = i < matrixCount ? m_matrixCtrl : m_settingPage;
        section.textKeys.push_back({&m_entries[i].text, m_entries[i].shortKey});
    }
}

TextTables &TextTables::instance()
{
    static TextTables tables;
    return tables;
}

const TextEntry *TextTables::entry(QStringView programKey) const
{
    const QString key = programKey.toString();
    const QHash<QString, int> &index = key.contains(QStringLiteral("::")) ? m_byKey : m_byShortKey;
    const auto found = index.constFind(key);
    return found == index.cend() ? nullptr : &m_entries[std::size_t(*found)];
}

QString TextTables::text(QStringView programKey) const
{
    const TextEntry *found = entry(programKey);
    // An unknown key is returned as its own text, so a missing entry shows up on screen as its
    // key.
    if (!found)
        return programKey.toString();
    QReadLocker locker(&m_lock);
    return bufferText(found->text);
}

std::int32_t TextTables::systemLocationId() const
{
    QReadLocker locker(&m_lock);
    return m_systemLocationId;
}

IniReadResult TextTables::loadFile(const QString &path)
{
    // Held for the whole read, so no other thread sees a text half replaced.
    QWriteLocker locker(&m_lock);
    IniSection *const sections[] = {&m_matrixCtrl, &m_settingPage};
    return readIniFile(path, sections);
}

bool TextTables::writeFile(const QString &path) const
{
    // Only the content is built under the lock; the file write comes after its release, so a
    // language switch need not wait for the disk.
    QByteArray content;
    {
        QReadLocker locker(&m_lock);
        const IniSection *const sections[] = {&m_matrixCtrl, &m_settingPage};
        content = iniFileContent(sections);
    }
    return writeIniContent(path, content);
}

void TextTables::resetToDefaults()
{
    QWriteLocker locker(&m_lock);
    for (TextEntry &entry : m_entries)
        setBufferText(entry.text, QStringView(entry.englishDefault));
    m_systemLocationId = 0;
}

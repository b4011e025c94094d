#include "server/panel_texts.h"

#include "base/own_texts.h"
#include "base/text_tables.h"

namespace {

// Panel words that the program's text tables hold, and what the panel adds to them.
struct ProgramWord
{
    const char *key;
    const char *programKey;
    const char *suffix; // after the program's word: "{n}" for a port and its number
};

const ProgramWord ProgramWords[] = {
    {"panel.output", "String_Output", " {n}"},
    {"panel.input", "String_Input", " {n}"},
    {"panel.cancel", "String_Cancel", ""},
};

} // namespace

QJsonObject panelTexts(const QString &language, const TextTables &english,
                       const TextTables *chinese)
{
    const bool inChinese = language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive);
    QJsonObject texts;
    for (const ProgramWord &word : ProgramWords) {
        const TextTables &tables = inChinese && chinese ? *chinese : english;
        texts.insert(QString::fromLatin1(word.key),
                     tables.text(QString::fromLatin1(word.programKey)) +
                         QString::fromLatin1(word.suffix));
    }
    for (const OwnText &text : ownTexts("panel."))
        texts.insert(QString::fromLatin1(text.key),
                     QString::fromUtf16(inChinese ? text.chinese : text.english));
    return texts;
}

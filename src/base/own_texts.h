// The words of what the program adds beyond its text tables (the presets page, the web panel of the
// control server), in English and Chinese. They are not part of the language files, whose keys
// stay as they are; the language follows the one chosen for the program (Chinese for "中文").
#pragma once

#include <QList>
#include <QString>
#include <string_view>

struct OwnText
{
    const char *key;
    const char16_t *english;
    const char16_t *chinese;
};

// The text of key in the program's current language; the key itself for an unknown key.
QString ownText(std::string_view key);
// The text of key in English or Chinese, whatever the program shows.
QString ownText(std::string_view key, bool chinese);
// Every entry whose key starts with prefix, in table order.
QList<OwnText> ownTexts(std::string_view prefix);

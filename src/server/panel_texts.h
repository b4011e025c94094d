// The words of the web panel in English and Chinese. Words the program's text tables hold (port
// kinds, cancel) come from them, in the language asked for; the rest from the panel's own table
// below. The panel's JavaScript shows only what this serves.
#pragma once

#include <QJsonObject>
#include <QString>

class TextTables;

// "zh" for Chinese, anything else English. chinese holds the program's Chinese texts (the shipped
// language file read into tables of their own); null serves the panel's own Chinese only.
QJsonObject panelTexts(const QString &language, const TextTables &english,
                       const TextTables *chinese);

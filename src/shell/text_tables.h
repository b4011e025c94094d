// The program's localized texts: two tables of TextEntry records with English defaults that a
// language file overrides by key.
#pragma once

#include <QObject>
#include <QString>

#include <string_view>

// Returns the current text of a key, given as the program spells it: with its namespace where it
// has one ("NAMESPACE_MATRIX::String_Mode") or plain ("Hint_DeviceResponseTimeout"). Safe to call
// from any thread; an unknown key returns the key itself.
QString uiText(std::string_view programKey);

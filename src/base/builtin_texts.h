// The built-in English texts of the two text tables, in table order.
#pragma once

#include <span>

struct BuiltInText
{
    const char *key;      // as the program spells it, namespace included
    const char16_t *text; // the English default, used exactly as it stands
};

// Section "[Matrix-Ctrl]".
std::span<const BuiltInText> matrixCtrlTexts();
// Section "[SettingPage]".
std::span<const BuiltInText> settingPageTexts();

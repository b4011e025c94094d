// The value of one hexadecimal digit, as the hex text fields read it: the EDID view and the
// debug window's send field both treat any other character as 0.
#pragma once

#include <QChar>

inline int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 0;
}

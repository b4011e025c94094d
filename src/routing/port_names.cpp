// Default port labels and the length limit of user-given port names.
#include "routing/port_names.h"

#include "base/text_tables.h"

QString defaultPortLabel(bool isInput, int number)
{
    return uiText(isInput ? "String_Input" : "String_Output") + QString::number(number + 1);
}

QString clampPortName(const QString &name)
{
    return name.size() > MaxPortNameLength ? name.left(MaxPortNameLength) : name;
}

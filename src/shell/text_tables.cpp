// Provisional texts until the full tables land: the English defaults other code relies on.
#include "shell/text_tables.h"

#include <QHash>

QString uiText(std::string_view programKey)
{
    static const QHash<QString, QString> defaults = {
        {"String_AppName", "Qelvo-PC-Tool-V5.0.00"},
        {"Hint_DeviceResponseTimeout", "device response timeout"},
        {"Info_Timeout_Network", "Network timeout!"},
        {"String_Success", "success"},
        {"String_Failed", "failed"},
    };
    const QString key = QString::fromUtf8(programKey.data(), qsizetype(programKey.size()));
    return defaults.value(key, key);
}

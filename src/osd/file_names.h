// The extension rule of the OSD page's save dialogs (".osd" and ".txt").
#pragma once

#include <QString>

namespace OsdFiles {

// The name with extension appended unless it is longer than the extension and already ends in
// it, letter case included ("a.OSD" becomes "a.OSD.osd").
inline QString withExtension(const QString &name, const QString &extension)
{
    if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseSensitive))
        return name;
    return name + extension;
}

} // namespace OsdFiles

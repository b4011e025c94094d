// The names the wall page shows for board types and output formats, and the screen details of
// its tooltip.
#pragma once

#include <QString>
#include <QStringList>

class BoardStates;
struct WallScreen;

namespace WallTexts {

// "Fiber" .. "HDMI-Direct" and the four UHD names.
QString typeName(int type);
// The nine type names of boards that are not UHD, and the four UHD names.
QStringList standardTypeNames();
QStringList uhdTypeNames();
// The output format list of a board type; HDMI-Direct and Fiber show the detected timing.
QStringList outputFormats(int type, bool altUhdFormats, const QString &timing);
// The tooltip rows of a screen: label and value each.
QList<QPair<QString, QString>> details(const WallScreen &screen, const BoardStates &boards,
                                       bool altUhdFormats);

} // namespace WallTexts

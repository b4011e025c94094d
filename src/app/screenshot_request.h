// A picture of the program for its documentation: after a delay the top-level window is grabbed
// into a PNG and the program closes as from its window. Optional clicks (a button, a tab or a hot
// key) come first, each at its own time.
#pragma once

#include <QList>
#include <QString>

class QCommandLineParser;
class QWidget;

struct ScreenshotRequest
{
    QString path;       // the PNG to write; empty means no screenshot
    int afterMs = 3000; // from the call to the grab
    struct Click
    {
        QString text;    // text or object name of a button, text of a tab, or a hot key
        int afterMs = 0; // from the call to the click
    };
    QList<Click> clicks; // in the order given
    QString widgetName;  // object name of the part of the window to grab; empty for all of it
};

// --screenshot FILE, --screenshot-after MS, --screenshot-click TEXT[@MS] (may be repeated),
// --screenshot-widget NAME.
void addScreenshotOptions(QCommandLineParser &parser);
// The request the options describe; the path is made absolute against the working folder.
ScreenshotRequest screenshotRequestFrom(const QCommandLineParser &parser);
// Arms the click and the grab on the window; nothing happens for an empty path.
void scheduleScreenshot(QWidget &window, const ScreenshotRequest &request);
// Both steps in one call, for main().
void scheduleScreenshot(QWidget &window, const QCommandLineParser &parser);
// Writes a PNG picture of part to path; false (an older file at path left as it was) when it
// could not be written.
bool saveScreenshot(QWidget &part, const QString &path);
// Clicks the first enabled button below root whose text (without '&') or object name is text;
// else selects the first tab with that text; else presses the hot key that text names.
// NAME=VALUE instead types VALUE into the text field whose object name is NAME.
bool clickButtonNamed(QWidget &root, const QString &text);

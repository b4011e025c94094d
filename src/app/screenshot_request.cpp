// Grabs the program's window into a PNG after a delay, optionally clicking a button first.
#include "app/screenshot_request.h"

#include "base/atomic_file.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <cstdio>

void addScreenshotOptions(QCommandLineParser &parser)
{
    // --screenshot has no default value, since its presence alone decides whether a picture is
    // taken.
    parser.addOption(
        {"screenshot", "Save a picture of the window to FILE (PNG), then close.", "FILE"});
    // The default is written here as text and again in ScreenshotRequest::afterMs. Keep the two
    // equal, because the struct's value is what remains when MS is negative or not a number.
    parser.addOption({"screenshot-after",
                      "Take the picture MS milliseconds after start "
                      "(default 3000).",
                      "MS", "3000"});
    parser.addOption({"screenshot-click",
                      "Click the button or tab with this text or object name, "
                      "or press this hot key, first, optionally at @MS (default "
                      "half the delay); may be given more than once.",
                      "TEXT[@MS]"});
    parser.addOption({"screenshot-widget",
                      "Picture only the part of the window with this "
                      "object name.",
                      "NAME"});
}

ScreenshotRequest screenshotRequestFrom(const QCommandLineParser &parser)
{
    ScreenshotRequest request;
    // Without --screenshot the path stays empty and scheduleScreenshot() does nothing, so the
    // other screenshot options have no effect on their own.
    if (!parser.isSet("screenshot"))
        return request;
    request.path = QDir::current().absoluteFilePath(parser.value("screenshot"));
    bool valid = false;
    const int after = parser.value("screenshot-after").toInt(&valid);
    if (valid && after >= 0)
        request.afterMs = after;
    for (QString click : parser.values("screenshot-click")) {
        // The delay must be parsed before this loop, as the default click time is half of it: 3000
        // gives 1500.
        int clickAfter = request.afterMs / 2;
        // The last '@' splits off the time, and only if a non-negative number follows it.
        // "Login@500" clicks "Login" at 500 ms, while "a@b" stays whole and is clicked at the
        // default time. An '@' in first place is part of the text.
        const qsizetype at = click.lastIndexOf(QLatin1Char('@'));
        if (at > 0) {
            const int given = click.mid(at + 1).toInt(&valid);
            if (valid && given >= 0) {
                clickAfter = given;
                click.truncate(at);
            }
        }
        if (!click.isEmpty())
            request.clicks.append({click, clickAfter});
    }
    request.widgetName = parser.value("screenshot-widget");
    return request;
}

bool clickButtonNamed(QWidget &root, const QString &text)
{
    // NAME=VALUE types VALUE into the text field named NAME, such as a password before "Login".
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // The first '=' splits, so "user=a=b" types "a=b" into the field "user". Text with an '='
    // after its first character never gets as far as the buttons, tabs and hot keys below.
    if (equals > 0) {
        auto *field = root.findChild<QLineEdit *>(text.left(equals));
        if (field && field->isEnabled())
            field->setText(text.mid(equals + 1));
        // A field that is absent or disabled counts as a failed click, and its text is left alone.
        return field && field->isEnabled();
    }
    const QList<QAbstractButton *> buttons = root.findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        const bool matches =
            button->objectName() == text || button->text().remove(QLatin1Char('&')) == text;
        // isVisibleTo() passes over buttons on hidden pages, so of two buttons with the same text
        // the one on the page in front is taken.
        if (matches && button->isEnabled() && button->isVisibleTo(&root)) {
            button->click();
            // Stop right after the click: its handlers may have deleted other buttons in the list.
            return true;
        }
    }
    for (QTabBar *tabs : root.findChildren<QTabBar *>()) {
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->isTabEnabled(index) &&
                tabs->tabText(index).remove(QLatin1Char('&')).trimmed() == text.trimmed()) {
                tabs->setCurrentIndex(index);
                return true;
            }
        }
    }
    // Portable text uses the English key names, such as "Ctrl+Shift+D", whatever the language of
    // the desktop.
    const QKeySequence keys(text, QKeySequence::PortableText);
    if (keys.isEmpty())
        return false;
    for (QShortcut *shortcut : root.findChildren<QShortcut *>()) {
        if (shortcut->isEnabled() && shortcut->key() == keys) {
            // The signal is emitted directly, so the hot key works without keyboard focus or a
            // real key event.
            emit shortcut->activated();
            return true;
        }
    }
    return false;
}

bool saveScreenshot(QWidget &part, const QString &path)
{
    // The picture is encoded in memory first, so the file is not touched until a complete PNG
    // exists.
    QByteArray png;
    QBuffer buffer(&png);
    return buffer.open(QIODevice::WriteOnly) && part.grab().save(&buffer, "PNG") &&
           writeFileAtomically(path, png);
}

void scheduleScreenshot(QWidget &window, const ScreenshotRequest &request)
{
    if (request.path.isEmpty())
        return;
    // The timers may fire after the window is gone, hence the guarded pointer instead of a plain
    // reference.
    QPointer<QWidget> target(&window);
    for (const ScreenshotRequest::Click &click : request.clicks) {
        QTimer::singleShot(click.afterMs, &window, [target, text = click.text] {
            if (target && !clickButtonNamed(*target, text))
                std::fprintf(stderr, "screenshot: no button \"%s\" to click\n", qPrintable(text));
        });
    }
    // The request is captured by value because the overload below passes a temporary. Only the
    // times order the clicks and the grab: with a delay of 3000, a click at 4000 comes too late
    // for the picture.
    QTimer::singleShot(request.afterMs, &window, [target, request] {
        if (!target)
            return;
        QWidget *part = target;
        if (!request.widgetName.isEmpty()) {
            part = target->findChild<QWidget *>(request.widgetName);
            // A window of its own beside the main window, such as the debug window.
            for (QWidget *topLevel : QApplication::topLevelWidgets()) {
                // Top-level windows are searched only while nothing was found inside the target,
                // and the first match stays. If no widget has the name, part is null and the run
                // ends as a failed save.
                if (!part && topLevel->objectName() == request.widgetName)
                    part = topLevel;
            }
        }
        const QString &path = request.path;
        const bool saved = part && saveScreenshot(*part, path);
        std::fprintf(stderr, saved ? "screenshot: saved %s\n" : "screenshot: cannot write %s\n",
                     qPrintable(path));
        QApplication::closeAllWindows();
        // The exit code tells a calling script whether the picture was written: 0 for saved, 1 for
        // not.
        QApplication::exit(saved ? 0 : 1);
    });
}

void scheduleScreenshot(QWidget &window, const QCommandLineParser &parser)
{
    scheduleScreenshot(window, screenshotRequestFrom(parser));
}

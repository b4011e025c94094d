// Grabs the program's window into a PNG after a delay, optionally clicking a button first.
#include "app/screenshot_request.h"

#include "base/atomic_file.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

void addScreenshotOptions(QCommandLineParser &parser)
{
    parser.addOption(
        {"screenshot", "Save a picture of the window to FILE (PNG), then close.", "FILE"});
    parser.addOption({"screenshot-after",
                      "Take the picture MS milliseconds after start "
                      "(default 3000).",
                      "MS", "3000"});
    parser.addOption({"screenshot-click",
                      "Click the button with this text or object name "
                      "first, optionally at @MS (default half the delay).",
                      "TEXT[@MS]"});
    parser.addOption({"screenshot-widget",
                      "Picture only the part of the window with this "
                      "object name.",
                      "NAME"});
}

ScreenshotRequest screenshotRequestFrom(const QCommandLineParser &parser)
{
    ScreenshotRequest request;
    if (!parser.isSet("screenshot"))
        return request;
    request.path = QDir::current().absoluteFilePath(parser.value("screenshot"));
    bool valid = false;
    const int after = parser.value("screenshot-after").toInt(&valid);
    if (valid && after >= 0)
        request.afterMs = after;
    request.clickAfterMs = request.afterMs / 2;
    QString click = parser.value("screenshot-click");
    const qsizetype at = click.lastIndexOf(QLatin1Char('@'));
    if (at > 0) {
        const int clickAfter = click.mid(at + 1).toInt(&valid);
        if (valid && clickAfter >= 0) {
            request.clickAfterMs = clickAfter;
            click.truncate(at);
        }
    }
    request.clickText = click;
    request.widgetName = parser.value("screenshot-widget");
    return request;
}

bool clickButtonNamed(QWidget &root, const QString &text)
{
    const QList<QAbstractButton *> buttons = root.findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        const bool matches =
            button->objectName() == text || button->text().remove(QLatin1Char('&')) == text;
        if (matches && button->isEnabled() && button->isVisibleTo(&root)) {
            button->click();
            return true;
        }
    }
    return false;
}

bool saveScreenshot(QWidget &part, const QString &path)
{
    QByteArray png;
    QBuffer buffer(&png);
    return buffer.open(QIODevice::WriteOnly) && part.grab().save(&buffer, "PNG") &&
           writeFileAtomically(path, png);
}

void scheduleScreenshot(QWidget &window, const ScreenshotRequest &request)
{
    if (request.path.isEmpty())
        return;
    QPointer<QWidget> target(&window);
    if (!request.clickText.isEmpty()) {
        QTimer::singleShot(request.clickAfterMs, &window, [target, text = request.clickText] {
            if (target && !clickButtonNamed(*target, text))
                std::fprintf(stderr, "screenshot: no button \"%s\" to click\n", qPrintable(text));
        });
    }
    QTimer::singleShot(request.afterMs, &window, [target, request] {
        if (!target)
            return;
        QWidget *part = target;
        if (!request.widgetName.isEmpty())
            part = target->findChild<QWidget *>(request.widgetName);
        const QString &path = request.path;
        const bool saved = part && saveScreenshot(*part, path);
        std::fprintf(stderr, saved ? "screenshot: saved %s\n" : "screenshot: cannot write %s\n",
                     qPrintable(path));
        QApplication::closeAllWindows();
        QApplication::exit(saved ? 0 : 1);
    });
}

void scheduleScreenshot(QWidget &window, const QCommandLineParser &parser)
{
    scheduleScreenshot(window, screenshotRequestFrom(parser));
}

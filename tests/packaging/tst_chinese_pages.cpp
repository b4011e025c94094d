// Every page of the program in Simplified Chinese, connected to the simulator: no label, button,
// check box or list shows its text cut off. With QELVO_SCREENSHOT_DIR set, each page is also
// saved as chinese_<n>.png for a look.
#include "app/application.h"
#include "base/account_digests.h"
#include "base/settings.h"
#include "common/devsim_process.h"
#include "shell/tab_row_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The ampersand marks a shortcut key and takes no width on screen, so it must not be measured.
QString shortText(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

// The widgets of the window whose text does not fit the room they have.
QStringList clippedTexts(QWidget &root)
{
    QStringList clipped;
    const auto report = [&clipped](QWidget *widget, const QString &text, int need, int have) {
        clipped.append(QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                           .arg(QString::fromLatin1(widget->metaObject()->className()), text)
                           .arg(need)
                           .arg(have));
    };
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&root) || widget->width() <= 0)
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QString text = shortText(label->text());
            // Markup would be measured as if it were text. A label that detects rich text by
            // itself still reports its automatic format, hence the look at the first character.
            if (text.isEmpty() || label->textFormat() == Qt::RichText || text.startsWith('<'))
                continue;
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                // The text is wrapped at the label's width, so what can run out is the height.
                const int need = metrics.boundingRect(room, Qt::TextWordWrap, text).height();
                if (need > room.height() + 2)
                    report(label, text, need, room.height());
            } else {
                // horizontalAdvance does not break at line ends, so a text of several lines would
                // be measured as one long line.
                for (const QString &line : text.split('\n')) {
                    const int need = metrics.horizontalAdvance(line);
                    if (need > room.width() + 1)
                        report(label, line, need, room.width());
                }
            }
        } else if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
            // The size hint already includes the box or circle and its gap in the current style,
            // so it is compared with the whole width of the button.
            auto *button = static_cast<QAbstractButton *>(widget);
            const QString text = shortText(button->text());
            if (!text.isEmpty() && button->sizeHint().width() > button->width() + 1)
                report(button, text, button->sizeHint().width(), button->width());
        } else if (auto *push = qobject_cast<QPushButton *>(widget)) {
            const QString text = shortText(push->text());
            const int need = metrics.horizontalAdvance(text) + 4;
            if (!text.isEmpty() && need > push->width())
                report(push, text, need, push->width());
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // The closed list shows its current entry beside the arrow.
            const QString text = combo->currentText();
            // The text needs 18 px more than its own width. Editable lists are left out, as their
            // text can be scrolled.
            const int need = metrics.horizontalAdvance(text) + 18;
            if (!text.isEmpty() && !combo->isEditable() && need > combo->width())
                report(combo, text, need, combo->width());
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            const QString text = shortText(group->title());
            const int need = metrics.horizontalAdvance(text) + 16;
            if (!text.isEmpty() && need > group->width())
                report(group, text, need, group->width());
        }
    }
    return clipped;
}

} // namespace

// One test walks through all pages, because the start of the program and the device read take
// seconds and would otherwise be repeated for each page.
class TstChinesePages : public QObject
{
    Q_OBJECT

private slots:
    void everyPageShowsItsTextsWhole();
};

void TstChinesePages::everyPageShowsItsTextsWhole()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("program");
    QDir().mkpath(program);
    QDir().mkpath(folder.filePath("data"));
    // Without this variable the source paths start at the root folder and the copy below fails,
    // which ends the test there.
    const QString bin = qEnvironmentVariable("QELVO_BIN_DIR");
    for (const char *file : {"accounts.ini", "network_module.ini", "Language-中文.ini"})
        QVERIFY(QFile::copy(bin + "/" + QString::fromUtf8(file),
                            program + "/" + QString::fromUtf8(file)));
    // The paths must be set before the Application is built, so that it starts from the copies in
    // the temporary folder and finds the Chinese language file among them.
    settings().setPaths(AppPaths{program, folder.filePath("data"), true});

    // Declared before the application, so it is destroyed after it and the simulator outlasts the
    // program's side of the link.
    DevsimProcess devsim;
    const QString tty = folder.filePath("tty");
    QVERIFY2(devsim.start({"--pty", tty, "--no-search"}), qPrintable(devsim.errorText()));

    // The system's language is Chinese (main() below), so the start-up picks the shipped file.
    Application application;
    // Without this check a start in another language would measure the wrong texts, and the test
    // could pass for nothing.
    QCOMPARE(bufferText(settings().CurrentLanguage), QStringLiteral("中文"));
    ApplicationOptions options;
    // The device node itself, as a user picks it, rather than the simulator's long link name.
    options.commandLinePort = devsim.ptySlave();
    application.start(options);
    MainWindow &window = application.window();
    // Access is granted first and the engineer view switched on next, so that what this view adds
    // is measured too.
    accessControl().grant();
    window.acceleratorCommand(MainWindow::CommandEngineerView);
    QTRY_VERIFY_WITH_TIMEOUT(window.linkConnected(), 10000);
    QTest::qWait(3000); // the whole device read

    QTabBar *tabs = window.tabRow();
    QVERIFY(tabs);
    const QString pictures = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    QStringList clipped;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        window.selectTab(tab);
        // Gives the newly selected page time to be laid out. Measured at once, its widgets could
        // still have old sizes.
        QTest::qWait(400);
        const QString page = tabs->tabText(tab);
        // Findings are collected over all pages and judged after the loop, so one run names every
        // cut text with its page.
        for (const QString &text : clippedTexts(window))
            clipped.append(page + ": " + text);
        if (!pictures.isEmpty())
            window.grab().save(QDir(pictures).filePath(QStringLiteral("chinese_%1.png").arg(tab)));
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
    // The window closes while the simulator still runs, so the program does not see its link break
    // on the way out.
    window.close();
    devsim.stop();
}

// The test has its own main because the language has to be in the environment before QApplication
// is constructed, which QTEST_MAIN leaves no room for.
int main(int argc, char *argv[])
{
    // Read by QLocale::system() when the application starts.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANG", "zh_CN.UTF-8");
    // Qt prefers LANGUAGE for the user interface languages, so a value left over from the
    // developer's session could override the two set above.
    qunsetenv("LANGUAGE");
    QApplication application(argc, argv);
    TstChinesePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chinese_pages.moc"

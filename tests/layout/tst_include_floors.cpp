// Every project include under src/ points down the floors: a folder includes its own files and
// the floors below it, never one above or beside it.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Each of these folders counts as two places, its core files and its ui/ subfolder, which follow
// different rules in allowed().
const QStringList Subsystems = {"routing", "signal",   "edid",      "debug",    "wall",
                                "osd",     "extender", "netmodule", "advswitch"};
const QStringList CoreFloors = {"base", "link", "device"};

struct Place
{
    QString folder;
    bool ui = false; // <subsystem>/ui/
};

// The size check requires a file below ui/: "wall/ui/page.h" gives {wall, true}, while "wall/ui.h"
// gives {wall, false}.
Place placeOf(const QString &pathInSrc)
{
    const QStringList parts = pathInSrc.split(u'/');
    const bool ui = parts.size() > 2 && Subsystems.contains(parts[0]) && parts[1] == u"ui";
    return {parts[0], ui};
}

bool allowed(const Place &from, const Place &to)
{
    // Both fields must match, so a subsystem's core files do not reach their own ui/ through this
    // shortcut. For base it is the only way to true.
    if (from.folder == to.folder && from.ui == to.ui)
        return true;
    // Covers the core files of every subsystem, so edid may include signal/x.h but not
    // signal/ui/x.h.
    const bool toCore =
        CoreFloors.contains(to.folder) || (Subsystems.contains(to.folder) && !to.ui);
    if (from.folder == u"app")
        return true;
    if (from.folder == u"shell")
        return to.folder != u"app";
    if (from.folder == u"devsim")
        return to.folder == u"base" || to.folder == u"link";
    if (from.folder == u"ctl") // the command-line program hosts the control server
        return toCore || to.folder == u"server";
    if (from.folder == u"server") // the control server: the core floors, no widgets
        return toCore;
    if (from.folder == u"base")
        return false;
    if (from.folder == u"link")
        return to.folder == u"base";
    if (from.folder == u"device")
        return to.folder == u"base" || to.folder == u"link";
    if (from.folder == u"widgets")
        return to.folder == u"base";
    if (Subsystems.contains(from.folder) && !from.ui)
        return toCore;
    if (Subsystems.contains(from.folder) && from.ui)
        return toCore || to.folder == u"widgets" || (to.folder == from.folder && to.ui);
    // A folder without a rule may include only its own files, so a new folder under src/ fails the
    // test until it gets one here.
    return false;
}

} // namespace

class TestIncludeFloors : public QObject
{
    Q_OBJECT

private slots:
    void everyIncludePointsDown();
};

void TestIncludeFloors::everyIncludePointsDown()
{
    const QString src = QStringLiteral(QELVO_SOURCE_DIR "/src");
    // MultilineOption lets ^ match at each line start, not just at the start of the text.
    // Angle-bracket includes never match.
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    QStringList against;
    int files = 0;
    QDirIterator it(src, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The extra 1 drops the slash after src, leaving "wall/x.h" for placeOf().
        const QString relative = path.mid(src.size() + 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        ++files;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            if (!target.contains(u'/') || !QFile::exists(src + u'/' + target))
                continue; // same folder, or not a project header
            // Violations are collected rather than failing at once, so one run lists them all.
            if (!allowed(placeOf(relative), placeOf(target)))
                against.append(relative + QStringLiteral(" -> ") + target);
        }
    }
    // A wrong source directory would yield no files and an empty list, which would otherwise pass.
    QVERIFY(files > 0);
    QVERIFY2(against.isEmpty(), qPrintable(against.join(u'\n')));
}

QTEST_APPLESS_MAIN(TestIncludeFloors)
#include "tst_include_floors.moc"

// The picture of the window is saved like every other file: a PNG of the grabbed part, and on a
// disk that runs full, failure and the older picture left as it was.
#include "app/screenshot_request.h"
#include "base/full_disk.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

class TestScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void pictureIsSavedOrTheOldOneStays();
};

void TestScreenshot::pictureIsSavedOrTheOldOneStays()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("window.png");
    QWidget part;
    part.resize(64, 48);
    QVERIFY(saveScreenshot(part, path));
    const QImage saved(path, "PNG");
    QCOMPARE(saved.size(), part.size() * part.devicePixelRatio());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    part.resize(80, 60);
    {
        FullDisk disk(100);
        QVERIFY(!saveScreenshot(part, path));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"window.png"});
}

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"

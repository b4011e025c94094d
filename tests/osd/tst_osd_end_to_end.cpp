// The OSD page against qelvo-devsim over a pseudo-terminal: the reads that end the connect
// sequence, the three clock updates, and texts in Normal and 3x3 mode read back from the device.
#include "base/settings.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "link/control_frame.h"
#include "osd/glyph_set.h"
#include "osd/osd_model.h"
#include "osd/ui/osd_page.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The requests the simulator received, in order, from its JSON log.
QList<QByteArray> requestsLogged(const QString &path)
{
    QList<QByteArray> frames;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        if (record.value("dir").toString() == "rx")
            frames << QByteArray::fromHex(record.value("hex").toString().toLatin1());
    }
    return frames;
}

QList<int> osdCodes(const QList<QByteArray> &frames)
{
    QList<int> codes;
    for (const QByteArray &frame : frames) {
        if (!ControlFrame::isValid(frame))
            continue;
        const int code = ControlFrame::command(frame);
        if ((code >= 0x80 && code <= 0x89) || code == 0xBB)
            codes << code;
    }
    return codes;
}

int clockUpdates(const QList<QByteArray> &frames)
{
    int count = 0;
    for (const QByteArray &frame : frames) {
        if (ControlFrame::isValid(frame) && ControlFrame::command(frame) == 0x85 &&
            ControlFrame::payload(frame).startsWith("\xFE"))
            ++count;
    }
    return count;
}

// The simulator on a pseudo-terminal of its own, logging what it receives, and the OSD model on
// a session to it, as the program wires them.
struct Rig
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    QString log = dir.filePath("devsim.jsonl");
    DevsimProcess devsim;
    Settings stored;
    DeviceSession session;
    std::unique_ptr<OsdModel> model;

    bool start(const char *tag)
    {
        notifier.listenTo(session);
        const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-" + tag;
        if (!devsim.start({"--pty", pty, "--no-search", "--log", log})) {
            qWarning("%s", qPrintable(devsim.errorText()));
            return false;
        }
        session.configure(stored, pty);
        model = std::make_unique<OsdModel>(session.device(), session.boards(), session.link());
        notifier.listenTo(*model);
        model->setQuestions(&notifier);
        model->loadStored(stored);
        DispatchTargets targets;
        targets.osd = model.get();
        session.setTargets(targets);
        session.start();
        return true;
    }
    // Reads the device as Connect does, until the OSD reads that end it are done.
    bool readAll()
    {
        return session.flow().readAll() && QTest::qWaitFor(
                                               [this] {
                                                   return !session.device().osdReadPending &&
                                                          session.device().deviceAnswered();
                                               },
                                               15000);
    }
};

} // namespace

class TstOsdEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void connectReadsSetsClockAndTextsReadBack();
    void exportedSettingsComeBackWithTheImport();
};

void TstOsdEndToEnd::connectReadsSetsClockAndTextsReadBack()
{
    Rig rig;
    QVERIFY(rig.start("osd"));
    OsdModel &model = *rig.model;
    const QString &log = rig.log;
    OsdPage page(model);
    page.resize(1000, 520);
    page.show();
    QVERIFY(rig.readAll());
    // The OSD reads end the connect sequence, in their order.
    QTRY_COMPARE_WITH_TIMEOUT(osdCodes(requestsLogged(log)).mid(0, 9),
                              (QList<int>{0x87, 0x80, 0x89, 0x82, 0x86, 0x81, 0x83, 0x83, 0x84}),
                              5000);
    // The device clock is set three times once nothing keeps it busy.
    QTRY_COMPARE_WITH_TIMEOUT(clockUpdates(requestsLogged(log)), 3, 15000);
    QTest::qWait(1500);
    QCOMPARE(clockUpdates(requestsLogged(log)), 3);

    // Normal mode with the clock on the first two lines, read back from the device.
    model.selectPort(2);
    model.setTextModeList(0);
    model.setSelfClocking(true);
    model.setClockPlacement(0, 0, 1, 0);
    model.setText("Hall A\nGate 3");
    QVERIFY(model.sendText());
    model.setText(QString());
    QVERIFY(model.read());
    QTRY_COMPARE_WITH_TIMEOUT(model.text(), QString("Hall A\nGate 3"), 10000);
    QCOMPARE(model.settings().width, 16); // "Hall A" and the date
    QVERIFY(model.settings().selfClocking);
    const QString shots = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTest::qWait(100);
        page.grab().save(shots + "/osd_page.png");
    }

    // 3x3 mode without the clock.
    model.setSelfClocking(false);
    model.setTextModeList(1);
    model.setLineField(0, "North");
    model.setLineField(4, "Gate 7");
    QVERIFY(model.sendText());
    model.setLineField(0, QString());
    model.setLineField(4, QString());
    QVERIFY(model.read());
    QTRY_COMPARE_WITH_TIMEOUT(model.lineFields()[4], QString("Gate 7"), 10000);
    QCOMPARE(model.lineFields()[0], QString("North"));
    QCOMPARE(model.settings().textMode, 1);
    QVERIFY(rig.notifier.texts().isEmpty());
    rig.devsim.stop();
}

void TstOsdEndToEnd::exportedSettingsComeBackWithTheImport()
{
    Rig rig;
    QVERIFY(rig.start("file"));
    OsdModel &model = *rig.model;
    QVERIFY(rig.readAll());

    // Settings the device reports back, then exported.
    model.selectPort(1);
    model.setSlider(20);
    QVERIFY(model.sendAlpha());
    QVERIFY(model.setTransparent(true));
    QVERIFY(model.sendPaletteColour(OsdModel::BackColour, 2));
    model.setAbsoluteList(true);
    QVERIFY(model.sendAbsolutePosition(300, 200));
    model.setFontLists(2, 5);
    model.setTextModeList(0);
    model.setSelfClocking(false);
    model.setText("Studio 1\nCamera 4");
    QVERIFY(model.sendText());
    // The text lines answer last, so the read is complete when the text is back.
    model.setText(QString());
    QVERIFY(model.read());
    QTRY_COMPARE_WITH_TIMEOUT(model.text(), QString("Studio 1\nCamera 4"), 10000);
    QCOMPARE(model.settings().backColour, 0xFF0000);
    const OsdSettings exported = model.settings();
    QCOMPARE(exported.alpha, 204);
    QCOMPARE(exported.posX, 300);
    QCOMPARE(exported.fontSize, 5);
    const QString path = rig.dir.filePath("studio.osd");
    QVERIFY(model.exportConfig(path));

    // Everything changed on the device.
    model.setSlider(90);
    QVERIFY(model.sendAlpha());
    QVERIFY(model.setTransparent(false));
    QVERIFY(model.sendPaletteColour(OsdModel::BackColour, 0));
    QVERIFY(model.sendAbsolutePosition(10, 10));
    model.setFontLists(0, 1);
    model.setText("Other");
    QVERIFY(model.sendText());
    model.setText(QString());
    QVERIFY(model.read());
    QTRY_COMPARE_WITH_TIMEOUT(model.text(), QString("Other"), 10000);
    QCOMPARE(model.settings().backColour, 0x0000FF);
    QCOMPARE(model.settings().posX, 10);

    // The import puts the exported settings back into the device.
    QVERIFY(model.importConfig(path));
    QCOMPARE(model.text(), QString("Studio 1\nCamera 4"));
    model.setText(QString());
    QVERIFY(model.read());
    QTRY_COMPARE_WITH_TIMEOUT(model.text(), QString("Studio 1\nCamera 4"), 10000);
    QCOMPARE(model.settings().backColour, 0xFF0000);
    const OsdSettings back = model.settings();
    QCOMPARE(back.alpha, exported.alpha);
    QCOMPARE(back.transparent, exported.transparent);
    QCOMPARE(back.textColour, exported.textColour);
    QCOMPARE(back.absolute, 1);
    QCOMPARE(back.posX, 300);
    QCOMPARE(back.posY, 200);
    QCOMPARE(back.fontFamily, 2);
    QCOMPARE(back.fontSize, 5);
    QCOMPARE(back.width, exported.width);
    QCOMPARE(back.height, exported.height);

    // Glyphs written to the port come back from it.
    model.setGlyphPixel(4, 0, 0, true);
    const GlyphSet::Data written = model.glyphs().data(4);
    QVERIFY(model.writeGlyphs());
    QVERIFY(model.readGlyphs());
    QTRY_COMPARE_WITH_TIMEOUT(model.glyphs().data(4), written, 10000);
    QVERIFY2(rig.notifier.texts().isEmpty(), qPrintable(rig.notifier.texts().join('|')));
    rig.devsim.stop();
}

QTEST_MAIN(TstOsdEndToEnd)
#include "tst_osd_end_to_end.moc"

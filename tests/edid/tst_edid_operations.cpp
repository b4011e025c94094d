// The EDID read and write operations against qelvo-devsim on a pseudo-terminal: a read that
// checks out, one whose byte sum is off, one that loses a part, and a write read back.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "devsim/extender_pair_sim.h"
#include "edid/edid_operations.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Outcome = OperationResult::Outcome;

// A device session on the simulator's pseudo-terminal, with no owners of answers of its own.
struct Rig
{
    QTemporaryDir dir;
    RecordingNotifier notifier;
    DevsimProcess devsim;
    DeviceSession session;

    bool start(const QStringList &faults = {})
    {
        // Serial ports are locked by name, so every run gets a pseudo-terminal of its own.
        const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-pty";
        if (!devsim.start(QStringList{"--pty", pty, "--no-search"} + faults))
            return false;
        session.link().setChosenPortName(pty);
        return true;
    }
};

} // namespace

class TestEdidOperations : public QObject
{
    Q_OBJECT

private slots:
    void readJudgesWhatArrived_data();
    void readJudgesWhatArrived();
    void writeIsEchoedAndReadsBack();
};

void TestEdidOperations::readJudgesWhatArrived_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("messageKey");
    QTest::addColumn<int>("parts");
    QTest::newRow("valid") << QStringList() << Outcome::Done << "Info_ReadEDID_Success" << 16;
    QTest::newRow("altered byte") << QStringList{"--edid-alter-byte", "77"} << Outcome::Refused
                                  << "Info_ReadEDID_Failed" << 16;
    // Part 9 is tried twice; the link then drops parts 10 to 16 and nothing more comes.
    QTest::newRow("silent part 9") << QStringList{"--edid-silent-part", "9"} << Outcome::TimedOut
                                   << "Hint_DeviceResponseTimeout" << 8;
}

void TestEdidOperations::readJudgesWhatArrived()
{
    QFETCH(QStringList, faults);
    QFETCH(Outcome, outcome);
    QFETCH(QString, messageKey);
    QFETCH(int, parts);
    Rig rig;
    QVERIFY2(rig.start(faults), qPrintable(rig.devsim.errorText()));
    EdidReadOperation read(rig.session);
    QList<int> progress;
    connect(&read, &EdidTransferOperation::progressed, this,
            [&progress](int count) { progress.append(count); });
    const OperationResult result = DeviceOperation::run(read);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.message, uiText(messageKey.toLatin1().constData()));
    QCOMPARE(read.partsReceived(), parts);
    QCOMPARE(progress.size(), parts);
    QCOMPARE(progress.last(), parts);
    if (outcome == Outcome::Done) {
        QCOMPARE(read.edid(), ExtenderPairSim().manualEdid());
        QCOMPARE(read.byteSum(), 0);
    }
}

void TestEdidOperations::writeIsEchoedAndReadsBack()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.devsim.errorText()));
    EdidBuffer written{};
    for (int i = 0; i < Edid::Size; ++i)
        written[size_t(i)] = uint8_t(255 - i);
    EdidWriteOperation write(rig.session, written);
    const OperationResult wrote = DeviceOperation::run(write);
    QVERIFY2(wrote.succeeded(), qPrintable(wrote.message));
    QCOMPARE(wrote.message, uiText("Info_WriteEDID_Success"));
    QCOMPARE(write.receivedMask(), EdidTransferOperation::AllParts);

    // The bytes come back as written; they do not sum to 0, so the read says so.
    EdidReadOperation read(rig.session);
    const OperationResult back = DeviceOperation::run(read);
    QCOMPARE(back.outcome, Outcome::Refused);
    QCOMPARE(read.edid(), written);
}

QTEST_GUILESS_MAIN(TestEdidOperations)
#include "tst_edid_operations.moc"

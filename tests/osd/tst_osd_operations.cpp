// The OSD operations against qelvo-devsim over a pseudo-terminal: an action of the model ends
// done once the device has answered all it caused, a read-back brings the text the device keeps,
// and a refusal of the device ends the operation with the page's message.
#include "base/settings.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "link/matrix_commands.h"
#include "osd/osd_model.h"
#include "osd/osd_operations.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using Outcome = OperationResult::Outcome;

// The clock updates the simulator received: line commands to every port.
int clockUpdatesLogged(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        if (record.value("dir").toString() == "rx" &&
            record.value("hex").toString().startsWith("7B 7B 85 12 FE"))
            ++count;
    }
    return count;
}

struct Rig
{
    RecordingNotifier notifier;
    QTemporaryDir dir;
    QString log = dir.filePath("devsim.jsonl");
    DevsimProcess devsim;
    Settings stored;
    DeviceSession session;
    OsdRequestCounter counter{session, session.link()};
    OsdModel model{session.device(), session.boards(), counter};
    // What the model tells, recorded as the front end would show it.
    QMetaObject::Connection shown = notifier.listenTo(model);

    bool start()
    {
        const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-pty";
        if (!devsim.start(
                {"--pty", pty, "--no-search", "--outputs", "4", "--inputs", "4", "--log", log}))
            return false;
        session.configure(stored, pty);
        model.loadStored(stored);
        DispatchTargets targets;
        targets.osd = &model;
        session.setTargets(targets);
        session.start();
        return session.flow().readAll() && QTest::qWaitFor(
                                               [this] {
                                                   return !session.device().osdReadPending &&
                                                          session.device().deviceAnswered();
                                               },
                                               15000);
    }
    OperationResult run(OsdOperation::Action action, bool readBack = false)
    {
        OsdOperation operation(session, model, counter, std::move(action), readBack);
        return DeviceOperation::run(operation);
    }
};

} // namespace

class TstOsdOperations : public QObject
{
    Q_OBJECT

private slots:
    void textIsSentAndReadBack();
    void refusalEndsTheOperation();
    void clockSyncSendsThreeUpdates();
};

void TstOsdOperations::textIsSentAndReadBack()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.devsim.errorText()));
    OsdModel &model = rig.model;
    model.selectPort(2);
    model.setTextModeList(0);
    model.setSelfClocking(false);
    model.setText("Hall A\nGate 3");
    QCOMPARE(rig.run([&model] { return model.sendText(); }).outcome, Outcome::Done);
    // Every request of the text was answered: a read now brings exactly that text back.
    model.setText(QString());
    QCOMPARE(rig.run({}, true).outcome, Outcome::Done);
    QCOMPARE(model.text(), QString("Hall A\nGate 3"));
    QCOMPARE(model.settings().height, 2);

    QCOMPARE(rig.run([&model] { return model.setTransparent(true); }).outcome, Outcome::Done);
    QCOMPARE(model.settings().transparent, 1);
    // An action that queues nothing is not done.
    QCOMPARE(rig.run([] { return false; }).outcome, Outcome::NotConnected);
}

void TstOsdOperations::refusalEndsTheOperation()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.devsim.errorText()));
    // A size wider than the device takes, as a file's value could ask for it.
    const OperationResult result = rig.run([&rig] {
        return sendRequest(rig.counter,
                           MatrixCommands::plain(0x89, QByteArray::fromHex("0100c802"), 1000));
    });
    QCOMPARE(result.outcome, Outcome::Refused);
    QVERIFY2(result.message.startsWith("OSD CTRL:OSD Size  failed!"), qPrintable(result.message));
    QVERIFY(result.message.contains("0x89"));
}

void TstOsdOperations::clockSyncSendsThreeUpdates()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.devsim.errorText()));
    // Without the page's timer nothing ticks the model: the operation's ticks send them all,
    // after the seconds the connect reads keep the device busy.
    QCOMPARE(clockUpdatesLogged(rig.log), 0);
    OsdClockSyncOperation operation(rig.session, rig.model, rig.counter);
    QCOMPARE(DeviceOperation::run(operation).outcome, Outcome::Done);
    QCOMPARE(clockUpdatesLogged(rig.log), 3);
    QCOMPARE(rig.model.clockSendsLeft(), 0);
}

QTEST_MAIN(TstOsdOperations)
#include "tst_osd_operations.moc"

// One recorder standing in for every owner of the dispatch: each call is logged as a short line,
// so a test compares what reached the owners, in order.
#pragma once

#include "device/dispatch_targets.h"
#include "link/module_config.h"

#include <QStringList>

// Implements all the owner interfaces in one object and turns calls into text lines in a single
// list, which keeps their order even across interfaces. A test passes targets() to the code under
// test, triggers something and compares take() with the expected lines. The two questions an owner
// must answer are served from public flags that a test can change beforehand. Rewording a line
// here breaks the tests that compare it.
class RecordingOwners final : public RoutingTarget,
                              public ShellTarget,
                              public SignalTarget,
                              public FineTuneTarget,
                              public OsdTarget,
                              public WallTarget,
                              public SceneTarget,
                              public EdidTarget,
                              public ExtenderTarget,
                              public UpgradeTarget,
                              public NetworkTarget,
                              public AdvancedSwitchTarget,
                              public LinkControl
{
public:
    DispatchTargets targets()
    {
        // Each this converts to the base class its slot asks for. The slots point back at this
        // object, so it must outlive whoever uses them.
        return {this, this, this, this, this, this, this, this, this, this, this, this, this};
    }
    void log(const QString &line) { events << line; }
    // Hands over the lines and empties the list, so the next call returns only what came after
    // this one.
    QStringList take()
    {
        QStringList all = events;
        events.clear();
        return all;
    }

    void reportRoute(int output, int input) override
    {
        // The output comes first: input 5 on output 2 reads route 2<-5.
        log(QStringLiteral("route %1<-%2").arg(output).arg(input));
    }
    void portTypeChanged(PortSide side, int port, int type) override
    {
        log(QStringLiteral("portType %1%2=%3").arg(sideName(side)).arg(port).arg(type));
    }
    // Flags are written as 1 or 0.
    void setOsdTabVisible(bool visible) override { log(QStringLiteral("osdTab %1").arg(visible)); }
    void retitleTabs() override { log("retitle"); }
    void rebuildForMatrixSize(int outputs, int inputs) override
    {
        log(QStringLiteral("rebuild %1x%2").arg(outputs).arg(inputs));
    }
    void relayoutMainWindow() override { log("relayout"); }
    void boardChanged(PortSide side, int port, BoardChange change) override
    {
        // The kind of change is logged as its enum number, for example board in1 6, so renumbering
        // BoardChange alters the expected lines.
        log(QStringLiteral("board %1%2 %3").arg(sideName(side)).arg(port).arg(int(change)));
    }
    void boardsReset(PortSide side) override
    {
        log(QStringLiteral("reset %1").arg(sideName(side)));
    }
    void adjustEngineerControls() override { log("engineer"); }
    void setEnhancedTitle(bool enhanced) override
    {
        log(QStringLiteral("fineTitle %1").arg(enhanced));
    }
    void pictureValue(int port, int flags, int item, int value) override
    {
        // Only the flags are in hex, without a prefix: 0xE0 appears as e0, while port, item and
        // value stay decimal.
        log(QStringLiteral("pq %1 %2 %3 %4").arg(port).arg(flags, 0, 16).arg(item).arg(value));
    }
    void positionValue(int port, int flags, int item, int value) override
    {
        log(QStringLiteral("pos %1 %2 %3 %4").arg(port).arg(flags, 0, 16).arg(item).arg(value));
    }
    void resetPositionControls() override { log("resetPosition"); }
    void osdAnswer(uint8_t code, QByteArrayView payload) override
    {
        // The code is hex without padding, so 0x0A reads a. The payload follows as lower-case hex
        // pairs.
        log(QStringLiteral("osd %1 %2")
                .arg(code, 0, 16)
                .arg(QString(payload.toByteArray().toHex())));
    }
    bool startAutomaticRead() override
    {
        log("osdRead");
        // The call is logged before the answer is given, so a refused start still shows in the
        // list.
        return osdReadStarts;
    }
    void layoutChunk(int chunkIndex, QByteArrayView data) override
    {
        log(QStringLiteral("chunk %1 %2").arg(chunkIndex).arg(QString(data.toByteArray().toHex())));
    }
    void layoutWhole(QByteArrayView payload) override
    {
        log(QStringLiteral("layout %1").arg(QString(payload.toByteArray().toHex())));
    }
    void rebuildMenus() override { log("wallMenus"); }
    // Logged as 5001 and not under the method's name, so expected lists must use that text.
    void readLayout() override { log("5001"); }
    void reloadSceneList() override { log("scenes"); }
    void edidPart(int port, bool readAnswer, int offset, QByteArrayView data) override
    {
        log(QStringLiteral("edid %1 %2 %3 %4")
                .arg(port)
                .arg(readAnswer)
                .arg(offset)
                .arg(QString(data.toByteArray().toHex())));
    }
    void clearBusyFlags() override { log("edidIdle"); }
    void edidReadFailed(int port) override { log(QStringLiteral("edidReadFailed %1").arg(port)); }
    void edidWriteFailed(int port) override { log(QStringLiteral("edidWriteFailed %1").arg(port)); }
    // The payload is left out of the line, so a test can see that an answer arrived but not what
    // it held.
    void extenderAnswer(uint8_t code, QByteArrayView) override
    {
        log(QStringLiteral("extender %1").arg(code, 0, 16));
    }
    void setModeNames(const QStringList &names) override
    {
        // Only the number of names and the last one are logged. For an empty list value() gets
        // index -1 and returns an empty string, leaving the line as modes 0 with a trailing blank.
        log(QStringLiteral("modes %1 %2").arg(names.size()).arg(names.value(names.size() - 1)));
    }
    void upgradeReady() override { log("upgrade"); }
    void moduleReport(const ModuleConfigRecord &record) override
    {
        // The line says only module, so the record is kept here for checks on its fields. A second
        // report overwrites the first.
        lastModule = record;
        log("module");
    }
    void moduleWriteDone() override { log("moduleWritten"); }
    void switchLoopNames(QByteArrayView) override { log("loopNames"); }
    void clearActiveSendQueue() override { log("flush"); }
    void republishLinkState() override { log("linkState"); }
    // A question rather than an event, so it is not logged and may be asked often without
    // disturbing the comparison.
    bool activeTransportConnected() const override { return connected; }

    QStringList events;
    bool osdReadStarts = true;
    bool connected = true;
    ModuleConfigRecord lastModule;

private:
    // Everything other than Input is written as out.
    static QString sideName(PortSide side) { return side == PortSide::Input ? "in" : "out"; }
};

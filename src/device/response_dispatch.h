// The answer dispatch: decodes every received frame by its command code and content (never by
// pairing it with a request), updates the device state and hands the answer to its owner.
// Runs on the UI thread, where received frames are delivered.
#pragma once

#include "device/dispatch_targets.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

class BoardStates;
class ConnectFlow;
class DeviceMessages;
class DeviceState;
class RequestSender;

// What the user is told when the device refuses an OSD request 0x80..0x89:
// "OSD CTRL:Display  failed!".
QString osdFailureMessage(uint8_t failedCode);

// What the first route table after a read-all starts reading. The desktop program reads it all;
// a command-line verb leaves out what it never consults.
struct ConnectionReads
{
    bool scenes = true; // the scene capability and the scene list
    bool boards = true; // every input and output board (and the OSD read after the last one)
    bool layout = true; // the wall layout
};

class ResponseDispatch
{
public:
    ResponseDispatch(DeviceState &device, BoardStates &boards, RequestSender &sender,
                     ConnectFlow *connectFlow = nullptr);

    // Null members of targets fall back to no-op owners. Also passes the signal, routing and
    // fine-tune owners on to the board states.
    void setTargets(const DispatchTargets &targets);

    // One answer: its command code and payload (at most 255 bytes are looked at). Always true.
    bool dispatch(uint8_t code, QByteArrayView payload);
    // A whole control frame as cut by the frame extractor; invalid frames are ignored.
    bool dispatchFrame(QByteArrayView frame);
    // Where the information boxes of unsolicited answers go; may stay null (nothing is shown).
    void setMessages(DeviceMessages *messages) { m_messages = messages; }
    void setConnectionReads(const ConnectionReads &reads) { m_reads = reads; }

private:
    void onRouteReport(QByteArrayView payload);
    void onRouteTable(QByteArrayView payload);
    void onWallLayout(QByteArrayView payload);
    void onDeviceInformation(QByteArrayView payload);
    void onSceneCapability(QByteArrayView payload);
    void onModuleConfiguration(QByteArrayView payload);
    void onModuleWriteDone();
    void onExtenderAnswer(uint8_t code, QByteArrayView payload);
    void onPortReport(QByteArrayView payload);
    void onErrorAnswer(QByteArrayView payload);
    void startConnectionReads();
    void showInformation(const QString &text);

    DeviceState &m_device;
    BoardStates &m_boards;
    RequestSender &m_sender;
    ConnectFlow *m_connectFlow;
    DeviceMessages *m_messages = nullptr;
    ConnectionReads m_reads;

    RoutingTarget m_noRouting;
    ShellTarget m_noShell;
    SignalTarget m_noSignal;
    FineTuneTarget m_noFineTune;
    OsdTarget m_noOsd;
    WallTarget m_noWall;
    SceneTarget m_noScenes;
    EdidTarget m_noEdid;
    ExtenderTarget m_noExtender;
    UpgradeTarget m_noUpgrade;
    NetworkTarget m_noNetwork;
    AdvancedSwitchTarget m_noAdvancedSwitch;
    LinkControl m_noLink;
    DispatchTargets m_targets;
};

// The narrow interfaces through which the response dispatch hands each kind of answer to the
// part of the program that owns it. Every method has an empty default, so an owner that does not
// exist yet (or a test) is a plain instance of the interface.
#pragma once

#include "link/link_control.h"

#include <QByteArrayView>
#include <QStringList>
#include <cstdint>

struct ModuleConfigRecord;

enum class PortSide { Output, Input };

// What changed in a board state record, so a page rebuilds only the affected part of a row.
enum class BoardChange {
    Type,       // the shown type (input bit 5 set, output bit 5 clear) or the type list
    SecondType, // input secondType or output feedType (stored, not shown)
    Format,     // input format list or output format list
    FeedFormat, // output: text of the format entering the board
    Timing,     // timing text (inputs) or feed text (outputs)
    Variant,    // HDBST variant or HDCP setting of an output
    Audio,      // audio selection of an input
};

class RoutingTarget
{
public:
    virtual ~RoutingTarget() = default;
    virtual void reportRoute(int /*output*/, int /*input*/) {}
    // A port's board type is known or changed (the routing page's icon).
    virtual void portTypeChanged(PortSide /*side*/, int /*port*/, int /*type*/) {}
    // A port's signal state may have changed (signal lamp and grid header).
    virtual void portSignalChanged(PortSide /*side*/, int /*port*/) {}
};

// The main window.
class ShellTarget
{
public:
    virtual ~ShellTarget() = default;
    virtual void setOsdTabVisible(bool /*visible*/) {}
    virtual void retitleTabs() {}
    // The device reported a new matrix size (already stored in the DeviceState): rebuild the
    // port-name key table and recreate the pages, synchronously, before returning.
    virtual void rebuildForMatrixSize(int /*outputs*/, int /*inputs*/) {}
    // Move the main window to its newly computed position and size and repaint it.
    virtual void relayoutMainWindow() {}
};

// The signal settings page: repaints rows from the BoardStates it reads.
class SignalTarget
{
public:
    virtual ~SignalTarget() = default;
    virtual void boardChanged(PortSide /*side*/, int /*port*/, BoardChange /*change*/) {}
    // Every record of a side was reset by a read-all: empty all rows of that side.
    virtual void boardsReset(PortSide /*side*/) {}
    // Device information with an unchanged matrix size: show or hide the engineer controls.
    virtual void adjustEngineerControls() {}
};

// The picture quality and position page.
class FineTuneTarget
{
public:
    virtual ~FineTuneTarget() = default;
    // enhanced: title "FineTune:PQ" (String_PictureQuality), else
    // String_PictureQuality_And_Position.
    virtual void setEnhancedTitle(bool /*enhanced*/) {}
    // Read answers of 0xB2 (picture) and 0xB3 (position): flags byte, item = flags & 0x0F.
    virtual void pictureValue(int /*port*/, int /*flags*/, int /*item*/, int /*value*/) {}
    virtual void positionValue(int /*port*/, int /*flags*/, int /*item*/, int /*value*/) {}
    virtual void resetPositionControls() {}
    // An input type answer that was not a read answer.
    virtual void inputTypeReported(int /*input*/) {}
};

class OsdTarget
{
public:
    virtual ~OsdTarget() = default;
    // Answers 0x80 to 0x89 and 0xBB, whole payload.
    virtual void osdAnswer(uint8_t /*code*/, QByteArrayView /*payload*/) {}
    // The automatic read after connecting; returns true when it was started.
    virtual bool startAutomaticRead() { return false; }
};

class WallTarget
{
public:
    virtual ~WallTarget() = default;
    virtual void layoutChunk(int /*chunkIndex*/, QByteArrayView /*data*/) {}
    virtual void layoutWhole(QByteArrayView /*payload*/) {}
    virtual void rebuildMenus() {}
    // Command 5001: the page's read.
    virtual void readLayout() {}
};

class SceneTarget
{
public:
    virtual ~SceneTarget() = default;
    virtual void reloadSceneList() {}
};

class EdidTarget
{
public:
    virtual ~EdidTarget() = default;
    // Answer 0xB8 (device or extender): read answer or write acknowledgement of one part.
    virtual void edidPart(int /*port*/, bool /*readAnswer*/, int /*offset*/,
                          QByteArrayView /*data*/)
    {
    }
    virtual void clearBusyFlags() {}
    virtual void edidReadFailed(int /*port*/) {}
    virtual void edidWriteFailed(int /*port*/) {}
};

class ExtenderTarget
{
public:
    virtual ~ExtenderTarget() = default;
    // Pseudo-frames 0xA0 to 0xAF (except 0xAE) and 0xDA to 0xDF.
    virtual void extenderAnswer(uint8_t /*code*/, QByteArrayView /*payload*/) {}
    // Pattern and timing lists: "Mode1" .. "ModeN".
    virtual void setModeNames(const QStringList & /*names*/) {}
    // The display-power read went unanswered for 10 s: the page takes clicks again.
    virtual void displayPowerTimedOut() {}
};

// The firmware upgrade hand-over: 0xAE, the extender acknowledged HDBST-UPGRADE.
class UpgradeTarget
{
public:
    virtual ~UpgradeTarget() = default;
    virtual void upgradeReady() {}
};

class NetworkTarget
{
public:
    virtual ~NetworkTarget() = default;
    virtual void moduleReport(const ModuleConfigRecord & /*record*/) {}
    // The module accepted its configuration (0x9B); the dispatch has already shown "success".
    virtual void moduleWriteDone() {}
};

class AdvancedSwitchTarget
{
public:
    virtual ~AdvancedSwitchTarget() = default;
    // Read answer of 0x44 (byte 1 bit 7 set): the two name fields and the mode.
    virtual void switchLoopNames(QByteArrayView /*payload*/) {}
};

// Where each answer goes. A null member means "nobody owns this yet": the dispatch uses a no-op.
struct DispatchTargets
{
    RoutingTarget *routing = nullptr;
    ShellTarget *shell = nullptr;
    SignalTarget *signal = nullptr;
    FineTuneTarget *fineTune = nullptr;
    OsdTarget *osd = nullptr;
    WallTarget *wall = nullptr;
    SceneTarget *scenes = nullptr;
    EdidTarget *edid = nullptr;
    ExtenderTarget *extender = nullptr;
    UpgradeTarget *upgrade = nullptr;
    NetworkTarget *network = nullptr;
    AdvancedSwitchTarget *advancedSwitch = nullptr;
    LinkControl *link = nullptr;
};

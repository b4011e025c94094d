// The OSD page without its widgets: the selected port, the settings as the page shows them, the
// commands each control sends, the device's answers, the text content with its clock and the
// one-second step. It outlives the page (pages are rebuilt for a new matrix size) and is the
// response dispatch's OSD owner.
#pragma once

#include "base/user_notifier.h"
#include "device/dispatch_targets.h"
#include "device/switching_loop_state.h"
#include "osd/glyph_set.h"
#include "osd/osd_clock.h"
#include "osd/osd_settings.h"
#include "osd/osd_text.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class BoardStates;
class DeviceState;
struct MatrixRequest;
class RequestSender;
class Settings;

class OsdModel : public QObject, public OsdTarget
{
    Q_OBJECT
public:
    // Which controls a port allows: an output every group, an input only its display switch
    // (when its board has an OSD), a board without OSD nothing but the port list.
    enum class Access { All, DisplayOnly, PortListOnly };
    enum ColourTarget { TextColour = 0, BackColour = 1 };
    static constexpr int PaletteSize = 5;
    using Palette = std::array<std::uint32_t, PaletteSize>;
    static constexpr int InitialSlider = 50;

    OsdModel(DeviceState &device, const BoardStates &boards, RequestSender &sender,
             QObject *parent = nullptr);

    // Who answers the question before a factory reset; none answers no.
    void setQuestions(UserQuestions *questions) { m_questions = questions; }

    // The settings file's OSD keys at start: shown through the header answer handling, as if
    // the device had reported them; the hidden mark is forced off unless the file enables it.
    void loadStored(Settings &stored);
    void store(Settings &stored) const;
    // The PC clock (tests inject one) and the switching loop's state.
    void setClockSource(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The switching loop, asked before the clock is set; null: it never runs. It must outlive
    // the model.
    void setSwitchingLoop(const SwitchingLoopState *loop) { m_loop = loop; }
    // The traffic log receives the colour reports through logAppended.

    // Port list: outputs 0..M-1, then inputs.
    int portCount() const;
    QString portLabel(int index) const;
    int port() const { return m_port; }
    bool outputSelected() const;
    void selectPort(int index);
    // The matrix size changed: the list is refilled and the selection kept where it still exists.
    void portListChanged();
    Access access() const { return m_access; }
    bool hiddenChoiceShown() const { return m_hiddenChoice; }

    const OsdSettings &settings() const { return m_s; }
    int slider() const { return m_slider; }
    bool sizeShown() const { return m_sizeShown; }
    // False after "Read" until the device reported the state: both buttons are enabled then.
    bool displayShown() const { return m_displayShown; }
    bool transparentShown() const { return m_transparentShown; }
    bool absoluteList() const { return m_absoluteList; }
    int horizontal() const { return m_horizontal; }
    int vertical() const { return m_vertical; }
    int xField() const { return m_x; }
    int yField() const { return m_y; }
    int textModeList() const { return m_textModeList; }
    const QString &text() const { return m_text; }
    const OsdText::LineFields &lineFields() const { return m_lines; }
    const Palette &palette(ColourTarget target) const;
    bool waitingForDevice() const { return m_waiting; }
    int deviceBusy() const;
    int clockSendsLeft() const { return m_clock.sendsLeft(); }
    bool headerKnown() const { return m_headerKnown; }
    QDateTime now() const { return m_now(); }

    // Edits that send nothing.
    void setSlider(int value);
    void setPaletteColour(ColourTarget target, int index, std::uint32_t colour);
    void setFontLists(int family, int size);
    void setAbsoluteList(bool absolute);
    void setAlignment(int horizontal, int vertical);
    // The "X " and "Y " fields as typed; clamped when a position is sent.
    void setPositionFields(int x, int y);
    void setText(const QString &text);
    void setLineField(int index, const QString &text);
    void setTextModeList(int mode);
    void setHidden(bool hidden);
    void setSelfClocking(bool on);
    void setClockPlacement(int dateLine, int dateFormat, int timeLine, int timeFormat);
    void setPeriods(int updateEvery, int saveEvery);
    void setHiddenMark(int repeat, bool showYear, bool showId, int id);

    // The controls that send. Each returns false when nothing could be queued.
    bool read();
    bool setDisplay(bool on);
    bool setTransparent(bool on);
    bool sendAlpha();
    bool sendPaletteColour(ColourTarget target, int index);
    bool sendFont();
    bool sendSize(int width, int height);
    bool sendRelativePosition();
    bool sendAbsolutePosition(int x, int y);
    bool saveMode(int mode);
    bool recallMode(int mode);
    bool allOutputsDisplay(bool on);
    bool allInputsDisplay(bool on);
    bool allOutputsReset();
    // The reset button: asks first, then recalls the factory data of the port.
    bool resetToFactory();
    // The reset of the selected output without the question, for a caller that asked already.
    bool sendFactoryReset();
    // "Set" of the text group.
    bool sendText();
    // "Update": the next three quiet seconds set the device clock.
    void updateClock();

    // The clock-digit glyphs of the engineer view.
    const GlyphSet &glyphs() const { return m_glyphs; }
    // The editor's change of one pixel; nothing is sent.
    void setGlyphPixel(int glyph, int row, int column, bool on);
    // "Restore Font Data": the built-in glyphs; with Ctrl all clear or all set, by turns.
    void restoreGlyphs(bool withCtrl);
    bool writeGlyphs();
    // "Write IC-All Ports": the built-in glyphs to every port.
    bool writeDefaultGlyphsToAllPorts();
    // The glyphs as they are to every port.
    bool writeGlyphsToAllPorts();
    // A whole set at once, as a flash data file brings it; nothing is sent.
    void setGlyphs(const GlyphSet &glyphs);
    bool readGlyphs();
    // Flash data files; both tell the user how it went. A file that cannot be opened for
    // reading is ignored without a message.
    bool exportGlyphs(const QString &path);
    bool importGlyphs(const QString &path);

    // OSD config files. The import applies the file to the selected output at once (to an
    // input it only fills the fields); values out of range are limited first.
    bool exportConfig(const QString &path);
    bool importConfig(const QString &path);
    bool importConfigData(QByteArrayView content);
    // The one-second timer.
    void tick();

    // OsdTarget.
    void osdAnswer(uint8_t code, QByteArrayView payload) override;
    bool startAutomaticRead() override;

signals:
    // A message for the user, told on the model's thread; the front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    void changed();
    void clockTicked();
    // "Please patiently waiting for device response!" is shown until the transparency answer.
    void waitingChanged(bool waiting);
    void logAppended(const QString &text);
    // A glyph's data changed (-1: every glyph).
    void glyphsChanged(int glyph);

private:
    bool inputSelected() const;
    int wirePort() const;
    int boardTypeOf(int index) const;
    bool grid(int mode) const;
    bool send(const MatrixRequest &request);
    bool sendFontFor(int port);
    bool sendPositionFor(int port, bool absolute);
    bool sendHiddenMark(int port);
    bool sendTextMode(int port, OsdTextMode mode);
    void markTransparentOn();
    void reportLeftOut(const QStringList &leftOut);
    void setBusy(int seconds);

    void onHeaderAnswer(QByteArrayView payload);
    void onLineAnswer(QByteArrayView payload);
    void onModeAnswer(QByteArrayView payload);

    DeviceState &m_device;
    const BoardStates &m_boards;
    RequestSender &m_sender;
    std::function<QDateTime()> m_now;
    const SwitchingLoopState *m_loop = nullptr;

    OsdSettings m_s;
    int m_port = 0;
    Access m_access = Access::All;
    bool m_hiddenChoice = false;
    int m_lastWidth = 4; // gi_LastOSDWidth
    int m_slider = InitialSlider;
    bool m_sizeShown = true;
    bool m_displayShown = false;
    bool m_transparentShown = false;
    bool m_absoluteList = false;
    int m_horizontal = 0;
    int m_vertical = 0;
    int m_x = 0;
    int m_y = 0;
    int m_textModeList = 0;
    QString m_text;
    OsdText::LineFields m_lines{};
    Palette m_textPalette;
    Palette m_backPalette;
    bool m_waiting = false;
    bool m_headerKnown = false;
    int m_dateOffset = 0;
    int m_timeOffset = 0;
    OsdClock m_clock;
    GlyphSet m_glyphs;
    bool m_fillNext = false; // the next Ctrl restore fills instead of clearing
    Settings *m_stored = nullptr;
    UserQuestions *m_questions = nullptr;
};

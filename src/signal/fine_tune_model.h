// The picture fine-tune as a model without widgets: the picture quality values of an output
// board and the picture position of an input or output board, their sliders' ranges and enabled
// state, and the requests their buttons and sliders send.
#pragma once

#include "base/user_notifier.h"
#include "device/dispatch_targets.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

class BoardStates;
class DeviceState;
class LinkControl;
class RequestSender;
class SignalSettingsModel;
class WallPorts;

// Also the fine-tune owner of the answer dispatch.
class FineTuneModel : public QObject, public FineTuneTarget
{
    Q_OBJECT
public:
    // The 18 sliders: ten picture quality values, the position group of CVBS and component inputs
    // and of output boards, and the position group of VGA inputs.
    enum Slider {
        Brightness,
        Contrast,
        Saturation,
        Sharpness,
        RGain,
        GGain,
        BGain,
        ROffset,
        GOffset,
        BOffset,
        HStart,
        VStart,
        HSize,
        VSize,
        VgaHStart,
        VgaVStart,
        VgaHSize,
        VgaVSize,
        SliderCount
    };
    static constexpr int PictureSliderCount = 10;
    static constexpr int PositionItems = 4;
    static constexpr int TemperatureIndex = 4;
    static constexpr int LastPictureIndex = 10;
    // The shell sends this when the page becomes current on a connected device.
    static constexpr int CommandReadChosenPort = 3007;

    enum class PictureGroup { Basic, Gain, Offset };
    enum class PositionGroup { Overscan, Vga };

    struct SliderState
    {
        int value = 0;
        bool shown = false; // the field shows the value; false: the field is empty
        int maximum = 255;
        int pageStep = 10;
        bool enabled = false;
    };

    FineTuneModel(const DeviceState &device, const BoardStates &boards, RequestSender &sender,
                  SignalSettingsModel &signalSettings, const LinkControl *link = nullptr,
                  QObject *parent = nullptr);

    void setWallPorts(WallPorts *wall) { m_wall = wall; }

    // The picture quality index of a slider (k below 4: k, else k + 1), and back (-1 for the
    // temperature and indices out of range).
    static int pictureIndexOfSlider(int slider);
    static int sliderOfPictureIndex(int index);

    const SliderState &slider(int slider) const { return m_sliders[size_t(slider)]; }
    // The brightness-to-sharpness group: sliders, fields, labels and its two buttons. The
    // temperature, gain and offset controls are never enabled.
    bool basicGroupEnabled() const { return m_basicEnabled; }
    bool overscanGroupEnabled() const { return m_overscanEnabled; }
    bool vgaGroupEnabled() const { return m_vgaEnabled; }
    bool autoConfigEnabled() const { return m_autoConfigEnabled; }
    bool switchEnabled() const { return m_overscanEnabled || m_vgaEnabled; }
    // The first group's caption: the output board's while an output is chosen.
    QString overscanCaptionKey() const;
    QString sourceLabel() const { return m_sourceLabel; }

    // Enhanced devices have no position fine-tune: the page hides that section and its title is
    // "FineTune:PQ".
    bool enhanced() const { return m_enhanced; }
    QString titleKey() const;

    // The port lists: outputs for picture quality, inputs then outputs for the position.
    QStringList picturePortEntries() const;
    QStringList positionPortEntries() const;
    // The chosen entries; the first one when the matrix shrank below the stored choice.
    int picturePort() const;
    int positionChoice() const;
    bool positionIsInput() const;
    int positionPort() const; // the number within its kind

    void choosePicturePort(int output);
    void choosePositionPort(int choice);

    // Releasing a slider sends its value (position sliders of a wall output read it back
    // instead). False when nothing was sent because the slider is disabled or out of range.
    bool pictureReleased(int slider, int value);
    bool positionReleased(int slider, int value);

    bool pictureRead(PictureGroup group);
    bool pictureAlternative(PictureGroup group);
    bool temperatureAlternative();
    bool positionRead();
    // Reads one position value (0 to 3) of the chosen port; the read buttons read only H start
    // of an input.
    bool positionReadItem(int index);
    bool positionAlternative();
    bool autoConfig();
    bool fineTuneSwitch(bool on);
    // "+1" / "-1" of a position row: index 0 to 3 (H start, V start, H size, V size).
    bool positionStep(int index, bool up);
    void readInputSource();

    // The page's command entry: 3007. True when handled.
    bool command(int id);
    // The port lists are rebuilt with their first entries chosen, the ranges back to standard.
    void languageChanged();

    // FineTuneTarget.
    void setEnhancedTitle(bool enhanced) override;
    void pictureValue(int port, int flags, int item, int value) override;
    void positionValue(int port, int flags, int item, int value) override;
    void resetPositionControls() override;
    void inputTypeReported(int input) override;

signals:
    // A message for the user, told on the model's thread; the front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);
    void slidersChanged();
    // Enabled states, ranges, captions, the source label or the title changed.
    void controlsChanged();
    void portListsChanged();

private:
    void applyPictureChoice();
    void applyEnablingRules();
    void setStandardRanges();
    void clearSliders(int first, int last);
    // Shows the released value, kept within the slider's range, and returns it for sending.
    int takeSliderValue(int slider, int value);
    bool sendPicture(int flags, int value);
    bool sendPosition(int flags, int value);
    bool picturePortValid() const;
    bool positionChoiceValid() const;
    bool positionOutputInWall() const;
    void showWallMessage();
    int positionSideFlag() const;

    const DeviceState &m_device;
    const BoardStates &m_boards;
    RequestSender &m_sender;
    SignalSettingsModel &m_signal;
    const LinkControl *m_link;
    WallPorts *m_wall = nullptr;
    std::array<SliderState, SliderCount> m_sliders{};
    int m_picturePort = 0;
    int m_positionChoice = 0;
    bool m_basicEnabled = true;
    bool m_overscanEnabled = false;
    bool m_vgaEnabled = false;
    bool m_autoConfigEnabled = false;
    bool m_outputCaption = false;
    bool m_enhanced = false;
    QString m_sourceLabel;
};

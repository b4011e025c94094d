// The video wall page: the wall view, the grid sliders with "Set" and "Read", the bezel group of
// enhanced devices, the scene buttons and the extender "Set". What it does to the device goes
// through the wall model and the scenes.
#pragma once

#include "wall/ui/scene_dialog.h"
#include "widgets/page_commands.h"

#include <QWidget>
#include <array>

// Pointers and references need only these names. SceneDialog cannot join them: its nested Mode and
// Hooks are named below, which takes the full class definition.
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class RequestSender;
class WallModel;
class WallScenes;
class WallView;

class VideoWallPage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    static constexpr int CommandRead = 5001;
    // Indexed like slider(): rows, columns, available. The values agree with each other: 2 rows
    // times 4 columns give 8 cells, and 8 are available, so the default grid is filled. Change
    // them together.
    static constexpr int SliderDefaults[3] = {2, 4, 8};

    VideoWallPage(WallModel &model, WallScenes &scenes, RequestSender *sender,
                  QWidget *parent = nullptr);

    // PageCommands
    bool command(int id, int param) override;
    void retranslate() override;
    void wheel(int delta, Qt::KeyboardModifiers modifiers) override;
    bool arrowKey(int offset) override;
    int pageWidth() const override { return 1100; }

    // The scene dialog's hooks for this page's scenes; the dialog runs modally from the buttons.
    SceneDialog::Hooks sceneHooks();
    // Runs the dialog; tests replace it to drive the dialog themselves.
    void setSceneDialogRunner(std::function<void(SceneDialog::Mode, SceneDialog::Hooks)> runner)
    {
        m_runDialog = std::move(runner);
    }

    WallView *view() const { return m_view; }
    QSlider *slider(int which) const
    {
        // The index is not checked. It must be 0 to 2, and a negative value would turn into a huge
        // size_t and read outside the array.
        return m_sliders[size_t(which)];
    } // rows, columns, available
    QLabel *sliderLabel(int which) const { return m_sliderLabels[size_t(which)]; }
    QPushButton *setButton() const { return m_set; }
    QPushButton *readButton() const { return m_read; }
    QGroupBox *bezelGroup() const { return m_bezel; }
    // The edge must be 0 to 3; like the other array accessors it is used unchecked.
    QLineEdit *pixelField(int edge) const { return m_pixels[size_t(edge)]; }
    QLineEdit *millimetreField(int which) const { return m_millimetres[size_t(which)]; }
    // Any mode other than 0 returns the second button, so there is no out-of-range case here.
    QRadioButton *modeButton(int mode) const { return mode ? m_modeB : m_modeA; }
    QPushButton *bezelSetButton() const { return m_bezelSet; }
    QLabel *panelIndexLabel() const { return m_panelIndex; }
    QPushButton *saveSceneButton() const { return m_saveScene; }
    QPushButton *loadSceneButton() const { return m_loadScene; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void sliderMoved(int which);
    void applyGrid();
    void setSliders(int rows, int columns, int available, int availableMaximum);
    void rebuildMenus();
    void refreshPanel();
    void showBezelMode();
    void applyBezel();
    void clampPixelField(QLineEdit *field);
    void openScenes(SceneDialog::Mode mode);
    void sendExtenderSet();
    void updateSliderLabel(int which);

    WallModel &m_model;
    WallScenes &m_scenes;
    RequestSender *m_sender;
    std::function<void(SceneDialog::Mode, SceneDialog::Hooks)> m_runDialog;
    QScrollArea *m_scroll = nullptr;
    WallView *m_view = nullptr;
    QGroupBox *m_gridGroup = nullptr;
    std::array<QSlider *, 3> m_sliders{};
    std::array<QLabel *, 3> m_sliderLabels{};
    QPushButton *m_set = nullptr;
    QPushButton *m_read = nullptr;
    QGroupBox *m_bezel = nullptr;
    QLabel *m_panelIndex = nullptr;
    QLabel *m_typeLabel = nullptr;
    QRadioButton *m_modeA = nullptr;
    QRadioButton *m_modeB = nullptr;
    QStackedWidget *m_fields = nullptr;
    std::array<QLabel *, 4> m_pixelLabels{};
    std::array<QLineEdit *, 4> m_pixels{};
    std::array<QLabel *, 4> m_millimetreLabels{};
    std::array<QLineEdit *, 4> m_millimetres{};
    QPushButton *m_bezelSet = nullptr;
    // What the bezel fields were last given from the model, and for which panel: a field is
    // only rewritten when the panel or its own value changes, so typed values survive reports.
    int m_shownPanel = -2;
    std::array<QString, 8> m_shownTexts;
    QGroupBox *m_sceneGroup = nullptr;
    QPushButton *m_saveScene = nullptr;
    QPushButton *m_loadScene = nullptr;
    QPushButton *m_extenderSet = nullptr;
    std::array<QComboBox *, 2> m_numberLists{};
};

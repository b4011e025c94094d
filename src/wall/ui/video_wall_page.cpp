// The video wall page's controls and how they reach the wall model.
#include "wall/ui/video_wall_page.h"

#include "base/text_tables.h"
#include "device/device_state.h"
#include "link/extender_lines.h"
#include "wall/ui/wall_view.h"
#include "wall/wall_model.h"
#include "wall/wall_scenes.h"
#include "widgets/look.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Builds the video wall page and carries its controls to the wall model, the scenes and the
// extender. Buttons call the model, and the model's signals come back to refreshPanel(),
// rebuildMenus() and setSliders(), which bring the controls up to date. The row and column sliders
// limit the third one, and nothing they show reaches the model until applyGrid() runs. The bezel
// fields belong to the current stitched screen and are filled by refreshPanel() and read by
// applyBezel(). Each key table here is indexed like the controls it labels.
const char *const SliderKeys[3] = {"NAMESPACE_TVWALL::String_ScreenNUM_Line",
                                   "NAMESPACE_TVWALL::String_ScreenNUM_Column",
                                   "NAMESPACE_TVWALL::String_ScreenNUM_Using"};
// The order left, right, top, bottom is shared with the margins in refreshPanel() and the values
// handed over by applyBezel(); changing it in one place would put numbers under the wrong label.
const char *const PixelKeys[4] = {
    "NAMESPACE_TVWALL::String_H_Left_Margin", "NAMESPACE_TVWALL::String_H_Right_Margin",
    "NAMESPACE_TVWALL::String_V_Top_Margin", "NAMESPACE_TVWALL::String_V_Bottom_Margin"};
// Same rule for the millimetre fields: outer width, inner width, outer height, inner height, as in
// the bezels array of refreshPanel().
const char *const MillimetreKeys[4] = {
    "NAMESPACE_TVWALL::String_Out_Width", "NAMESPACE_TVWALL::String_Inner_Width",
    "NAMESPACE_TVWALL::String_Out_Height", "NAMESPACE_TVWALL::String_Inner_Height"};

constexpr int FieldWidth = 64;

// The pattern also accepts an empty field, which applyBezel() reads as 0. The parent owns the
// field, and the field owns its validator.
QLineEdit *numberField(QWidget *parent, bool signedNumbers)
{
    auto *field = new QLineEdit(parent);
    field->setFixedWidth(FieldWidth);
    const QRegularExpression pattern(signedNumbers ? QStringLiteral("-?[0-9]{0,6}")
                                                   : QStringLiteral("[0-9]{0,6}"));
    field->setValidator(new QRegularExpressionValidator(pattern, field));
    return field;
}

} // namespace

VideoWallPage::VideoWallPage(WallModel &model, WallScenes &scenes, RequestSender *sender,
                             QWidget *parent)
    : QWidget(parent), m_model(model), m_scenes(scenes), m_sender(sender)
{
    setObjectName(QStringLiteral("videoWallPage"));
    UiLook::usePageBackground(this);
    setFont(UiLook::uiFont());
    setMinimumSize(600, 400);
    // openScenes() starts the dialog through this callable rather than directly. The call returns
    // when the dialog has closed.
    m_runDialog = [this](SceneDialog::Mode mode, SceneDialog::Hooks hooks) {
        SceneDialog::run(mode, std::move(hooks), this);
    };
    // Must come before the connections, because m_view is created in it.
    buildControls();

    connect(m_view, &WallView::panelChanged, this, &VideoWallPage::refreshPanel);
    connect(&m_model, &WallModel::wallChanged, this, &VideoWallPage::refreshPanel);
    connect(&m_model, &WallModel::menusNeedRebuild, this, &VideoWallPage::rebuildMenus);
    // The decoded layout is applied from the event loop, as a posted message would.
    connect(
        &m_model, &WallModel::layoutReady, this,
        [this] {
            m_view->hideTooltip();
            m_model.applyLayout();
        },
        Qt::QueuedConnection);
    // The sliders follow a grid the model has replaced. setSliders() is used because plain
    // setValue() calls would recompute the third slider and lose the layout's own available count.
    connect(&m_model, &WallModel::gridReplaced, this, [this](int availableMaximum) {
        const WallLayout &layout = m_model.layout();
        setSliders(layout.rows, layout.columns, layout.available, availableMaximum);
    });

    // A new page (a new matrix size): names follow the texts, the sliders start again.
    m_model.renameScreens();
    m_model.fitToOutputs();
    rebuildMenus();
}

// Widgets are created without texts. retranslate() supplies them at the end and touches nearly
// each control made here, so it has to stay the last call.
void VideoWallPage::buildControls()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area must not stretch the view to its own size; the view keeps the size it sets
    // and scroll bars appear when that is larger.
    m_scroll->setWidgetResizable(false);
    UiLook::usePageBackground(m_scroll->viewport());
    m_view = new WallView(m_model, m_scroll);
    m_scroll->setWidget(m_view);

    m_gridGroup = new QGroupBox(this);
    auto *gridLayout = new QGridLayout(m_gridGroup);
    for (int which = 0; which < 3; ++which) {
        m_sliderLabels[size_t(which)] = new QLabel(m_gridGroup);
        m_sliderLabels[size_t(which)]->setMinimumWidth(90);
        QSlider *slider = new QSlider(Qt::Horizontal, m_gridGroup);
        slider->setRange(1, 16);
        slider->setPageStep(1);
        // Set before valueChanged is connected. Otherwise sliderMoved() would run for the first
        // slider and reach for the two that do not exist yet.
        slider->setValue(SliderDefaults[which]);
        m_sliders[size_t(which)] = slider;
        gridLayout->addWidget(m_sliderLabels[size_t(which)], which, 0);
        gridLayout->addWidget(slider, which, 1, 1, 2);
        connect(slider, &QSlider::valueChanged, this, [this, which] { sliderMoved(which); });
    }
    m_set = new QPushButton(m_gridGroup);
    m_read = new QPushButton(m_gridGroup);
    gridLayout->addWidget(m_set, 3, 1);
    gridLayout->addWidget(m_read, 3, 2);
    connect(m_set, &QPushButton::clicked, this, &VideoWallPage::applyGrid);
    connect(m_read, &QPushButton::clicked, this, [this] { m_model.requestLayout(); });

    m_bezel = new QGroupBox(this);
    auto *bezelLayout = new QGridLayout(m_bezel);
    m_panelIndex = new QLabel(m_bezel);
    bezelLayout->addWidget(m_panelIndex, 0, 0, 1, 3);
    m_typeLabel = new QLabel(m_bezel);
    m_modeA = new QRadioButton(m_bezel);
    m_modeB = new QRadioButton(m_bezel);
    m_modeA->setChecked(true);
    // The group makes the two buttons exclusive. Its ids are not read: showBezelMode() asks
    // m_modeB directly.
    auto *modes = new QButtonGroup(m_bezel);
    modes->addButton(m_modeA, 0);
    modes->addButton(m_modeB, 1);
    bezelLayout->addWidget(m_typeLabel, 1, 0);
    bezelLayout->addWidget(m_modeA, 1, 1);
    bezelLayout->addWidget(m_modeB, 1, 2);
    connect(modes, &QButtonGroup::idClicked, this, [this] { showBezelMode(); });

    m_fields = new QStackedWidget(m_bezel);
    for (int page = 0; page < 2; ++page) {
        auto *fields = new QWidget(m_fields);
        auto *layout = new QGridLayout(fields);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 4; ++i) {
            auto *label = new QLabel(fields);
            // Page 0 holds the pixel fields and takes a minus sign, page 1 the millimetre fields
            // and takes digits only.
            QLineEdit *field = numberField(fields, page == 0);
            layout->addWidget(label, i, 0);
            layout->addWidget(field, i, 1);
            if (page == 0) {
                m_pixelLabels[size_t(i)] = label;
                m_pixels[size_t(i)] = field;
                // textEdited is emitted for typing but not for setText(), so neither the
                // correction in clampPixelField() nor a refresh calls the slot again.
                connect(field, &QLineEdit::textEdited, this,
                        [this, field] { clampPixelField(field); });
            } else {
                m_millimetreLabels[size_t(i)] = label;
                m_millimetres[size_t(i)] = field;
            }
        }
        // The order of adding gives the stack indexes that showBezelMode() uses: 0 for pixels, 1
        // for millimetres.
        m_fields->addWidget(fields);
    }
    bezelLayout->addWidget(m_fields, 2, 0, 1, 3);
    m_bezelSet = new QPushButton(m_bezel);
    bezelLayout->addWidget(m_bezelSet, 3, 1, 1, 2);
    connect(m_bezelSet, &QPushButton::clicked, this, &VideoWallPage::applyBezel);

    m_sceneGroup = new QGroupBox(this);
    auto *sceneLayout = new QHBoxLayout(m_sceneGroup);
    m_saveScene = new QPushButton(m_sceneGroup);
    m_loadScene = new QPushButton(m_sceneGroup);
    sceneLayout->addWidget(m_saveScene);
    sceneLayout->addWidget(m_loadScene);
    connect(m_saveScene, &QPushButton::clicked, this,
            [this] { openScenes(SceneDialog::Mode::Save); });
    connect(m_loadScene, &QPushButton::clicked, this,
            [this] { openScenes(SceneDialog::Mode::Load); });

    auto *extender = new QHBoxLayout;
    QStringList numbers;
    for (int number = 1; number <= 255; ++number)
        numbers.append(QString::number(number));
    // The loop variable is a reference to the pointer, so each new list is stored in m_numberLists
    // itself.
    for (QComboBox *&list : m_numberLists) {
        list = new QComboBox(this);
        list->addItems(numbers);
        // Both lists start without a choice, and sendExtenderSet() does nothing until each has
        // one.
        list->setCurrentIndex(-1);
        extender->addWidget(list);
    }
    m_extenderSet = new QPushButton(this);
    extender->addWidget(m_extenderSet);
    connect(m_extenderSet, &QPushButton::clicked, this, &VideoWallPage::sendExtenderSet);

    auto *side = new QVBoxLayout;
    side->addWidget(m_gridGroup);
    side->addWidget(m_bezel);
    side->addWidget(m_sceneGroup);
    side->addLayout(extender);
    side->addStretch(1);
    auto *page = new QHBoxLayout(this);
    page->addWidget(m_scroll, 1);
    auto *sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(300);
    page->addWidget(sideWidget);
    retranslate();
}

// Can be called again whenever the texts change. Slider labels and the panel label combine a text
// with a number, so they are rebuilt by their own functions instead of being set here.
void VideoWallPage::retranslate()
{
    m_gridGroup->setTitle(uiText("NAMESPACE_TVWALL::String_VideoWallSetting"));
    for (int which = 0; which < 3; ++which)
        updateSliderLabel(which);
    m_set->setText(uiText("Button_Set"));
    m_read->setText(uiText("NAMESPACE_MATRIX::Button_Read"));
    m_bezel->setTitle(uiText("NAMESPACE_TVWALL::String_BezelSetting"));
    m_typeLabel->setText(uiText("NAMESPACE_TVWALL::String_Bezel_Type"));
    m_modeA->setText(uiText("NAMESPACE_TVWALL::String_Bezel_Type1"));
    m_modeB->setText(uiText("NAMESPACE_TVWALL::String_Bezel_Type2"));
    for (int i = 0; i < 4; ++i) {
        m_pixelLabels[size_t(i)]->setText(uiText(PixelKeys[i]));
        m_millimetreLabels[size_t(i)]->setText(uiText(MillimetreKeys[i]));
    }
    m_bezelSet->setText(uiText("Button_Set"));
    m_sceneGroup->setTitle(uiText("NAMESPACE_TVWALL::String_SceneSaveLoad"));
    m_saveScene->setText(uiText("NAMESPACE_TVWALL::String_SaveScene"));
    m_loadScene->setText(uiText("NAMESPACE_TVWALL::String_LoadScene"));
    m_extenderSet->setText(uiText("Button_Set"));
    m_model.renameScreens();
    refreshPanel();
}

// Returns true only for the id it handles, which tells the caller whether the command was taken.
bool VideoWallPage::command(int id, int)
{
    if (id != CommandRead)
        return false;
    m_model.requestLayout();
    return true;
}

void VideoWallPage::wheel(int delta, Qt::KeyboardModifiers modifiers)
{
    // Control must be the only modifier and no mouse button may be down; with Control and Shift
    // together the wheel does not zoom.
    if (modifiers == Qt::ControlModifier && QGuiApplication::mouseButtons() == Qt::NoButton)
        m_view->zoom(delta);
}

bool VideoWallPage::arrowKey(int offset)
{
    m_view->moveCurrent(offset);
    return true;
}

void VideoWallPage::showEvent(QShowEvent *event)
{
    m_model.setPageOnDisplay(true);
    QWidget::showEvent(event);
}

void VideoWallPage::hideEvent(QHideEvent *event)
{
    m_model.setPageOnDisplay(false);
    // The tooltip is taken down explicitly so that it does not stay behind when the page goes.
    m_view->hideTooltip();
    QWidget::hideEvent(event);
}

void VideoWallPage::updateSliderLabel(int which)
{
    m_sliderLabels[size_t(which)]->setText(QStringLiteral("%1 %2")
                                               .arg(uiText(SliderKeys[which]))
                                               .arg(m_sliders[size_t(which)]->value()));
}

// Rows and columns set the ceiling for the third slider. With 3 rows, 4 columns, 8 outputs and an
// upload limit of 20, the smallest of 8, 20 and 12 is 8: the range becomes 1 to 8 and the slider
// jumps to 8.
void VideoWallPage::sliderMoved(int which)
{
    updateSliderLabel(which);
    // The third slider changes only its own label. Without this return the user's choice would be
    // pushed back to the maximum, and the setRange() and setValue() calls below would lead back
    // into this code.
    if (which == 2)
        return;
    const int maximum = std::min({m_model.outputCount(), m_model.uploadLimit(),
                                  m_sliders[0]->value() * m_sliders[1]->value()});
    QSlider *available = m_sliders[2];
    available->setRange(1, maximum);
    available->setValue(maximum);
    updateSliderLabel(2);
    update();
}

// Shows values that come from the model. Signals are blocked because a changed row or column value
// would otherwise run sliderMoved(), which replaces the available count with the maximum.
void VideoWallPage::setSliders(int rows, int columns, int available, int availableMaximum)
{
    for (QSlider *slider : m_sliders)
        slider->blockSignals(true);
    m_sliders[0]->setValue(rows);
    m_sliders[1]->setValue(columns);
    // The lower bound of 1 keeps the range valid when the given maximum is 0. The range goes
    // before the value: with an old range of 1 to 4, an available count of 9 would be cut to 4.
    m_sliders[2]->setRange(1, std::max(1, std::min(availableMaximum, m_model.uploadLimit())));
    m_sliders[2]->setValue(available);
    for (int which = 0; which < 3; ++which) {
        m_sliders[size_t(which)]->blockSignals(false);
        // The labels are written by hand since the blocked signals did not do it.
        updateSliderLabel(which);
    }
}

// Replaces the whole wall after the user has agreed. Leaving at the question or at the size check
// changes neither the layout nor the groups.
void VideoWallPage::applyGrid()
{
    const QString question = QStringLiteral("%1\r\n\r\n%2")
                                 .arg(uiText("NAMESPACE_TVWALL::Notification_ResetTVWall"),
                                      uiText("NAMESPACE_TVWALL::Notification_ScrollMouse"));
    if (!m_model.ask(uiText("String_TVWall"), question))
        return;
    // The slider may stand above the number of outputs, as its first range is 1 to 16: at 16 with
    // 8 outputs, 8 screens are used.
    const int available = std::min(m_sliders[2]->value(), m_model.outputCount());
    // Refused before the groups leave, so that a wall the device cannot take changes nothing.
    if (!m_model.checkUploadSize(available))
        return;
    m_model.setGrid(m_sliders[0]->value(), m_sliders[1]->value(), available);
    m_model.dissolveAll();
    m_model.buildScreens();
    // Goes last, once the new grid is set, the old groups are dissolved and the screens are built,
    // so the upload follows the finished layout.
    m_model.uploadLayout();
}

void VideoWallPage::rebuildMenus()
{
    refreshPanel();
    // The bezel controls are shown for enhanced devices only. This is decided on each rebuild, so
    // the box follows the device when it changes.
    m_bezel->setVisible(m_model.device().enhancedDevice);
    showBezelMode();
    m_view->rebuildMenus();
}

void VideoWallPage::showBezelMode()
{
    m_fields->setCurrentIndex(m_modeB->isChecked() ? 1 : 0);
}

// Corrects a pixel field while the user types. An empty field or a lone minus sign is no number
// yet and is left alone; 300 becomes 255, and so does -5.
void VideoWallPage::clampPixelField(QLineEdit *field)
{
    bool ok = false;
    const int value = field->text().toInt(&ok);
    if (ok && (value < 0 || value > 255)) {
        field->setText(QStringLiteral("255"));
        field->setCursorPosition(int(field->text().size()));
    }
}

// Brings the bezel box in line with the current screen. It runs on each wall or panel change, so
// it must cope with no current screen and must not disturb what is being typed.
void VideoWallPage::refreshPanel()
{
    const WallScreen *current = m_model.screen(m_model.layout().currentPanel);
    // stitched implies that current is not null; the code below relies on this when it reads
    // current without a further test.
    const bool stitched = current && current->stitched;
    const QString label = uiText("NAMESPACE_TVWALL::String_PanelIndex");
    m_panelIndex->setText(stitched ? QStringLiteral("%1: %2").arg(label).arg(current->index + 1)
                                   : label);
    // The pixel fields show the largest margin found in the group, not that of the current screen:
    // left margins of 0, 12 and 8 give 12. The search starts at 0, which is also the result when
    // no margin is larger.
    std::array<int, 4> largest{};
    if (stitched) {
        for (const WallScreen &screen : m_model.screens()) {
            // Screens belong to the same group when they share an anchorIndex; the stitched test
            // comes first so that single screens are passed over.
            if (!screen.stitched || screen.anchorIndex != current->anchorIndex)
                continue;
            const int margins[4] = {screen.marginLeft, screen.marginRight, screen.marginTop,
                                    screen.marginBottom};
            for (int i = 0; i < 4; ++i)
                largest[size_t(i)] = std::max(largest[size_t(i)], margins[i]);
        }
    }
    // Unlike the margins, the millimetre values come from the current screen alone.
    const int bezels[4] = {current ? current->outerWidth : 0, current ? current->innerWidth : 0,
                           current ? current->outerHeight : 0, current ? current->innerHeight : 0};
    // -1 stands for no stitched screen, so moving between two unstitched screens does not count as
    // a panel change.
    const int panel = stitched ? current->index : -1;
    const bool panelChanged = panel != m_shownPanel;
    m_shownPanel = panel;
    // Slots 0 to 3 of m_shownTexts are the pixel fields, 4 to 7 the millimetre fields. On the same
    // panel a number typed but not yet set survives a refresh as long as the model's value stays
    // the same; another panel overwrites it. A skipped field keeps its old remembered text, so a
    // differing value still appears at the first refresh after the focus has gone.
    const auto show = [this, panelChanged](QLineEdit *field, size_t slot, const QString &text) {
        // Never under the user's hands, and only when there is something new to show.
        if (field->hasFocus() || (!panelChanged && m_shownTexts[slot] == text))
            return;
        m_shownTexts[slot] = text;
        field->setText(text);
    };
    for (int i = 0; i < 4; ++i) {
        show(m_pixels[size_t(i)], size_t(i),
             stitched ? QString::number(largest[size_t(i)]) : QString());
        // A bezel of 0 is shown as an empty field, and applyBezel() turns an empty field back into
        // 0.
        show(m_millimetres[size_t(i)], size_t(4 + i),
             stitched && bezels[i] ? QString::number(bezels[i]) : QString());
        m_pixels[size_t(i)]->setEnabled(stitched);
        m_millimetres[size_t(i)]->setEnabled(stitched);
    }
    m_bezelSet->setEnabled(stitched);
    m_view->update();
}

// Reads only the four fields of the chosen mode and passes that mode along, so the model knows the
// unit. A text that is no number counts as 0.
void VideoWallPage::applyBezel()
{
    const bool millimetres = m_modeB->isChecked();
    std::array<int, 4> values{};
    for (int i = 0; i < 4; ++i)
        values[size_t(i)] =
            (millimetres ? m_millimetres[size_t(i)] : m_pixels[size_t(i)])->text().toInt();
    m_model.applyBezel(
        millimetres ? WallModel::BezelMode::Millimetres : WallModel::BezelMode::Pixels, values);
}

// The hooks capture the page, so they may only be called while it exists. openScenes() meets this
// by handing them to a dialog that is run modally.
SceneDialog::Hooks VideoWallPage::sceneHooks()
{
    SceneDialog::Hooks hooks;
    hooks.slotEntries = [this] { return m_scenes.slotEntries(); };
    hooks.nameForSlot = [this](int slot) { return m_scenes.nameForSlot(slot); };
    hooks.save = [this](int slot, const QString &name) { m_scenes.saveNamed(slot, name); };
    hooks.load = [this](int slot) { m_scenes.loadChosen(slot); };
    return hooks;
}

void VideoWallPage::openScenes(SceneDialog::Mode mode)
{
    m_runDialog(mode, sceneHooks());
}

// Without a sender the button does nothing, and the same holds while either list is still at index
// -1.
void VideoWallPage::sendExtenderSet()
{
    // The two numbers are not sent; a choice in both lists asks the extender for its state.
    if (m_sender && m_numberLists[0]->currentIndex() >= 0 && m_numberLists[1]->currentIndex() >= 0)
        ExtenderLines::getTxSystemInfo(*m_sender);
}

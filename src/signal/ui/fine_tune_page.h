// The picture fine-tune page: the picture quality sliders of an output board on the left, the
// two picture position groups of an input or output board on the right (hidden on enhanced
// devices), laid out by one control table over the FineTuneModel.
#pragma once

#include "base/control_table.h"
#include "widgets/control_table_widget.h"
#include "widgets/page_commands.h"

#include <QWidget>

class FineTuneModel;
class QSlider;

class FineTunePage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    // Control ids; a slider row's controls are their column's first id plus the row.
    enum ControlId {
        PicturePortLabel = 8001,
        PicturePortList = 8002,
        PictureLabel = 8100,  // ten rows: brightness .. B-offset
        PictureSlider = 8120, // slider k of the model
        PictureField = 8140,
        TemperatureLabel = 8160,
        TemperatureList = 8161,
        TemperatureDefault = 8162,
        BasicRead = 8200,
        BasicDefault = 8201,
        GainRead = 8202,
        GainDefault = 8203,
        OffsetRead = 8204,
        OffsetDefault = 8205,
        PositionPortLabel = 8301,
        PositionPortList = 8302,
        ReadSource = 8303,
        SourceLabel = 8304,
        SwitchOn = 8305,
        SwitchOff = 8306,
        OverscanBox = 8400,
        OverscanLabel = 8410, // four rows: H start, V start, H size, V size
        OverscanSlider = 8420,
        OverscanField = 8430,
        OverscanUp = 8440,
        OverscanDown = 8450,
        OverscanRead = 8460,
        OverscanDefault = 8461,
        VgaBox = 8500,
        VgaLabel = 8510,
        VgaSlider = 8520,
        VgaField = 8530,
        VgaUp = 8540,
        VgaDown = 8550,
        VgaRead = 8560,
        VgaDefault = 8561,
        AutoConfig = 8562,
    };

    explicit FineTunePage(FineTuneModel &model, QWidget *parent = nullptr);

    // PageCommands: 3007, which the page also runs when it is shown on a connected device
    // that has answered.
    bool command(int id, int param) override;
    void pageShown(bool deviceReady) override;
    void retranslate() override;
    int pageWidth() const override;

    QWidget *control(int id) const { return m_controls.widget(id); }
    template <typename W> W *controlAs(int id) const { return m_controls.widgetAs<W>(id); }
    // The slider widget of a model slider (FineTuneModel::Slider).
    QSlider *slider(int modelSlider) const;

private:
    void layoutControls();
    void connectSliders();
    void onControl(std::int32_t id, ControlNotification notification);
    void sliderReleased(int modelSlider);
    void refillPortLists();
    void showSliders();
    void showControls();
    int fieldOf(int modelSlider) const;

    FineTuneModel &m_model;
    ControlTable m_table;
    ControlTableWidgets m_controls;
    int m_contentWidth = 0;
};

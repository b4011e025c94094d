// The OSD page ("OSD CTRL"): the view of the OsdModel. Every control shows what the model holds
// and turns clicks and edits into model operations; push buttons pass the click guard first.
#pragma once

#include "osd/osd_command_ids.h"
#include "widgets/page_commands.h"
#include "widgets/page_toolkit.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;
#include <array>
#include <vector>

// Ties an OsdModel to its on-screen controls and also takes commands through PageCommands. Two
// tables cut across the page's sections: m_controls finds a widget by its command id, and
// m_captions keeps widgets beside their text key or fixed text. Private methods build the
// sections, while the public accessors hand out single widgets. The control pointers start out
// null and the lists empty, so the page has to be built before an accessor can give a widget back.
class ControlComboBox;
class OsdModel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;

class OsdPage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    // Control ids; the plain push buttons among them (1000..1137) pass the click guard.
    enum Id {
        PortList = 999,
        Read = 1000,
        DisplayOn = 1001,
        DisplayOff = 1002,
        TransparentOn = 1003,
        TransparentOff = 1004,
        AlphaSet = 1005,
        FontSet = 1006,
        SizeSet = 1007,
        RelativeSet = 1008,
        AbsoluteSet = 1009,
        SaveMode = 1010,
        LoadMode = 1011,
        Reset = 1012,
        TextMore = 1013,
        BackMore = 1014,
        TextSet = 1020,
        ClockUpdate = 1021,
        ConfigImport = 1022,
        ConfigExport = 1023,
        FontImport = 1030,
        FontExport = 1031,
        FontRestore = 1032, // param 1: with Ctrl
        FontRead = 1033,
        FontWrite = 1034,
        FontWriteAll = 1035,
        FirstTextColour = 1200, // five owner-drawn colour buttons each, not guarded
        // Text colours use 1200 to 1204, so these five run from 1205 to 1209; another text colour
        // would collide with the first id here.
        FirstBackColour = 1205,
    };
    static constexpr int NormalWidth = 1000;
    // The glyph editors sit at fixed places of the page in the engineer view.
    static constexpr int GlyphLeft = 5;
    static constexpr int GlyphTop = 400;
    static constexpr int GlyphPitch = 136;
    static constexpr int GlyphSize = 129;
    static constexpr int EngineerWidth = GlyphLeft * 2 + 9 * GlyphPitch + GlyphSize;
    static constexpr int EngineerHeight = GlyphTop + GlyphPitch + GlyphSize + GlyphLeft;

    // The model is kept by reference, so it must outlive the page.
    explicit OsdPage(OsdModel &model, QWidget *parent = nullptr);

    // The page's button ids and OsdCommand's, without the click guard.
    bool command(int id, int param) override;
    void retranslate() override;
    void setEngineerView(bool on) override;
    int pageWidth() const override;
    QSize minimumSizeHint() const override;

    // Gives null for an id that has no entry; the result is a plain QWidget, so callers cast it
    // for anything more specific.
    QWidget *control(int id) const { return m_controls.value(id); }
    QPlainTextEdit *textField() const { return m_textField; }
    // The index runs from 0 to 7; at() throws std::out_of_range beyond that, and a negative index
    // becomes a huge size_t and throws too.
    QLineEdit *lineField(int index) const { return m_lineFields.at(size_t(index)); }
    QMessageBox *waitingBox() const { return m_waitingBox; }
    QWidget *glyphEditor(int glyph) const { return m_glyphEditors.at(size_t(glyph)); }

private:
    QPushButton *button(int id, const char *key, const QString &fixed = {});
    ControlComboBox *list(int id);
    QLabel *label(const char *key, const QString &fixed = {});
    QGroupBox *group(const char *key, const QString &fixed = {});
    QLineEdit *numberField(int maxLength);

    QWidget *buildPort();
    QWidget *buildAlphaAndFont();
    QWidget *buildColours();
    QWidget *buildSizeAndPosition();
    QWidget *buildText();
    QWidget *buildClock();
    QWidget *buildFontData();
    void exportConfig();
    void importConfig();
    void exportGlyphs();
    void importGlyphs();

    void clicked(int id);
    void refresh();
    void refreshLists();
    void refreshClockLists();
    void textEdited();
    void showWaiting(bool waiting);
    void chooseMore(int target);
    // In the engineer view the glyph editors keep their fixed places from GlyphTop down; a row
    // of groups that would reach into them goes below them instead.
    void placeGroups();
    int rowHeight(size_t row) const;

    OsdModel &m_model;
    PageToolkit::Captions m_captions;
    QHash<int, QWidget *> m_controls;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    ControlComboBox *m_ports = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_alphaLabel = nullptr;
    ControlComboBox *m_family = nullptr;
    ControlComboBox *m_fontSize = nullptr;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    ControlComboBox *m_positionMode = nullptr;
    ControlComboBox *m_horizontal = nullptr;
    ControlComboBox *m_vertical = nullptr;
    QLineEdit *m_x = nullptr;
    QLineEdit *m_y = nullptr;
    std::vector<QWidget *> m_relativeControls;
    std::vector<QWidget *> m_absoluteControls;
    ControlComboBox *m_saveList = nullptr;
    ControlComboBox *m_loadList = nullptr;
    ControlComboBox *m_textMoreList = nullptr;
    ControlComboBox *m_backMoreList = nullptr;
    ControlComboBox *m_textMode = nullptr;
    QRadioButton *m_obvious = nullptr;
    QRadioButton *m_hidden = nullptr;
    QPlainTextEdit *m_textField = nullptr;
    std::array<QLineEdit *, 8> m_lineFields{};
    std::array<QLabel *, 8> m_lineLabels{};
    QWidget *m_linesBox = nullptr;
    QWidget *m_textModeRow = nullptr;
    QWidget *m_hiddenRow = nullptr;
    ControlComboBox *m_dateLine = nullptr;
    ControlComboBox *m_dateFormat = nullptr;
    ControlComboBox *m_timeLine = nullptr;
    ControlComboBox *m_timeFormat = nullptr;
    QLineEdit *m_updateEvery = nullptr;
    QLineEdit *m_saveEvery = nullptr;
    QCheckBox *m_selfClocking = nullptr;
    ControlComboBox *m_repeat = nullptr;
    QCheckBox *m_showYear = nullptr;
    QCheckBox *m_showId = nullptr;
    QLineEdit *m_id = nullptr;
    QLabel *m_currentDate = nullptr;
    QLabel *m_currentTime = nullptr;
    std::vector<QWidget *> m_clockControls;
    std::vector<QWidget *> m_groups;
    std::vector<QWidget *> m_glyphEditors;
    struct GroupRow
    {
        QHBoxLayout *layout;
        std::vector<QWidget *> groups;
    };
    std::vector<GroupRow> m_groupRows; // from the top
    QVBoxLayout *m_rows = nullptr;
    QSpacerItem *m_glyphRoom = nullptr; // keeps the rows below it clear of the glyph editors
    QWidget *m_fontData = nullptr;
    // Turns null by itself when the box is destroyed, so it can still be tested after the box has
    // gone.
    QPointer<QMessageBox> m_waitingBox;
    QTimer m_clockTimer;
    bool m_engineerView = false;
    bool m_refreshing = false;
};

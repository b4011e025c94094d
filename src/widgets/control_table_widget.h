// Makes the Qt widgets of a control table from its class names and styles, moves them to their
// solved rectangles and re-applies their texts after a language switch.
#pragma once

#include "base/control_table.h"

#include <QComboBox>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QButtonGroup;

// What a control reports to its page, together with its id.
enum class ControlNotification {
    Clicked,          // a button, check box or radio button was clicked, a list item clicked
    SelectionChanged, // the user chose an entry of a combo box
    DropDown,         // a combo box is about to show its list (the page may refill it)
    TextEdited,       // the user changed the text of an edit
    ValueChanged      // the user moved a slider (read its sliderPosition())
};

// A combo box that tells before its list drops down, so a page can refill it first.
class ControlComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void aboutToShowPopup();
};

class ControlTableWidgets : public QObject
{
    Q_OBJECT
public:
    explicit ControlTableWidgets(QObject *parent = nullptr);

    // Creates every control of the table as a child of parent, at its rectangle, with the
    // table's texts and the font. A control whose class is unknown is reported as
    // "Create window error" and ends its group; the other groups are still created. Widgets of an
    // earlier creation are released first. False when any creation failed.
    bool create(const ControlTable &table, QWidget *parent, const QFont &font);

    // Moves every control to its rectangle and repaints it. A control without a widget ends its
    // group (the group's later controls are not moved) and makes the result false.
    bool move(const ControlTable &table) const;

    // Sets every control's text again from its text key (controls without a key are left alone);
    // rectangles are not touched. A control without a widget ends its group and makes the result
    // false.
    bool retext(const ControlTable &table) const;

    // The widget of the first control with that id; null when it was not created.
    QWidget *widget(std::int32_t id) const;
    template <typename W> W *widgetAs(std::int32_t id) const
    {
        return qobject_cast<W *>(widget(id));
    }

    // Deletes the widgets (later, so that a control may trigger its own page's rebuild).
    void clear();

    // Sets the visible text of a control the way its kind shows text.
    static void setControlText(QWidget *control, const QString &text);

signals:
    void command(std::int32_t id, ControlNotification notification);

private:
    QWidget *createControl(const ControlGroup &group, const ControlEntry &entry,
                           const ControlEntry &first, QWidget *parent);
    void connectNotifications(QWidget *control, std::int32_t id);
    // Visits every control of the table with its widget, in table order; a group ends at its
    // first control without a widget, and the result is then false.
    bool forEachCreated(const ControlTable &table,
                        const std::function<void(QWidget *, const ControlEntry &)> &visit) const;

    struct Created
    {
        std::int32_t id = 0;
        QPointer<QWidget> widget;
    };
    // Parallel to the table's groups: one list of created widgets per group.
    std::vector<std::vector<Created>> m_widgets;
    // Radio buttons are exclusive within a run that starts at a Group style or a new group.
    std::vector<QPointer<QButtonGroup>> m_radioGroups;
    bool m_startRadioRun = true;
};

// The control-table creator: one Qt widget per control, chosen by the group's class name and the
// control's style bits.
#include "widgets/control_table_widget.h"

#include "base/text_tables.h"
#include "base/user_notifier.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <string_view>

namespace {

// The code reported for a class the creator does not know, the well-known "cannot find window
// class" number.
constexpr int UnknownClassErrorCode = 1407;

// Turns a control table into live widgets and reports what the user does with them through one
// signal that carries the control's id. Creation picks each widget by class name and style bits,
// takes missing styles from the group's first control and records the widget beside its id, group
// by group. Moving and retexting walk a table and these records side by side, so they need the
// groups and ids in the order used at creation.
QString tableText(const ControlEntry &entry)
{
    if (entry.textKey.isNull())
        return {};
    return uiText(std::string_view(entry.textKey.constData(), std::size_t(entry.textKey.size())));
}

Qt::Alignment textAlignment(std::uint32_t style)
{
    switch (style & ControlStyle::AlignMask) {
    case ControlStyle::AlignCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ControlStyle::AlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QWidget *makeButton(std::uint32_t style, const QString &text, QWidget *parent)
{
    // The kind is a number held in the masked bits, not a set of flags, so it is compared as a
    // whole. A kind not listed here becomes a push button.
    switch (style & ControlStyle::ButtonKindMask) {
    case ControlStyle::CheckBox:
        return new QCheckBox(text, parent);
    case ControlStyle::RadioButton:
        return new QRadioButton(text, parent);
    case ControlStyle::GroupBox:
        return new QGroupBox(text, parent);
    default: {
        auto *button = new QPushButton(text, parent);
        button->setDefault((style & ControlStyle::ButtonKindMask) ==
                           ControlStyle::DefaultPushButton);
        return button;
    }
    }
}

QWidget *makeEdit(std::uint32_t style, const QString &text, QWidget *parent)
{
    const bool readOnly = style & ControlStyle::ReadOnly;
    // A multi-line edit takes over only the read-only bit; alignment, password and digit styles
    // apply to the single-line edit alone.
    if (style & ControlStyle::MultiLine) {
        auto *edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly(readOnly);
        return edit;
    }
    auto *edit = new QLineEdit(text, parent);
    edit->setReadOnly(readOnly);
    edit->setAlignment(textAlignment(style));
    if (style & ControlStyle::Password)
        edit->setEchoMode(QLineEdit::Password);
    // The star also accepts an empty text, so the user can clear the field. The edit is the
    // validator's parent and deletes it.
    if (style & ControlStyle::Number)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QWidget *makeControl(const QString &className, std::uint32_t style, const QString &text,
                     QWidget *parent)
{
    if (className == ControlClass::Static) {
        auto *label = new QLabel(text, parent);
        label->setAlignment(textAlignment(style));
        return label;
    }
    if (className == ControlClass::Button)
        return makeButton(style, text, parent);
    if (className == ControlClass::ComboBox) {
        auto *combo = new ControlComboBox(parent);
        combo->setEditable((style & 0x03) == ControlStyle::DropDown);
        // Only an editable combo box has a line edit to hold the text; for the others the table's
        // text is not used.
        if (combo->isEditable())
            combo->setEditText(text);
        return combo;
    }
    if (className == ControlClass::Edit)
        return makeEdit(style, text, parent);
    if (className == ControlClass::TrackBar)
        return new QSlider(style & ControlStyle::Vertical ? Qt::Vertical : Qt::Horizontal, parent);
    if (className == ControlClass::Progress) {
        auto *bar = new QProgressBar(parent);
        bar->setOrientation(style & ControlStyle::Vertical ? Qt::Vertical : Qt::Horizontal);
        return bar;
    }
    if (className == ControlClass::ListBox)
        return new QListWidget(parent);
    // Null tells the caller that the class name is unknown.
    return nullptr;
}

void applyExtendedStyle(QWidget *control, std::int32_t extendedStyle)
{
    auto *frame = qobject_cast<QFrame *>(control);
    // Labels, plain text edits and list widgets are frames; the other kinds made here leave at
    // this point. The inherit mark can still arrive, when the group's first control carries it
    // too.
    if (!frame || extendedStyle == ControlExtendedStyle::Inherit)
        return;
    if (extendedStyle & ControlExtendedStyle::ClientEdge)
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

} // namespace

void ControlComboBox::showPopup()
{
    // Emitted before the base call, so entries that a directly connected slot adds are already
    // there when the list opens.
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

ControlTableWidgets::ControlTableWidgets(QObject *parent) : QObject(parent) {}

bool ControlTableWidgets::create(const ControlTable &table, QWidget *parent, const QFont &font)
{
    clear();
    bool allCreated = true;
    // Every group gets its list up front, even one that ends early or stays empty, so a group's
    // index here matches its index in the table.
    m_widgets.resize(table.groups.size());
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        const ControlGroup &group = table.groups[g];
        auto &created = m_widgets[g];
        // Radio buttons of different table groups must not exclude each other.
        m_startRadioRun = true;
        for (const ControlEntry &entry : group.controls) {
            QWidget *control = createControl(group, entry, group.controls.front(), parent);
            if (!control) {
                userNotifier().notify(
                    Severity::Error, QStringLiteral("ERROR"),
                    QStringLiteral("%1:%2 @ERROR CODE:%3\r\n%4")
                        .arg(QStringLiteral("Create window error"), tableText(entry))
                        .arg(UnknownClassErrorCode)
                        .arg(group.className));
                allCreated = false;
                // Going on after a failed control would put the later records one place off from
                // their table entries, and the lookup by position would then miss them.
                break;
            }
            control->setFont(font);
            created.push_back({entry.rule.id, control});
        }
    }
    return allCreated;
}

QWidget *ControlTableWidgets::createControl(const ControlGroup &group, const ControlEntry &entry,
                                            const ControlEntry &first, QWidget *parent)
{
    // Zero means not given, and the first control's style is then taken whole. A nonzero style
    // replaces it whole as well; the bits are never merged.
    const std::uint32_t style = entry.style != 0 ? entry.style : first.style;
    const std::int32_t extendedStyle =
        (entry.extendedStyle == 0 || entry.extendedStyle == ControlExtendedStyle::Inherit)
            ? first.extendedStyle
            : entry.extendedStyle;

    QWidget *control = makeControl(group.className, style, tableText(entry), parent);
    if (!control)
        return nullptr;

    if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        // The start flag is set for each table group, so its first radio button adds a button
        // group before back() is ever read on an empty list. Radio buttons A, B, C, D with the
        // Group style on C form the runs A, B and C, D.
        if (m_startRadioRun || !m_radioGroups.back() || (style & ControlStyle::Group))
            m_radioGroups.emplace_back(new QButtonGroup(this));
        m_startRadioRun = false;
        // Qt's automatic exclusion joins all radio buttons of one parent, and the controls of the
        // table share theirs. It is turned off so that only the button group decides.
        radio->setAutoExclusive(false);
        m_radioGroups.back()->addButton(radio);
    }
    applyExtendedStyle(control, extendedStyle);
    control->setObjectName(QStringLiteral("control_%1").arg(entry.rule.id));
    control->setGeometry(entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
    control->setEnabled(!(style & ControlStyle::Disabled));
    // A child added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    control->setVisible(!(style & ControlStyle::Hidden));
    connectNotifications(control, entry.rule.id);
    return control;
}

void ControlTableWidgets::connectNotifications(QWidget *control, std::int32_t id)
{
    // Labels, group boxes and progress bars match no branch and report nothing.
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { emit command(id, ControlNotification::Clicked); });
    } else if (auto *combo = qobject_cast<ControlComboBox *>(control)) {
        // activated comes from the user's choice, even of the entry already selected, and not from
        // a page setting the index in code.
        connect(combo, &QComboBox::activated, this,
                [this, id] { emit command(id, ControlNotification::SelectionChanged); });
        connect(combo, &ControlComboBox::aboutToShowPopup, this,
                [this, id] { emit command(id, ControlNotification::DropDown); });
    } else if (auto *line = qobject_cast<QLineEdit *>(control)) {
        connect(line, &QLineEdit::textEdited, this,
                [this, id] { emit command(id, ControlNotification::TextEdited); });
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
        // Only typing counts as an edit; the page's own setPlainText is not reported.
        connect(text, &QPlainTextEdit::textChanged, this, [this, id, text] {
            if (text->hasFocus())
                emit command(id, ControlNotification::TextEdited);
        });
    } else if (auto *slider = qobject_cast<QSlider *>(control)) {
        // Qt emits this before value() follows, so a receiver finds the new place in
        // sliderPosition(). A setValue() from the page does not trigger it.
        connect(slider, &QAbstractSlider::actionTriggered, this,
                [this, id] { emit command(id, ControlNotification::ValueChanged); });
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        connect(list, &QListWidget::itemClicked, this,
                [this, id] { emit command(id, ControlNotification::Clicked); });
    }
}

bool ControlTableWidgets::forEachCreated(
    const ControlTable &table,
    const std::function<void(QWidget *, const ControlEntry &)> &visit) const
{
    bool complete = true;
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        const auto &controls = table.groups[g].controls;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            QWidget *control = nullptr;
            // The bounds come first because a group cut short has fewer records than the table: if
            // its third control of five failed, two are recorded, and the visit stops after those
            // two. A differing id at the same place counts as missing, and so does a widget
            // deleted elsewhere, whose QPointer reads null.
            if (g < m_widgets.size() && i < m_widgets[g].size() &&
                m_widgets[g][i].id == controls[i].rule.id)
                control = m_widgets[g][i].widget;
            if (!control) {
                complete = false;
                // Leaves this group only; the next one is still visited.
                break;
            }
            visit(control, controls[i]);
        }
    }
    return complete;
}

bool ControlTableWidgets::move(const ControlTable &table) const
{
    return forEachCreated(table, [](QWidget *control, const ControlEntry &entry) {
        const ControlRect &rect = entry.rect;
        control->setGeometry(rect.x, rect.y, rect.width, rect.height);
        control->update();
    });
}

bool ControlTableWidgets::retext(const ControlTable &table) const
{
    return forEachCreated(table, [](QWidget *control, const ControlEntry &entry) {
        // A null key means the table gives no text, so whatever the page has put there survives a
        // language switch.
        if (!entry.textKey.isNull())
            setControlText(control, tableText(entry));
    });
}

QWidget *ControlTableWidgets::widget(std::int32_t id) const
{
    for (const auto &group : m_widgets) {
        for (const Created &created : group) {
            // With duplicate ids the earliest in table order wins, even if its widget has since
            // been deleted and null is returned.
            if (created.id == id)
                return created.widget;
        }
    }
    return nullptr;
}

void ControlTableWidgets::clear()
{
    for (auto &group : m_widgets) {
        for (Created &created : group) {
            if (created.widget) {
                // Deletion waits for the event loop, so hiding takes the old widget off the page
                // at once, before a rebuild puts new ones in its place.
                created.widget->hide();
                created.widget->deleteLater();
            }
        }
    }
    m_widgets.clear();
    for (auto &group : m_radioGroups) {
        if (group)
            group->deleteLater();
    }
    m_radioGroups.clear();
}

// Each cast picks the setter of one widget kind. Sliders, lists, progress bars and combo boxes
// that are not editable fall through to the window title, which a child widget does not display.
void ControlTableWidgets::setControlText(QWidget *control, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
    else if (auto *box = qobject_cast<QGroupBox *>(control))
        box->setTitle(text);
    else if (auto *line = qobject_cast<QLineEdit *>(control))
        line->setText(text);
    else if (auto *edit = qobject_cast<QPlainTextEdit *>(control))
        edit->setPlainText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->isEditable())
        combo->setEditText(text);
    else
        control->setWindowTitle(text);
}

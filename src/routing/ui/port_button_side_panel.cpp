// The side panel of the port button view.
#include "routing/ui/port_button_side_panel.h"

#include "base/click_guard.h"
#include "base/own_texts.h"
#include "base/text_tables.h"
#include "routing/port_names.h"
#include "routing/routing_model.h"
#include "routing/ui/port_button_view.h"
#include "widgets/look.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

namespace {

// "Switch" acts on the mouse release itself, before the button repaints itself released: that
// repaint runs before clicked() and would hold the frame back by the time it takes. A click from
// the keyboard (or click()) still acts through clicked().
class ActOnReleaseButton final : public QPushButton
{
public:
    ActOnReleaseButton(std::function<void()> act, QWidget *parent)
        : QPushButton(parent), m_act(std::move(act))
    {
        // Handles clicks that did not come through a mouse release. For a mouse click the flag is
        // set while clicked() is emitted, so the action does not run twice.
        connect(this, &QPushButton::clicked, this, [this] {
            if (!m_actedOnRelease)
                m_act();
        });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The same conditions under which the base class counts a release as a click: left button,
        // still held down, pointer over the button. Dragging off before letting go does nothing.
        const bool activates =
            event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint());
        if (activates)
            m_act();
        // Has to be set before the base call, which emits clicked() from within, and reset after
        // it, or the next keyboard click would be swallowed.
        m_actedOnRelease = activates;
        QPushButton::mouseReleaseEvent(event);
        m_actedOnRelease = false;
    }

private:
    std::function<void()> m_act;
    bool m_actedOnRelease = false;
};

constexpr int WheelLinePixels = 21;

// toPlainText() returns lines separated by "\n" alone. Without this conversion, refreshStatus()
// would find a status text with "\r\n" different each time and set it again.
QString forDisplay(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// Builds the widgets, then ties them to the model in a loop: a port click or button changes the
// model, and the model's signals bring the fields up to date. Widgets take their texts from
// retranslate(), which therefore runs last, when all of them exist.
ControlPanel::ControlPanel(RoutingModel &model, QWidget *parent) : QFrame(parent), m_model(model)
{
    setObjectName("GUI-CTRL-UI");
    setFrameShape(QFrame::StyledPanel);
    setFont(UiLook::uiFont());
    UiLook::usePageBackground(this);

    m_view = new PortButtonView(model, this);
    m_view->setObjectName("GUI_SUB_WIN");
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    // The view keeps its own size instead of being stretched to the viewport; fitInto() decides
    // how wide it is laid out.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->verticalScrollBar()->setSingleStep(WheelLinePixels);
    m_scroll->setPalette(palette());

    m_filterRow = new QWidget(this);
    auto *filterLayout = new QHBoxLayout(m_filterRow);
    filterLayout->setContentsMargins(8, 4, 8, 4);
    m_filterField = new QLineEdit(m_filterRow);
    m_filterField->setObjectName(QStringLiteral("PortFilter"));
    m_filterField->setClearButtonEnabled(true);
    m_filterField->setMaxLength(MaxPortNameLength);
    m_hiddenLabel = new QLabel(m_filterRow);
    filterLayout->addWidget(m_filterField, 2);
    filterLayout->addWidget(m_hiddenLabel, 3);

    m_fields = new QWidget(this);
    auto *grid = new QGridLayout(m_fields);
    grid->setContentsMargins(8, 4, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    m_nameLabel = new QLabel(m_fields);
    m_statusLabel = new QLabel(m_fields);
    m_nameField = new QLineEdit(m_fields);
    m_nameField->setMaxLength(MaxPortNameLength);
    m_statusField = new QPlainTextEdit(m_fields);
    m_statusField->setReadOnly(true);
    m_statusField->setFixedHeight(66);
    // The action is handed over here, so this button has no clicked() connection below; adding one
    // would run onSwitch() twice for a mouse click.
    m_switch = new ActOnReleaseButton([this] { onSwitch(); }, m_fields);
    m_cancel = new QPushButton(m_fields);
    m_modify = new QPushButton(m_fields);
    m_restore = new QPushButton(m_fields);
    for (QPushButton *button : {m_switch, m_cancel, m_modify, m_restore}) {
        button->setMinimumWidth(80);
        // Inside a dialog, push buttons are auto-default, and Enter in the name field could press
        // one of them.
        button->setAutoDefault(false);
    }
    grid->addWidget(m_nameLabel, 0, 0);
    grid->addWidget(m_nameField, 1, 0);
    grid->addWidget(m_statusLabel, 0, 1);
    // Status field and buttons span two rows, so their height does not stretch the row of the name
    // field.
    grid->addWidget(m_statusField, 1, 1, 2, 1);
    auto *buttons = new QGridLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_switch, 0, 0);
    buttons->addWidget(m_cancel, 0, 1);
    buttons->addWidget(m_modify, 1, 0);
    buttons->addWidget(m_restore, 1, 1);
    grid->addLayout(buttons, 1, 2, 2, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_filterRow, 0);
    // Only the scroll area has a stretch factor; the filter row and the fields keep their height
    // when the panel gets lower.
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_fields, 0);

    connect(m_view, &PortButtonView::portClicked, this, &ControlPanel::portClicked);
    connect(m_cancel, &QPushButton::clicked, this, &ControlPanel::onCancel);
    connect(m_modify, &QPushButton::clicked, this, &ControlPanel::onModify);
    connect(m_restore, &QPushButton::clicked, this, &ControlPanel::onRestore);
    connect(&m_model, &RoutingModel::selectionChanged, this, &ControlPanel::loadSelection);
    // Port and route reports refresh only the status. Calling loadSelection() here would overwrite
    // a name the user is still typing.
    connect(&m_model, &RoutingModel::portsChanged, this, &ControlPanel::refreshStatus);
    connect(&m_model, &RoutingModel::routeReported, this, &ControlPanel::refreshStatus);
    connect(&m_model, &RoutingModel::rebuilt, this, &ControlPanel::clearFields);
    connect(m_filterField, &QLineEdit::textChanged, &m_model, &RoutingModel::setPortFilter);
    // The hidden count depends on both the filter and the selection, so either change updates it.
    connect(&m_model, &RoutingModel::filterChanged, this, &ControlPanel::showHiddenSelection);
    connect(&m_model, &RoutingModel::selectionChanged, this, &ControlPanel::showHiddenSelection);
    retranslate();
}

// The panel does not react to a language change by itself; its owner calls this. The
// hidden-selection text contains a number and is composed again instead of just being looked up.
void ControlPanel::retranslate()
{
    m_nameLabel->setText(uiText("NAMESPACE_GUI_CTRL::String_Port_Name"));
    m_statusLabel->setText(uiText("NAMESPACE_GUI_CTRL::String_Port_Status"));
    m_switch->setText(uiText("NAMESPACE_GUI_CTRL::Button_Swtich"));
    m_cancel->setText(uiText("NAMESPACE_GUI_CTRL::Button_Cancel"));
    m_modify->setText(uiText("Button_Modify"));
    m_restore->setText(uiText("NAMESPACE_GUI_CTRL::Button_Restore"));
    m_filterField->setPlaceholderText(ownText("String_PortFilter"));
    showHiddenSelection();
    m_view->update();
}

// A frame of 1 pixel together with the layout's margins of 1 gives 4 x 4.
QSize ControlPanel::chrome() const
{
    const QMargins frame = contentsMargins();
    const QMargins margins = layout()->contentsMargins();
    return {frame.left() + frame.right() + margins.left() + margins.right(),
            frame.top() + frame.bottom() + margins.top() + margins.bottom()};
}

// Example with a view of 300 x 500, fields and filter row 130 high, 4 around them and a scroll bar
// of 17: 634 exceeds 400, so the result is 357 x 400. A view 200 high needs only 334 and gets 340
// x 334. The width grows further if the fields need more.
QSize ControlPanel::preferredSize() const
{
    const QSize content = m_view->sizeHint();
    const int fieldsHeight = m_fields->sizeHint().height() + m_filterRow->sizeHint().height();
    const QSize around = chrome();
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    const int needed = content.height() + fieldsHeight + around.height();
    const bool scrolls = needed > MaxHeight;
    const int width = content.width() + 40 + (scrolls ? scrollBar : 0);
    return {qMax(width, m_fields->sizeHint().width() + around.width()), qMin(MaxHeight, needed)};
}

void ControlPanel::fitInto(QSize room)
{
    // The view gets what the room leaves after the 40 pixels, a scroll bar and the frame.
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    // Must come before preferredSize(), which reads the view's new size hint. The scroll bar is
    // always subtracted, since only the finished layout shows whether one is needed: a room of 800
    // leaves 800 - 40 - 17 - 4 = 739.
    m_view->relayout(room.width() > 0 ? room.width() - 40 - scrollBar - chrome().width() : 0);
    const QSize preferred = preferredSize();
    int width = preferred.width();
    int height = preferred.height();
    // A room dimension of 0 or less sets no limit, and the preferred size stands.
    if (room.width() > 0)
        width = qMin(width, room.width());
    if (room.height() > 0)
        height = qMin(height, room.height());
    setFixedSize(width, height);
}

// With 3 lines per notch a line takes 40 units, so a delta of 120 scrolls 3 lines or 63 pixels.
// Small touchpad deltas add up: three of 15 make 45, one line, and 5 stay for the next event.
// Division rounds towards zero, so the remainder keeps its sign when scrolling down.
void ControlPanel::scrollByWheel(int delta)
{
    // A system setting of 0 lines would divide by zero, and one above 120 would make perLine 0;
    // both limits prevent this.
    const int lines = qMax(1, QApplication::wheelScrollLines());
    const int perLine = qMax(1, 120 / lines);
    m_wheelRemainder += delta;
    const int steps = m_wheelRemainder / perLine;
    m_wheelRemainder -= steps * perLine;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // A positive delta means scrolling up, hence the minus. setValue() keeps the result within the
    // bar's range.
    bar->setValue(bar->value() - steps * WheelLinePixels);
}

void ControlPanel::wheelEvent(QWheelEvent *event)
{
    scrollByWheel(event->angleDelta().y());
    // Accepting the event keeps it from also scrolling a parent of the panel.
    event->accept();
}

// A click that clickGuard() refuses is dropped, not delayed. The fields are not touched here; they
// follow the model's selectionChanged.
void ControlPanel::portClicked(int index)
{
    if (!clickGuard())
        return;
    m_model.click(index);
}

void ControlPanel::onSwitch()
{
    if (!clickGuard())
        return;
    // The result is not needed: with nothing to send the callback does not run, and no signal goes
    // out.
    m_model.switchSelection(
        [this](const QByteArray &payload) { emit switchPayloadReady(payload); });
}

// Clears the fields itself, so text typed without a selection disappears too. Cancel and Restore
// do not ask clickGuard().
void ControlPanel::onCancel()
{
    m_model.cancel();
    clearFields();
}

void ControlPanel::onModify()
{
    if (!clickGuard())
        return;
    const int selected = m_model.selectedPort();
    if (!m_model.isValidIndex(selected)) {
        clearFields();
        return;
    }
    m_model.setName(selected, m_nameField->text());
    // Reads the name back, so the field shows what the model stored, not what was typed.
    loadSelection();
    const QString done = uiText("NAMESPACE_GUI_CTRL::String_Modify_Success");
    emit messageRaised(Severity::Information, done, done);
}

// Drops unsaved typing by loading the stored name again; the model is not changed.
void ControlPanel::onRestore()
{
    if (m_model.isValidIndex(m_model.selectedPort()))
        loadSelection();
    else
        clearFields();
}

// Replaces whatever is in the name field, so it is meant for a changed selection or a finished
// edit, not for device reports.
void ControlPanel::loadSelection()
{
    const int selected = m_model.selectedPort();
    if (!m_model.isValidIndex(selected)) {
        clearFields();
        return;
    }
    m_nameField->setText(m_model.port(selected).name);
    refreshStatus();
}

void ControlPanel::refreshStatus()
{
    const int selected = m_model.selectedPort();
    const QString text =
        m_model.isValidIndex(selected) ? forDisplay(m_model.statusText(selected)) : QString();
    // Setting the text resets cursor, selection and scroll position, so reports that change
    // nothing leave the field alone.
    if (m_statusField->toPlainText() != text)
        m_statusField->setPlainText(text);
}

void ControlPanel::clearFields()
{
    m_nameField->clear();
    m_statusField->clear();
}

// A count of 0 empties the label rather than showing a zero.
void ControlPanel::showHiddenSelection()
{
    const int hidden = m_model.hiddenSelectionCount();
    m_hiddenLabel->setText(hidden ? ownText("String_PortFilter_Hidden").arg(hidden) : QString());
}

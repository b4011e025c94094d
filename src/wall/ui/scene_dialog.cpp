// The scene dialog of the video wall page.
#include "wall/ui/scene_dialog.h"

#include "base/text_tables.h"
#include "widgets/look.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// Shows a small fixed-size dialog in which the user picks a scene slot and, when saving, a name,
// then hands the choice to the caller's hooks. run() builds it and blocks in exec(); the
// constructor fills the list from slotEntries, and a picked slot fetches its name through
// nameForSlot. The action button leads to act(), which calls the save or load hook for the mode
// and closes. The event filter selects the name text whenever the field gains focus.
SceneDialog::SceneDialog(Mode mode, Hooks hooks, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_mode(mode), m_hooks(std::move(hooks))
{
    QFont font = UiLook::uiFont();
    font.setPointSize(10);
    setFont(font);
    m_idLabel = new QLabel(uiText("String_TVWALL_SCENE_ID"), this);
    m_nameLabel = new QLabel(uiText("String_TVWALL_SCENE_NAME"), this);
    m_action = new QPushButton(this);
    m_action->setDefault(true);
    m_cancel = new QPushButton(uiText("String_Cancel"), this);
    m_slots = new QComboBox(this);
    m_name = new QLineEdit(this);

    // Places in pixels from the line height of the UI font, as the dialog always had them.
    const QFontMetrics metrics(UiLook::uiFont());
    // With a line height of 16 and no leading, d is 22 and the dialog becomes 2 * 22 + 165 = 209
    // pixels high.
    const int d = metrics.height() + 2 * metrics.leading() + 6;
    m_idLabel->setGeometry(65, 30, 80, d);
    m_nameLabel->setGeometry(65, d + 45, 80, d);
    m_slots->setGeometry(155, 28, 140, d);
    m_name->setGeometry(155, d + 43, 140, d);
    m_action->setGeometry(65, 2 * d + 75, 80, 30);
    m_cancel->setGeometry(215, 2 * d + 75, 80, 30);
    setFixedSize(Width, 2 * d + 165);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Needs the fixed size set just above, because height() is used to centre the dialog on
        // the primary screen.
        move(area.center() - QPoint(Width / 2, height() / 2));
    }

    if (m_hooks.slotEntries)
        m_slots->addItems(m_hooks.slotEntries());
    // Filling an empty combo box selects its first entry. Clearing that makes the user choose a
    // slot, as act() stores or recalls nothing at index -1.
    m_slots->setCurrentIndex(-1);
    const bool saving = mode == Mode::Save;
    m_action->setText(uiText(saving ? "String_Save" : "String_Load"));
    setWindowTitle(uiText(saving ? "NAMESPACE_TVWALL::String_SaveScene"
                                 : "NAMESPACE_TVWALL::String_LoadScene"));
    m_name->setEnabled(saving);
    m_name->setFocus();

    // The name comes pre-filled: whatever the user types replaces it.
    m_name->installEventFilter(this);
    // activated comes from user choices only, so clearing the index above does not touch the name.
    // It also fires when the same slot is picked again, which restores that slot's name.
    connect(m_slots, &QComboBox::activated, this, [this](int slot) {
        m_name->setText(m_hooks.nameForSlot ? m_hooks.nameForSlot(slot) : QString());
        if (m_name->hasFocus())
            m_name->selectAll();
    });
    connect(m_action, &QPushButton::clicked, this, &SceneDialog::act);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(0); });
}

// Only watches: the event goes on to the base class, so the field still handles its focus
// normally.
bool SceneDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::FocusIn) {
        m_name->selectAll();
        // A click that gave the focus places the caret after this; select once it has.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, m_name, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

// Closes in each case, also when no slot is chosen or the hook is not set. A hook that is called
// runs before done(), while the dialog is still open.
void SceneDialog::act()
{
    const int slot = m_slots->currentIndex();
    if (slot >= 0) {
        if (m_mode == Mode::Save && m_hooks.save)
            m_hooks.save(slot, m_name->text());
        else if (m_mode == Mode::Load && m_hooks.load)
            m_hooks.load(slot);
    }
    done(0);
}

int SceneDialog::run(Mode mode, Hooks hooks, QWidget *parent)
{
    SceneDialog dialog(mode, std::move(hooks), parent);
    dialog.exec();
    return 0;
}

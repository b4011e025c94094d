// The engineer's debug window.
#include "debug/ui/debug_window.h"

#include "base/text_tables.h"
#include "widgets/look.h"

#include <QCloseEvent>

DebugWindow::DebugWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("DebugWindow"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(MinimumWidth, MinimumHeight);
    setFont(UiLook::uiFont());
    UiLook::usePageBackground(this);
    retranslate();
}

void DebugWindow::retranslate()
{
    setWindowTitle(uiText("String_Debug"));
}

void DebugWindow::glueTo(const QRect &ownerFrame)
{
    move(ownerFrame.right() + 1, ownerFrame.top());
}

void DebugWindow::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; it is created once per layout rebuild.
    event->ignore();
    hide();
    emit closedByUser();
}

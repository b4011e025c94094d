// The private messages through which worker threads and pages reach the main window; the
// numbers are those of the window messages they stand for (WM_USER + n).
#pragma once

#include <QEvent>
#include <QString>

inline constexpr int WmUser = 0x0400;

enum PrivateMessage : int {
    UM_LINK_STATE = WmUser + 1,     // link state of the active transport; param 1 connected
    UM_CLICK_GUARD = WmUser + 2,    // debounce probe: 0 while the guard is set, else 1
    UM_INFO_BOX = WmUser + 4,       // message box with text and caption, information icon
    UM_WARNING_BOX = WmUser + 5,    // the same with the warning icon
    UM_ERROR_BOX = WmUser + 6,      // the same with the error icon
    UM_REBUILD_LAYOUT = WmUser + 8, // destroy and recreate all pages for the matrix size
};

// A private message posted to the main window as an event of the same number.
class PrivateMessageEvent : public QEvent
{
public:
    PrivateMessageEvent(PrivateMessage message, QString text = {}, QString caption = {},
                        int param = 0)
        : QEvent(Type(message)), m_text(std::move(text)), m_caption(std::move(caption)),
          m_param(param)
    {
    }

    PrivateMessage message() const { return PrivateMessage(int(type())); }
    const QString &text() const { return m_text; }
    const QString &caption() const { return m_caption; }
    int param() const { return m_param; }

private:
    QString m_text;
    QString m_caption;
    int m_param;
};

// The program-wide debounce for page actions: at most one accepted click per 250 ms.
#pragma once

#include <QObject>
#include <QTimer>

class ClickGuard : public QObject
{
    Q_OBJECT
public:
    static constexpr int PeriodMs = 250;

    explicit ClickGuard(QObject *parent = nullptr);

    // False while the guard is set; otherwise sets it, starts the 250 ms timer and returns true.
    bool admit();
    // What the timer does when it expires; also used when a lost network link clears the guard.
    void release();
    bool isSet() const { return m_set; }
    const QTimer &timer() const { return m_timer; }

private:
    QTimer m_timer;
    bool m_set = false;
};

// The main window's guard. Pages ask it before acting on a click.
ClickGuard &clickGuardInstance();
inline bool clickGuard()
{
    return clickGuardInstance().admit();
}

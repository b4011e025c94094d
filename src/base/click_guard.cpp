// The program-wide debounce for page actions.
#include "base/click_guard.h"

// Admits one click, then refuses others until the single-shot timer or an early release clears the
// flag.
ClickGuard::ClickGuard(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(PeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &ClickGuard::release);
}

bool ClickGuard::admit()
{
    if (m_set)
        return false;
    m_set = true;
    m_timer.start();
    return true;
}

void ClickGuard::release()
{
    // After an early release, a timer left running could cut the next click's period short.
    m_timer.stop();
    m_set = false;
}

ClickGuard &clickGuardInstance()
{
    static ClickGuard guard;
    return guard;
}

// The one-line progress display on standard error.
#include "ctl/progress_line.h"

#include "base/platform.h"

#include <cstdio>

// Keeps one progress line that is redrawn in place. The start call begins one timer and
// invalidates the other, update draws only when both allow it, and clear erases the line if one
// was drawn.
ProgressLine::ProgressLine(bool enabled) : m_enabled(enabled) {}

ProgressLine::~ProgressLine()
{
    clear();
}

bool ProgressLine::wanted(bool quiet)
{
    return !quiet && Platform::standardErrorIsTerminal();
}

void ProgressLine::start(const QString &what)
{
    m_what = what;
    m_started.start();
    m_painted.invalidate();
}

void ProgressLine::update(qint64 done, qint64 total)
{
    if (!m_enabled || !m_started.isValid() || m_started.elapsed() < ShowAfterMs)
        return;
    // The timer is invalid after start, so the first paint past the initial delay does not wait
    // for the repaint interval.
    if (m_painted.isValid() && m_painted.elapsed() < RepaintEveryMs)
        return;
    m_painted.start();
    // Multiplying first keeps the integer division useful: 50 of 200 gives 25. A total of 0 gives
    // 0.
    const int percent =
        total > 0 ? int(qBound<qint64>(qint64(0), done * 100 / total, qint64(100))) : 0;
    std::fprintf(stderr, "\r\033[Kqelvo-ctl: %s: %lld of %lld requests (%d%%)", qPrintable(m_what),
                 static_cast<long long>(done), static_cast<long long>(total), percent);
    std::fflush(stderr);
    m_shown = true;
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_shown = false;
}

// The progress line qelvo-ctl keeps on standard error while a long read runs (a 255 x 255 matrix
// takes tens of seconds); silent with --quiet and when standard error is not a terminal.
#pragma once

#include <QElapsedTimer>
#include <QString>

class ProgressLine
{
public:
    // Reads shorter than this never show a line.
    static constexpr int ShowAfterMs = 300;
    static constexpr int RepaintEveryMs = 100;

    explicit ProgressLine(bool enabled);
    ~ProgressLine(); // clears the line

    // Starts timing a new read.
    void start(const QString &what);
    void update(qint64 done, qint64 total);
    // Removes the line, so that what follows starts at the beginning of a clean line.
    void clear();

    // --quiet off and standard error a terminal.
    static bool wanted(bool quiet);

private:
    bool m_enabled;
    bool m_shown = false;
    QString m_what;
    QElapsedTimer m_started;
    QElapsedTimer m_painted;
};

// For the start-up measurement (tools/measure_startup.sh): with QELVO_FIRST_PAINT_MARK set in the
// environment, the first paint of a window is written to standard error as
// "first paint <nanoseconds since the epoch>", once. Without it nothing is installed.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <ctime>

class FirstPaintMark final : public QObject
{
public:
    static void install(QWidget &window)
    {
        if (qEnvironmentVariableIsSet("QELVO_FIRST_PAINT_MARK"))
            window.installEventFilter(new FirstPaintMark(&window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(stderr, "first paint %lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stderr);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    explicit FirstPaintMark(QObject *parent) : QObject(parent) {}
};

// The simulated device's front panel, driven from standard input so that tests and people can
// change routes behind the tool's back, as someone at the rack would.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace Devsim {

class SimulatedDevice;

class FrontPanelConsole : public QObject
{
    Q_OBJECT
public:
    FrontPanelConsole(SimulatedDevice *device, QObject *parent = nullptr);

    // Starts reading standard input; false with a message when it cannot be watched.
    bool start(QString *errorText);
    // One command line, e.g. "route 3 5" (input 3 to output 5, counted from 1). Returns what is
    // printed for it: empty when it was carried out, else the complaint.
    QString execute(const QByteArray &line);

private:
    void readInput();

    SimulatedDevice *m_device;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending;
};

} // namespace Devsim

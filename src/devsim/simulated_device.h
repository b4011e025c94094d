// The one simulated device behind every link: the matrix, the extender pair on the same line and
// the faults and log they share. Each attached link gets a session that parses its requests and
// sends the answers back on the same link.
#pragma once

#include "devsim/extender_pair_sim.h"
#include "devsim/fault_injector.h"
#include "devsim/matrix_model.h"
#include "devsim/request_parser.h"
#include "devsim/serial_line_pace.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace Devsim {

class SimLink;
class JsonTrafficLog;

class SimulatedDevice : public QObject
{
    Q_OBJECT
public:
    // The connect probe line after which the matrix reports its information and routes.
    static constexpr char ConnectProbe[] = "GET TX SYSTEM-INFO";

    SimulatedDevice(const MatrixConfig &config, NetworkModuleModel *module,
                    const FaultSettings &faults, JsonTrafficLog *log, QObject *parent = nullptr);

    // Serves the link until it is destroyed.
    void attach(SimLink *link);
    // A switch on the front panel (0-based ports): every attached link hears its route report.
    // False for a port the matrix does not have.
    bool frontPanelSwitch(int input, int output);

    MatrixModel &matrix() { return m_matrix; }
    ExtenderPairSim &extender() { return m_extender; }
    FaultInjector &faults() { return m_faults; }
    JsonTrafficLog *log() const { return m_log; }
    // Every link attached from now on carries its bytes at this serial rate (0: at once).
    void setPaceBaud(int baud) { m_paceBaud = baud; }
    int paceBaud() const { return m_paceBaud; }

signals:
    // Reports the device sends on its own, to every link.
    void unsolicited(const AnswerFrames &frames);

private:
    MatrixModel m_matrix;
    ExtenderPairSim m_extender;
    FaultInjector m_faults;
    JsonTrafficLog *m_log;
    int m_paceBaud = 0;
};

// One link's conversation with the device.
class DeviceSession : public QObject
{
    Q_OBJECT
public:
    DeviceSession(SimulatedDevice *device, SimLink *link);

private:
    struct Outgoing
    {
        qint64 dueUs; // on the session's clock
        QByteArray bytes;
        bool isFrame;
        bool closeAfter;         // the link closes once this answer is out
        bool asIs = false;       // the rest of a frame cut by a pause: already damaged and logged
        bool cutByClose = false; // only its first half goes out before the link closes
        bool late = false;       // held back by the answer delay
    };

    void receive(const QByteArray &bytes);
    void handle(const RequestParser::Item &item);
    // readyUs: when the device has the answers ready (the request has crossed the line).
    void queueAnswers(const AnswerFrames &frames, const QByteArray &lines, bool closeAfter,
                      qint64 readyUs);
    void sendDue();
    void send(const Outgoing &out);
    void restart();
    qint64 nowUs() const { return m_clock.nsecsElapsed() / 1000; }

    SimulatedDevice *m_device;
    SimLink *m_link;
    RequestParser m_parser;
    QList<Outgoing> m_outbox;
    QTimer m_sendTimer;
    QElapsedTimer m_clock;
    SerialLinePace m_pace;
};

} // namespace Devsim

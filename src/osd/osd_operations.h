// The OSD operations every front end shares: an action of the OSD page's model (switch the
// display, send the text, save or recall a mode, write glyphs, apply an OSD file, ...) run to its
// end, optionally followed by the page's "Read" of everything, ending once the device has answered
// every request the action caused, with the device's refusal or a timeout otherwise.
#pragma once

#include "device/device_operation.h"
#include "link/request_sender.h"

#include <QElapsedTimer>
#include <QMap>
#include <QTimer>
#include <functional>
#include <memory>

class OsdModel;

// The link as the OSD model's sender, counting what the model queues and what the device answered,
// matched by code, side and port byte, so that an operation knows which answers are still due.
// Build the model on it; it counts for as long as it lives.
class OsdRequestCounter final : public RequestSender
{
public:
    OsdRequestCounter(DeviceSession &session, RequestSender &link);
    ~OsdRequestCounter() override;
    OsdRequestCounter(const OsdRequestCounter &) = delete;
    OsdRequestCounter &operator=(const OsdRequestCounter &) = delete;

    bool sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation, int timeoutMs,
                        int readKind) override;

    // Every OSD request queued so far has had its answer.
    bool allAnswered() const;

    static bool isOsdCode(uint8_t code);

private:
    void frameDispatched(const QByteArray &frame);

    RequestSender &m_link;
    QMap<int, int> m_sent;
    QMap<int, int> m_answered;
    QMetaObject::Connection m_connection;
};

class OsdOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    // Queues the action's requests through the model; false when it could not.
    using Action = std::function<bool()>;

    // The reports a request causes arrive together; once the link has been quiet this long
    // after the last answer, nothing more comes (the text lines behind a header answer).
    static constexpr int SettleMs = 250;
    // The link does not wait for the echo of a clock update, so it can go quiet before the echo
    // is in; such an answer gets this long after the link went quiet.
    static constexpr int AnswerGraceMs = 2000;

    // action may be empty: the operation then waits for what was queued before. With readBack
    // the page's "Read" follows once the action's answers are in.
    OsdOperation(DeviceSession &session, OsdModel &model, OsdRequestCounter &counter, Action action,
                 bool readBack = false, QObject *parent = nullptr);

    // The page's message for a refused OSD request, with what the device said; empty for the
    // refusal of any other request.
    static QString refusalText(const DeviceRefusal &refusal);

protected:
    void begin() override;
    void frameDispatched(const QByteArray &frame) override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

private:
    void check();

    OsdModel &m_model;
    OsdRequestCounter &m_counter;
    Action m_action;
    bool m_readBack;
    bool m_readSent = false;
    QTimer m_poll;
    QElapsedTimer m_clock;
    qint64 m_lastFrameMs = 0;
};

// The page's "Update" of the device clock run to its end: the page's one-second timer sends the
// three clock updates (later while the device is busy), then the operation waits for their
// answers. Refused when the device stays busy too long to take them.
class OsdClockSyncOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    static constexpr int TickMs = 1000;
    static constexpr int MaxTicks = 30;

    OsdClockSyncOperation(DeviceSession &session, OsdModel &model, OsdRequestCounter &counter,
                          QObject *parent = nullptr);

protected:
    void begin() override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

private:
    void tick();

    OsdModel &m_model;
    OsdRequestCounter &m_counter;
    QTimer m_ticks;
    int m_ticked = 0;
    std::unique_ptr<OsdOperation> m_answers;
};

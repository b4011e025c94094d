// The program's single traffic log: every message the links write and every frame they
// receive, and the OSD page's colour reports, as the debug window's "Receive(HEX)" shows them.
#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

// Lives on the UI thread. Appending is cheap however heavy the traffic: the text grows in place
// and views are told at most once per pass of the event loop, so a view copies whole bursts.
class TrafficLogModel final : public QObject
{
    Q_OBJECT
public:
    // The most characters the log holds, as the receive edit's text limit.
    static constexpr qsizetype DefaultLimit = 1 << 20;

    explicit TrafficLogModel(qsizetype limit = DefaultLimit, QObject *parent = nullptr);

    // Adds text at the end. When it would not fit, the log is emptied first; a text longer than
    // the whole limit keeps only its end.
    void append(QStringView text);
    void clear();

    const QString &text() const { return m_text; }
    qsizetype limit() const { return m_limit; }
    // Counts the times the log was emptied, so a view knows whether its copy is still a prefix
    // of the text.
    quint64 emptiedCount() const { return m_emptied; }

signals:
    // The text changed since the last notice; posted, so a burst of appends gives one notice.
    void changed();

private:
    void scheduleNotice();

    QString m_text;
    qsizetype m_limit;
    quint64 m_emptied = 0;
    bool m_noticePending = false;
};

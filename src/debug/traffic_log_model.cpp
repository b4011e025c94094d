// The traffic log's text with its limit and its coalesced change notice.
#include "debug/traffic_log_model.h"

#include <QMetaObject>

TrafficLogModel::TrafficLogModel(qsizetype limit, QObject *parent)
    : QObject(parent), m_limit(qMax<qsizetype>(limit, 1))
{
}

void TrafficLogModel::append(QStringView text)
{
    if (text.isEmpty())
        return;
    if (text.size() > m_limit)
        text = text.right(m_limit);
    if (m_text.size() + text.size() > m_limit) {
        m_text.clear();
        ++m_emptied;
    }
    if (m_text.capacity() < m_limit / 4)
        m_text.reserve(m_limit / 4);
    m_text.append(text);
    scheduleNotice();
}

void TrafficLogModel::clear()
{
    if (m_text.isEmpty())
        return;
    // Drop the memory too: the log may have held a megabyte.
    m_text = QString();
    ++m_emptied;
    scheduleNotice();
}

void TrafficLogModel::scheduleNotice()
{
    if (m_noticePending)
        return;
    m_noticePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_noticePending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

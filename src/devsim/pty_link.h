// The simulated device on a pseudo-terminal: the tool opens the slave side (through a symbolic
// link at a path of our choosing) as if it were a serial port.
#pragma once

#include "devsim/sim_link.h"

#include <QByteArray>
#include <QString>

class QSocketNotifier;

namespace Devsim {

class PtyLink : public SimLink
{
    Q_OBJECT
public:
    explicit PtyLink(const QString &linkPath, QObject *parent = nullptr);
    ~PtyLink() override;

    bool open(QString *errorText);
    QString description() const;
    QString slaveName() const { return m_slaveName; }

    void send(const QByteArray &bytes) override;
    // Closes the master, so the tool sees its port fail, and offers a fresh pseudo-terminal at
    // the same path shortly after.
    void closeLink() override;

private:
    void closeWhenDrained(int pollsLeft);
    void closeFds();
    void readMaster();
    void flushPending();
    bool replaceSymlink(QString *errorText);
    void removeSymlink();

    QString m_linkPath;
    QString m_slaveName;
    int m_master = -1;
    // Held open for the whole run, so the master never reads EOF or EIO between clients.
    int m_slave = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_pending;
};

} // namespace Devsim

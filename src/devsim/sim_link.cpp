// Base of the simulated device's links.
#include "devsim/sim_link.h"

namespace Devsim {

SimLink::SimLink(const QString &transport, QObject *parent)
    : QObject(parent), m_transport(transport)
{
}

} // namespace Devsim

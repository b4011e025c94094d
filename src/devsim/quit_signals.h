// Ends the event loop in order on SIGTERM and SIGINT, so links and files are cleaned up.
#pragma once

#include <QString>

namespace Devsim {

// Call once after the application object exists; false with a message when it cannot be set up.
bool quitOnTerminationSignals(QString *errorText);

} // namespace Devsim

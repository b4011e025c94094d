// SIGTERM and SIGINT (on Windows the console's Ctrl+C and close events) turned into an ordinary
// call on the thread of the application object, so a program ends in order (links closed, files
// saved) as when the user closes it. Implemented with the other system calls in platform.cpp.
#pragma once

#include <QString>
#include <functional>

// Call once after the application object exists; onSignal runs in its event loop for every
// signal. False with a message when the handling cannot be set up.
bool handleTerminationSignals(std::function<void()> onSignal, QString *errorText);

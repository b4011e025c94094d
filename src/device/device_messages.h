// Where the device floor's messages for the user go: the session collects them and tells them on
// as a signal that the front end shows (a box on the desktop, a line on the command line).
#pragma once

#include "base/user_notifier.h"

#include <QString>

class DeviceMessages
{
public:
    virtual ~DeviceMessages() = default;
    virtual void show(Severity severity, const QString &caption, const QString &text) = 0;
};

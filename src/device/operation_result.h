// How a device operation ended, as every front end reports it: done with what the device reported,
// refused with the device's message, timed out, not connected, or refused before anything was sent
// because the request itself cannot be carried out.
#pragma once

#include <QString>

struct OperationResult
{
    enum class Outcome {
        Done,         // the device reported what was asked
        Refused,      // the device, or a rule of the operation, refused; message says why
        TimedOut,     // no report came in time
        NotConnected, // the link could not take the request
        Invalid,      // the request names what this device does not have; nothing was sent
    };

    Outcome outcome = Outcome::Done;
    QString message; // for the user; may be empty when done

    bool succeeded() const { return outcome == Outcome::Done; }

    static OperationResult done(const QString &message = {}) { return {Outcome::Done, message}; }
    static OperationResult refused(const QString &message) { return {Outcome::Refused, message}; }
    static OperationResult timedOut(const QString &message) { return {Outcome::TimedOut, message}; }
    static OperationResult notConnected(const QString &message)
    {
        return {Outcome::NotConnected, message};
    }
    static OperationResult invalid(const QString &message) { return {Outcome::Invalid, message}; }
};

// What the switching loop tests share: the loop settings of a case, the two active outputs most
// cases run with, and the frames a loop sends.
#pragma once

#include "advswitch/loop_settings.h"
#include "link/control_frame.h"

#include <QByteArray>
#include <initializer_list>

inline LoopSettings loopSettings(bool combined, bool waitOthers, bool oneLoop,
                                 int periodMs = LoopSettings::DefaultPeriodMs)
{
    LoopSettings loop;
    loop.combined = combined;
    loop.waitOthers = waitOthers;
    loop.oneLoop = oneLoop;
    loop.periodMs = periodMs;
    return loop;
}

// Outputs 1 and 2 (one-based, as the lists show them) with inputs (3, 4) and (5, 6, 7).
inline ActiveOutputs twoOutputs()
{
    return {{0, {2, 3}}, {1, {4, 5, 6}}};
}

// A single route of the small matrix form: the input and the mask of its outputs.
inline QByteArray singleRoute(int input, int outputMask)
{
    QByteArray payload;
    payload.append(char(input));
    payload.append(char(outputMask));
    return ControlFrame::make(0x01, payload);
}

// A multi-route frame of (input, output) byte pairs.
inline QByteArray routePairs(std::initializer_list<int> bytes)
{
    QByteArray payload(1, '\x01');
    for (int value : bytes)
        payload.append(char(value));
    return ControlFrame::make(0x94, payload);
}

// One route as front ends ask for it and the device reports it: an output and the input that
// feeds it, both counted from 0.
#pragma once

#include <QList>

struct RoutePair
{
    int output = 0;
    int input = 0;

    bool operator==(const RoutePair &) const = default;
};

using RoutePairs = QList<RoutePair>;

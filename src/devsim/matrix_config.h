// What the simulated matrix is: its size and the capabilities it reports when a tool connects.
#pragma once

#include <QList>
#include <algorithm>

namespace Devsim {

struct MatrixConfig
{
    int outputs = 16;
    int inputs = 16;
    bool enhanced = false;
    int chassis = 0; // 0: not reported; the chassis is then the larger of outputs and inputs
    int modes = -1;  // -1: not reported
    bool altUhd = false;
    int sceneCount = 0; // scenes the device keeps itself; 0 = none
    bool entryHasInput = false;
    // A wall the device starts with: one stitched group of this many rows and columns over the
    // first outputs (0 x 0: no layout stored).
    int layoutRows = 0;
    int layoutColumns = 0;
    // Board type codes of the ports, repeated over all ports of the kind.
    QList<int> inputTypes{3};
    QList<int> outputTypes{7};

    int chassisSize() const { return chassis > 0 ? chassis : std::max(outputs, inputs); }
    // Route reports and single switches carry the output as an index above this size and as a
    // bit mask below it, as the tool derives it from the device information.
    bool largeMatrix() const { return chassisSize() > 8; }
};

} // namespace Devsim

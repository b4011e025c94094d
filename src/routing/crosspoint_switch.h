// Who carries out a crosspoint click of the routing page. Without one the page sends the plain
// single switch; the desktop program hands the video wall's model in, which first asks what to do
// with an output that a stitched group uses.
#pragma once

class CrosspointSwitch
{
public:
    virtual ~CrosspointSwitch() = default;
    virtual void switchCrosspoint(int output, int input) = 0;
};

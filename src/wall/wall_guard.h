// What pages that must not change a port of a running wall ask the video wall.
#pragma once

class WallGuard
{
public:
    virtual ~WallGuard() = default;
    // Some stitched screen uses that input / output.
    virtual bool isInputInWall(int input) const = 0;
    virtual bool isOutputInWall(int output) const = 0;
};

// What the pages that change a port's settings need from the video wall: whether a stitched
// screen uses a port, and the output type and format changes the wall must follow.
#pragma once

// Every method has a neutral default, so until the wall model implements it nothing is refused.
class WallPorts
{
public:
    virtual ~WallPorts() = default;
    // Some stitched screen uses that input / output.
    virtual bool isInputInWall(int /*input*/) const { return false; }
    virtual bool isOutputInWall(int /*output*/) const { return false; }
    // The signal settings report an output's new type or format; true when a stitched screen
    // is fed by that output.
    virtual bool noteOutputType(int /*output*/, int /*type*/) { return false; }
    virtual bool noteOutputFormat(int /*output*/, int /*format*/) { return false; }
};

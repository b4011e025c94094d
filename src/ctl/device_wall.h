// The video wall the device runs, in a wall model of its own on a verb's connection: for the verbs
// whose rules consult it (a switch refuses a stitched output, a board change a port a stitched
// screen uses, a recall leaves such outputs out) and for the wall verbs themselves.
#pragma once

#include "wall/wall_model.h"

class CtlDevice;

class DeviceWall
{
public:
    // Makes the model the dispatch's owner of layouts and routes until it goes.
    explicit DeviceWall(CtlDevice &device);
    ~DeviceWall();
    DeviceWall(const DeviceWall &) = delete;
    DeviceWall &operator=(const DeviceWall &) = delete;

    // Reads the layout the device holds into the model, as the wall page's "Read". A device that
    // holds none has no wall: true, with holdsLayout false. False with the message when the
    // device refused or did not answer.
    bool read(QString *error, bool *holdsLayout = nullptr);

    WallModel wall;

private:
    CtlDevice &m_device;
};

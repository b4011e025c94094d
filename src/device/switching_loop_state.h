// Whether the switching loop is sending: the OSD clock holds back meanwhile, and the window keeps
// its page. The loop itself answers; others only ask.
#pragma once

class SwitchingLoopState
{
public:
    virtual ~SwitchingLoopState() = default;
    // True while the loop runs; may be asked from any thread.
    virtual bool isRunning() const = 0;
};

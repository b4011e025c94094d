// The once-a-second step of the OSD page: the shared busy countdown and the three clock updates
// that set the device clock after connecting or after a text was sent. Pure: the page's timer
// passes in what it knows and sends what comes out.
#pragma once

struct OsdClockStep
{
    bool sendClock = false;
    bool lastUpdate = false; // the update that tells the device it is the last one
};

class OsdClock
{
public:
    static constexpr int Updates = 3;

    int sendsLeft() const { return m_sendsLeft; }
    // "Update", a text sent with self-clocking: the next three quiet seconds set the clock.
    void restart() { m_sendsLeft = Updates; }

    // One second. busy is the shared countdown, decremented here; the clock is only sent while
    // a device has answered, nothing keeps it busy and no switching loop is running.
    OsdClockStep tick(bool deviceAnswered, bool loopRunning, int &busy);

private:
    int m_sendsLeft = Updates;
};

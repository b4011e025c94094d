// What the tool knows about the connected device: matrix size, capability flags and the
// connection milestones the answer dispatch and the connect flow keep track of.
#pragma once

#include <atomic>

// One instance per device session, which owns it. The fields the device reports are written only
// by the response dispatch and the connect flow (from answers), and cleared only by the session's
// connect steps; pages, models and verbs read them. deviceBusy is the exception: the OSD model
// counts its own long operations there. All on the session's (UI) thread; only deviceAnswered is
// read from link threads, so only it is atomic.
class DeviceState
{
public:
    static constexpr int DefaultOutputs = 16;
    static constexpr int DefaultInputs = 16;
    static constexpr int DefaultModeCount = 8;

    int g_iMatrix_M = DefaultOutputs; // outputs
    int g_iMatrix_N = DefaultInputs;  // inputs
    int chassisSize = 0;
    bool largeMatrix = false;
    bool enhancedDevice = false;
    bool altUhdFormats = false;
    int modeCount = DefaultModeCount;
    int deviceSceneCount = 0;
    bool entryHasInputByte = false;
    bool allInformationPending = false;
    bool osdReadPending = false;
    // Seconds the device is still busy with a long OSD or scene operation; counted down once a
    // second by the OSD page, which holds its clock updates back meanwhile.
    int deviceBusy = 0;

    bool deviceAnswered() const { return m_deviceAnswered.load(std::memory_order_acquire); }
    void setDeviceAnswered(bool answered)
    {
        m_deviceAnswered.store(answered, std::memory_order_release);
    }

    // The size the program starts with (config.ini): also derives the large-matrix flag, as the
    // start-up does before any device has answered.
    void setMatrixSize(int outputs, int inputs);

private:
    std::atomic<bool> m_deviceAnswered{false}; // DeviceAnswered
};

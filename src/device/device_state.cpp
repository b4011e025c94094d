// The device state's one derived setter.
#include "device/device_state.h"

void DeviceState::setMatrixSize(int outputs, int inputs)
{
    g_iMatrix_M = outputs;
    g_iMatrix_N = inputs;
    largeMatrix = outputs > 8 || inputs > 8;
}

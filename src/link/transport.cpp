// Home of the driver interface's meta-object: the signals of Transport are generated from its
// header through this file.
#include "link/transport.h"

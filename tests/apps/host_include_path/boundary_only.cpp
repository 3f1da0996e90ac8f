// What a host may include of the module: the contract.
#include "zarvane/driver_states.h"

int ProbeState() { return static_cast<int>(zv::DriverState::Finished); }

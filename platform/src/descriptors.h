// Descriptor housekeeping shared by the file calls.
#pragma once

namespace plat {

// Callers take a handle of 0 or less for "not open", yet open() hands out 0
// when standard input is closed. Such a descriptor moves above the standard
// three; -1 when it cannot.
int AvoidHandleZero(int fd);

}  // namespace plat

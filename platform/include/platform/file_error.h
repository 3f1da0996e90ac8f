// Why the last file call of this thread failed, in words a person can act
// on ("it is a symbolic link", "no space left"). Read it at once after the
// failing call: later calls may change it.
#pragma once

#include <string>

namespace plat {

std::string LastFileError();

}  // namespace plat

// Settings for one run only (the per-run choices of the command line),
// laid over the profile's without touching its INI.
//
// The module reads its INI at every transfer start and writes every key
// straight back, and it finds the file by its own instance's name (the
// module's path with "INI" for its last three letters). An overlay on the
// profile's INI would therefore be written into it. Instead the instance
// is named after a private copy of that INI with the choices written in:
// the module reads and rewrites the copy, and the profile's file stays
// byte for byte as it was. The copy goes when the module is unloaded.
#pragma once

#include <string>
#include <vector>

#include "platform/profile.h"

namespace zarvane {

// Makes the copy of `profileIni` (empty when there is none) with `choices`
// written in; the name to give the module instance so that it reads the
// copy, or empty with `error` saying why.
std::string MakeRunSettings(const std::string& profileIni, const std::vector<plat::ProfileEntry>& choices,
                            std::string& error);
// Removes the copy behind an instance name MakeRunSettings gave.
void RemoveRunSettings(const std::string& instanceName);

}  // namespace zarvane

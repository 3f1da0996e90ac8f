// Settings for one run only (the per-run choices of the command line),
// laid over the profile's without touching its INI.
//
// The module reads its INI at every transfer start and writes every key
// straight back, and it finds the file by its own instance's name (the
// module's path with "INI" for its last three letters). An overlay on the
// profile's INI would therefore be written into it. Instead the instance
// is named after a private copy of that INI with the choices written in:
// the module reads and rewrites the copy, and the profile's file stays
// byte for byte as it was.
//
// The copy lives in a directory of its own in the profile ("run-XXXXXX"),
// which the run holds locked as long as it lives. It goes when the module
// is unloaded; one whose run was killed (the lock went with the process)
// is removed by the next run that makes its own, so no copy outlives its
// run by more than that, and none is ever left in a shared directory.
#pragma once

#include <string>
#include <vector>

#include "platform/profile.h"

namespace zarvane {

struct RunSettings {
    std::string instanceName;   // the name to give the module instance; empty when there is no copy
    int lock = -1;              // the copy's directory, locked: held while the run lives
};

// Makes the copy of `profileIni` (missing when there is none) with
// `choices` written in, in the directory of `profileIni`, after removing
// the copies of runs that are gone. An empty instance name with `error`
// saying why when it cannot.
RunSettings MakeRunSettings(const std::string& profileIni, const std::vector<plat::ProfileEntry>& choices,
                            std::string& error);
// Removes the copy and lets go of its lock; nothing when there is none.
void RemoveRunSettings(RunSettings& settings);

}  // namespace zarvane

// One running instance per user: a lock file named after the instance name in
// the user's runtime folder, held (flock) for the life of the process.
#pragma once
#include <string>

// Returns true when this process now holds the lock, false when another
// process holds it already. The lock is released when the process ends.
// A folder for the lock file can be given (tests); by default it is
// $XDG_RUNTIME_DIR, else /tmp.
bool AcquireInstanceLock(const std::string& name, const std::string& folder = std::string());

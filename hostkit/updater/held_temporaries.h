// The updater's temporary files and folders. Each is named by a prefix and
// the six letters or digits that mkstemp and mkdtemp put in place of
// "XXXXXX", and is locked (flock) by the process that uses it for as long as
// it does. One that no process holds was left by a run that was killed or
// crashed while using it, and the next start removes it.
#pragma once

#include <sys/types.h>

#include <string>

namespace hostkit::updater {

// Locks the temporary just made at `path` and open as `fd`. False when it
// cannot be used: another process holds it, or the path no longer leads to it
// (a starting instance took it for a stale one in the moment before it was
// locked and removed it); the caller then makes another. On a file system
// without locks it is used unlocked, and is then never taken for a stale one.
bool hold_new_temporary(int fd, const std::string& path);

// Removes from `folder` the temporaries named `prefix` and six letters or
// digits that no process holds. Only this user's entries of the given type
// are looked at: S_IFREG for files, S_IFDIR for folders (removed with all
// they hold); links are never followed.
void remove_stale_temporaries(const std::string& folder, const std::string& prefix, mode_t type);

}  // namespace hostkit::updater

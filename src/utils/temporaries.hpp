// Every temporary file this process has made and not yet renamed or removed, so that a stop
// request can remove them before the process ends. Whatever makes a temporary file tells this
// registry before and after, and again once the file is renamed or removed. Safe to call from
// any thread.
#pragma once

#include <string>

namespace fennowick::utils::temporaries {

/// Before the temporary `p` is made. Once `remove_own_temporaries` has begun this never
/// returns: the process is about to end.
void making(const std::string& p);

/// After the attempt to make `p`: when it failed (`ours` false), a file of that name is not
/// ours.
void made(const std::string& p, bool ours);

/// `p` was renamed or removed.
void gone(const std::string& p);

/// Removes the temporary file `p` of ours. Never fails.
void remove_own(const std::string& p);

/// Removes every temporary file this process has made and not yet renamed or removed, waiting
/// for those being made; from then on every write that would make one waits for ever. For a
/// process about to end on a stop request. Never fails.
void remove_own_temporaries();

}  // namespace fennowick::utils::temporaries

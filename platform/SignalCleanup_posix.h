// Files removed when the process is ended by a signal: the temporary files and the locks of the
// files being rewritten, each named relative to an open folder, so that a folder renamed or
// replaced meanwhile changes nothing.
#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>

namespace vorn::platform {

// A slot for a file to remove on a signal, or -1 when none is free or the name is too long (then
// nothing could remove it, and the caller must not make it). Make and register the file with
// the signals held (TSignalsHeld), so that no signal falls between the two.
int RegisterCleanup(int folder, const std::string& name);
// A lock, removed only while it is still the one made: the same file (device and inode) with the
// same content. With helper set, it is removed by running dotlockfile -u in the folder (which
// this process may not write).
int RegisterLockCleanup(int folder, const std::string& name, dev_t device, ino_t inode,
                        const std::string& content, bool helper);
// A new file ".~vorn-XXXXXX" (six random characters) in folder, open for reading and writing,
// of mode 0600, registered for removal on a signal: its descriptor, with name and slot set; -1
// with errno set when it cannot be made.
int CreateTemporary(int folder, std::string& name, int& slot);
// The file is gone or kept by its owner: no longer removed on a signal.
void ReleaseCleanup(int& slot);

// Whether the lock under name in folder is still the one made: the same file with the same
// content. Async-signal-safe.
bool IsSameLock(int folder, const char* name, dev_t device, ino_t inode, const char* content,
                std::size_t size);

// The setgid helper of the mail system that takes dotlocks in a folder only group mail may write,
// or null when it is not installed.
const char* DotlockHelper();
// Runs the helper with arguments (null-terminated, after the program's name) in folder and
// returns its exit status, or -1 when it could not run. Async-signal-safe.
int RunDotlockHelper(int folder, const char* const* arguments);

// Holds back, for its lifetime, every signal whose default action ends the process and that comes
// from outside it (INT, TERM, HUP, PIPE, QUIT, XFSZ, USR1, USR2, ALRM, VTALRM, PROF and the rest):
// while a name is made and registered, and while an mbox is overwritten. Such a signal is taken
// when the scope ends.
class TSignalsHeld {
public:
    TSignalsHeld();
    ~TSignalsHeld();
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t FOld;
};

} // namespace vorn::platform

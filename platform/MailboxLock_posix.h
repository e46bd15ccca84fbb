// The locks an mbox is rewritten under, taken as mail readers and delivery agents take them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vorn::platform {

// Holds, for its lifetime, the three locks of an mbox: its dotlock NAME.lock (made as
// liblockfile makes it: a file of a unique name holding this process's id and the host's name,
// linked to the lock's name), an fcntl lock and, on a local file system, an flock lock on the open
// file (on NFS flock is fcntl again and would wait on itself). Each is taken without waiting; when
// one is held by another program every lock taken goes again and the whole is tried again after
// a pause, until a time limit: no fixed order of waiting, so no deadlock with another program's
// order. A stale dotlock (its process gone on this host, or unchanged for more than 5 minutes) is
// taken over as mail readers do, and told in the notices. Where the folder is not writable for
// this user, the dotlock is taken through the mail system's set-group-ID helper, dotlockfile,
// which locks a user's own mailbox in the mail spool. The dotlock is touched at least every 60
// seconds while held, and removed at the end only while it is still this lock.
class TMailboxLock {
public:
    // folder: the mbox's folder, open; name: the mbox's name in it; fd: the mbox, open for reading
    // and writing; path: how messages call it. Raises std::runtime_error when the locks cannot be
    // had in time or the dotlock cannot be made at all.
    TMailboxLock(int folder, const std::string& name, int fd, const std::string& path,
                 std::vector<std::string>& notices);
    ~TMailboxLock();
    TMailboxLock(const TMailboxLock&) = delete;
    TMailboxLock& operator=(const TMailboxLock&) = delete;

    // Raises std::runtime_error when the dotlock is no longer this one (another program took it
    // over); else touches it, so that it stays fresh for the work that follows.
    void Confirm();

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

} // namespace vorn::platform

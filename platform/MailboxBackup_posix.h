// An mbox overwritten where it lies: a synced backup and a record of the rewrite first, so that a
// run that dies in the middle is undone by the next one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vorn::platform {

// The folder for the backups of an mbox, open (Fd, owned by the caller; -1 when there is none)
// and named for messages: the mbox's own folder when this user may write it, else
// $XDG_STATE_HOME/vorn (by default ~/.local/state/vorn), made when create is set. Raises
// std::runtime_error when it cannot be made.
struct TBackupFolder {
    int Fd = -1;
    std::string Path;
};
TBackupFolder OpenBackupFolder(int folder, const std::string& folderPath, bool create);

// Overwrites the mbox open as fd (its state at open in original) with the newLength bytes of the
// open file replacement: the original is copied to a backup named by the mbox's device and
// inode, synced, with a record beside it (the lengths and hashes of both contents); then, with
// every signal that ends the process held back, the space is reserved (a full disk or a file
// size limit stops it here, before any byte of the mbox changed), the new content written over
// the same file, the file cut to its new length and synced, and only then the backup removed.
// Raises std::runtime_error on a failure; the message says whether the mbox is as it was (it is
// unless the disk failed in the middle, and then the backup stays for the next run).
void OverwriteMailbox(int fd, const struct stat& original, int replacement, std::uint64_t newLength,
                      const TBackupFolder& backups, const std::string& path);

// Undoes a rewrite of the mbox open as fd that did not finish: when its backup and record are in
// one of the backup folders and every page of the file holds its old or its new content, the
// backup is written back, with whatever another program appended after the rewrite, and both
// go. Call under the mbox's locks. Returns whether there was one to
// undo (told in notices); raises std::runtime_error, leaving everything as it is, when the file
// matches neither its backup nor the rewrite recorded.
bool RecoverMailbox(int fd, int folder, const std::string& folderPath, const std::string& path,
                    std::vector<std::string>& notices);

// Whether a record of an unfinished rewrite of the file with this state is in a backup folder of
// folder.
bool HasMailboxRecord(int folder, const std::string& folderPath, const struct stat& file);

} // namespace vorn::platform

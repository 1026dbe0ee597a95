#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "storage/file_system.h"
#include "storage/open_file.h"

namespace verantis {

// Replaces a file all at once: the content goes to a temporary file beside the
// file finally written, which is synced and then moved over it, and the folder
// is synced after the move. Readers see either the old file or the complete
// new one; after a failure before the move the old file is untouched, and
// after any failure the temporary file is gone (unless removing it is what
// failed). This header is where the save's promises are written; the manual
// and the other documents point here.
//
// The save is refused where a plain truncating write would have been refused
// (a write-protected file, a folder, a file marked read-only on Windows even
// where the system lets it open), and where the target is not a regular
// file (a device or a pipe would become a plain file). A symbolic link is
// written through: the file it names is replaced and the link stays. Each
// link of a chain is read in turn, a relative one against the folder of the
// link, so that no full path of the working folder is needed (it may be
// longer than the system can give); after 40 links the save is refused. A
// dangling link is refused: a truncating write would create the file it
// names, and a save never creates a file anywhere but at the named path.
// Only hard links differ from an in-place write: they are broken by the move.
//
// Across a crash, a signal and a second session:
// - Each save holds its folder's lock (FileSystem::lockFolder) from before
//   the temporary file is made until it is moved or removed, waiting for it
//   up to FileSystem::lockWait() and failing after that with
//   SaveError::folderBusy. The lock is no file.
// - While a save holds the lock no other save of the folder runs, so its
//   temporary file has one name per target, ".<target's name>.new.tmp": one
//   that is already there is what a killed save left, and is removed and
//   made anew. So a crash leaves at most that one file, and the next save of
//   the target removes it. (If it cannot be removed, the save takes a random
//   name, as below.)
// - Where the folder cannot be locked (any failure of the lock but a busy
//   one: a folder the user may not read, as a drop box; a file system
//   without locks, or whose locks want a file open for writing) the save
//   goes on unlocked, with ".<target's name>.<6 random letters or
//   digits>.tmp", created exclusively, with another random part on a clash,
//   and removes nothing there but its own file. A locked save's name never
//   has that form, so neither kind of save removes the other's file.
// - Where the whole name would pass 255 bytes, the target's name in it is
//   shortened, between two characters (temporaryPrefix).
// - Temporary files of the form ".<target>.<6 letters or digits>.tmp" that
//   a killed save of an earlier version left in a lockable folder are not
//   removed: they cannot be told from an unlocked save's live file.
// - SIGTERM, SIGHUP and SIGINT (on Windows the console's Ctrl-C, Ctrl-Break
//   and close) wait from when the save has its lock until its temporary
//   file is gone, and then end the program, by the same signal: the target
//   has its new content (or its old one after a failure) and no temporary
//   file stays. While the save waits for the lock they act as ever.
// - The content is made under the lock (commit runs it), so that a caller
//   that reads the target and writes what depends on it has no other save
//   of the folder come in between.
//
// The system calls of a save over an existing file on POSIX, each once, in
// order: 16 of its own, and those of the content (a user-data save reads the
// stored count again with 5, see User: 21 in all; over a new file 13, as it
// has no probe, no owner or mode, and that read finds no file):
//   lstat           the target: missing (a new file), a link, or a file
//                   whose kind and owner and mode are known from it
//   open, close     the probe: the open a truncating write makes, without
//                   the truncation, so that the system applies its
//                   permission and link-protection rules; nothing is
//                   written through it, so its close loses nothing
//   open            the folder, once: for the lock and for its sync
//   flock           the lock, tried again every 10 ms while busy
//   pthread_sigmask the signal hold: the three signals blocked
//   open            the temporary file, O_CREAT | O_EXCL
//   fchown, fchmod  the replaced file's owner (where the user may give it)
//                   and mode, so that a save never widens who may read it;
//                   the owner first, as a change of owner may clear set-id
//                   bits
//   (the content: the data file's reads, see User)
//   write           the content, buffered up to bufferSize
//   fsync, close    the temporary file, to the disk; a close may report
//                   lost data, so its result counts
//   rename          over the target
//   fsync, close    the folder: the move made durable; its close gives the
//                   lock up
//   pthread_sigmask the signals let through
// A link adds, after the probe's open, an fstat of the file it opened, and
// for each link of the chain a readlink and an lstat of what it names, the
// last of which must be the file the probe opened (device and inode), or the
// link changed in between and the save is refused (24 calls through one
// link). On Windows the calls
// carry over no owner or mode (the replace keeps the old file's security
// and attributes itself), open no folder (Windows has no call that syncs
// one), and the lock is a named semaphore.
//
// What each failing call means:
// - the target's status: only "no such file" (or a file where a folder of
//   the path should be) means a new file; any other error fails the save;
// - opening the folder: one the user may not open (EACCES), or a system
//   that cannot sync folders (EINVAL, ENOTSUP, EBADF), is saved unlocked and
//   unsynced; any other failure fails the save before anything is written,
//   since its move could not be made durable;
// - the lock: busy is tried again until lockWait(), then fails the save;
//   any other failure means the folder cannot be locked (above);
// - giving the new file the old one's owner: only "not permitted" is
//   accepted (an ordinary user cannot give files away); its mode must be set;
// - a write or a sync interrupted by a signal is retried, any other error
//   fails the save; a sync that failed is never retried, since a second sync
//   may succeed without the data having reached the disk;
// - syncing the folder after the move: a file system that cannot sync
//   folders (EINVAL, ENOTSUP, EBADF) is accepted; any other failure fails
//   the save, though the new content is in place, because it is not known to
//   be durable;
// - closing the temporary file fails the save; closing the probe or the
//   folder does not, as nothing was written through them.
class AtomicFileWriter {
  public:
    // What goes into the file, written with write(); an error it returns
    // fails the save with that error.
    using Content = std::function<std::error_code(AtomicFileWriter&)>;

    // Checks the target, takes the folder's lock and creates the temporary
    // file; a failure is kept and returned by commit(). A path holding a NUL
    // byte is refused, since no file could carry that name.
    explicit AtomicFileWriter(std::string targetPath,
                              FileSystem& fileSystem = FileSystem::platform());
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Buffers the bytes; after a failure it does nothing, and commit()
    // reports that failure.
    void write(std::string_view bytes);

    // Runs `content`, unless the save has already failed, then writes out,
    // syncs, closes, moves over the target and syncs its folder, and returns
    // the first error of all that (or of the constructor). When it returns
    // one the target is as it was, unless the failure came after the move
    // (the folder's sync), in which case the new content is in place.
    std::error_code commit(const Content& content);

    // Whether commit() moved the new content over the target: after a save,
    // and after one that failed only in the folder's sync.
    bool replaced() const { return moved; }

    // The size past which buffered content is written out. The buffer grows
    // with the content up to it.
    static constexpr std::size_t bufferSize = std::size_t{1} << 20;

    // The start of the names of the temporary files of a target named
    // `targetName` (its last component): "." and the name, shortened where
    // the whole would pass 255 bytes, and ".".
    static std::string temporaryPrefix(std::string_view targetName);

  private:
    // The save is under way: the temporary file is open and nothing failed.
    bool isWriting() const { return temp.isOpen() && !error; }
    std::error_code checkTarget(FileSystem::Status& existing, bool& exists);
    // Follows the link at finalPath to the file that `opened` describes.
    std::error_code followLink(const FileSystem::Status& opened);
    // The folder and the start of the temporary file's name.
    std::error_code namesOfTemporary(std::string& prefix);
    std::error_code openFolder();
    std::error_code lockFolder();
    std::error_code createTemporary(const std::string& prefix);
    // Gives up the folder's lock, closes the folder and lets held signals
    // through.
    void release();
    void writeOut(std::string_view bytes);
    std::error_code syncFolder();
    void discard();

    FileSystem& files;
    // Where the content finally goes: the target, or the file its links name.
    std::string finalPath;
    // The folder of finalPath, where the temporary file is made and which is
    // synced after the move.
    std::string folderPath;
    std::string tempPath;
    std::string buffer;
    OpenFile temp;
    // The folder, open for the lock and the sync where it can be.
    OpenFile folder;
    // The folder's lock; noHandle where the folder cannot be locked.
    FileSystem::Handle lock = FileSystem::noHandle;
    bool holdingSignals = false;
    bool moved = false;
    // The first failure, which ends the save.
    std::error_code error;
};

}  // namespace verantis

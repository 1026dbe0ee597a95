#pragma once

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
// failed).
//
// The save is refused where a plain truncating write would have been refused
// (a write-protected file, a folder, a file marked read-only on Windows even
// where the system lets it open), and where the target is not a regular
// file (a device or a pipe would become a plain file). A symbolic link is
// written through: the file it names is replaced and the link stays. A
// dangling link is refused: a truncating write would create the file it
// names, and a save never creates a file anywhere but at the named path.
// Only hard links differ from an in-place write: they are broken by the move.
//
// What each failing call means:
// - the target's status: only "no such file" (or a file where a folder of
//   the path should be) means a new file; any other error fails the save;
// - giving the new file the old one's owner: only "not permitted" is
//   accepted (an ordinary user cannot give files away); its mode must be set;
// - a write or a sync interrupted by a signal is retried, any other error
//   fails the save; a sync that failed is never retried, since a second sync
//   may succeed without the data having reached the disk;
// - syncing the folder after the move: a file system that cannot sync
//   folders (EINVAL, ENOTSUP, EBADF), or a folder that may not be opened
//   (EACCES), is accepted; any other failure fails the save, though the new
//   content may be in place, because it is not known to be durable;
// - closing the temporary file fails the save; closing the probe of the
//   target or the folder does not, as nothing was written through them.
//
// On Windows the platform's calls carry over no owner or mode (the replace
// keeps the old file's security and attributes itself) and open no folder:
// Windows has no call that syncs one.
//
// Across a crash, a signal and a second session:
// - The temporary file is ".<target's name>.<6 random letters or
//   digits>.tmp" in the target's folder, created exclusively, with another
//   random part on a clash. Where the whole would pass 255 bytes, the
//   target's name in it is shortened, between two characters.
// - Each save holds its folder's lock (FileSystem::lockFolder) from before
//   the temporary file is made until it is moved or removed, waiting for it
//   up to FileSystem::lockWait() and failing after that. While it holds the
//   lock, every temporary file of its target is what a killed save left, as
//   a live save would hold the lock, and it removes them. Where the folder
//   cannot be locked (one the user may not read, a file system without
//   locks) the save goes on unlocked and leaves such files alone. The lock
//   is no file: nothing of the program's own stays in the folder after a
//   save, whether it completed, failed or was killed (then the next save of
//   the target removes its file).
// - SIGTERM, SIGHUP and SIGINT (on Windows the console's Ctrl-C, Ctrl-Break
//   and close) wait from when the save has its lock until its temporary
//   file is gone, and then end the program, by the same signal: the target
//   has its old or its new content and no temporary file stays. While the
//   save waits for the lock they act as ever.
// - A caller that reads the target and writes what depends on it does so
//   between the constructor and commit(), under the lock, so that no other
//   save of the folder comes in between.
class AtomicFileWriter {
  public:
    // Checks the target and creates the temporary file; a failure is kept and
    // returned by commit(). A path holding a NUL byte is refused, since no
    // file could carry that name.
    explicit AtomicFileWriter(std::string targetPath,
                              FileSystem& fileSystem = FileSystem::platform());
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Whether the save is still under way: the temporary file is open, the
    // folder's lock held (where it can be) and nothing has failed. Content
    // that depends on what is stored is read only then.
    bool isWriting() const { return temp.isOpen() && !error; }

    // Whether the save failed because another save held the folder's lock
    // for all of FileSystem::lockWait().
    bool foundFolderBusy() const { return folderBusy; }

    // Buffers the bytes; after a failure it does nothing, and commit()
    // reports that failure.
    void write(std::string_view bytes);

    // Writes out, syncs, closes, moves over the target and syncs its folder,
    // and returns the first error of all that (or of the constructor). When
    // it returns one the target is as it was, unless the failure came after
    // the move (the folder's sync), in which case the new content may be in
    // place.
    std::error_code commit();

    // The size past which buffered content is written out. The buffer grows
    // with the content up to it.
    static constexpr std::size_t bufferSize = std::size_t{1} << 20;

    // The start of the names of the temporary files of a target named
    // `targetName` (its last component): "." and the name, shortened where
    // the whole would pass 255 bytes, and ".".
    static std::string temporaryPrefix(std::string_view targetName);

  private:
    std::error_code checkTarget(FileSystem::Status& existing, bool& exists);
    // The folder and the start of the temporary file's name.
    std::error_code namesOfTemporary(std::string& prefix);
    std::error_code lockFolder();
    void removeStale(const std::string& prefix);
    std::error_code createTemporary(const std::string& prefix);
    // Gives up the folder's lock and lets held signals through.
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
    // The folder's lock; noHandle also where the folder cannot be locked.
    FileSystem::Handle lock = FileSystem::noHandle;
    bool holdingSignals = false;
    bool folderBusy = false;
    // The first failure, which ends the save.
    std::error_code error;
};

}  // namespace verantis

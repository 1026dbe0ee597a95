#pragma once

#include <string>
#include <string_view>

#include "storage/file_system.h"

namespace verantis {

// Replaces a file all at once: the content goes to a temporary file beside the
// file finally written, which is synced and then moved over it, and the folder
// is synced after the move. Readers see either the old file or the complete
// new one; after a failure before the move the old file is untouched, and
// after any failure the temporary file is gone (unless removing it is what
// failed).
//
// The save is refused where a plain truncating write would have been refused
// (a write-protected file, a folder), and where the target is not a regular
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
class AtomicFileWriter {
  public:
    // Checks the target and creates the temporary file; isOpen() tells
    // whether that worked. A path holding a NUL byte is refused, since no
    // file could carry that name.
    explicit AtomicFileWriter(std::string targetPath,
                              FileSystem& fileSystem = FileSystem::platform());
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return temp != FileSystem::noHandle; }
    // Whether the save failed because another save held the folder's lock
    // for all of FileSystem::lockWait().
    bool foundFolderBusy() const { return lockBusy; }

    // Buffers the bytes; a failed write is remembered and reported by commit().
    void write(std::string_view bytes);

    // Writes out, syncs, closes, moves over the target and syncs its folder.
    // Returns true only if all of that worked. When it returns false the
    // target is as it was, unless the failure came after the move (the
    // folder's sync), in which case the new content may be in place.
    bool commit();

    // The size past which buffered content is written out. The buffer grows
    // with the content up to it.
    static constexpr std::size_t bufferSize = std::size_t{1} << 20;

    // The start of the names of the temporary files for a target named
    // `targetName` (its last component): "." and the name, shortened at a
    // character's boundary where the whole temporary name would pass 255
    // bytes, and ".". A random part and ".tmp" follow.
    static std::string temporaryPrefix(std::string_view targetName);

  private:
    bool checkTarget(FileSystem::Status& existing, bool& exists);
    bool lockFolder();
    void removeStale(const std::string& prefix);
    bool createTemporary(const std::string& prefix);
    // Gives up the folder's lock and lets held signals through.
    void release();
    bool flushBuffer();
    void writeOut(std::string_view bytes);
    bool syncFolder();
    void discard();

    FileSystem& files;
    // Where the content finally goes: the target, or the file its links name.
    std::string finalPath;
    // The folder of finalPath, where the temporary file is made and which is
    // synced after the move.
    std::string folderPath;
    std::string tempPath;
    std::string buffer;
    FileSystem::Handle temp = FileSystem::noHandle;
    // The folder's lock; noHandle also where the folder cannot be locked.
    FileSystem::Handle lock = FileSystem::noHandle;
    bool holdingSignals = false;
    bool lockBusy = false;
    bool failed = false;
};

}  // namespace verantis

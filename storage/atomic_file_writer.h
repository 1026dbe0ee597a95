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

  private:
    std::error_code checkTarget(FileSystem::Status& existing, bool& exists);
    std::error_code createTemporary();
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
    // The first failure, which ends the save.
    std::error_code error;
};

}  // namespace verantis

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
// and the other documents point here. The system calls that keep them, in
// order, and the outcome of each call's failure, are pinned by the
// SaveProtocol tests (tests/atomic_file_writer_test.cpp).
//
// The save is refused where a plain truncating write would have been refused
// (a write-protected file, a folder, a file marked read-only on Windows even
// where the system lets it open), and where the target is not a regular
// file (a device or a pipe would become a plain file). A symbolic link is
// written through (followLinks): the file it names is replaced and the link
// stays; another user's link in a shared sticky folder is refused, and a
// dangling link too: a truncating write would create the file it names, and
// a save never creates a file anywhere but at the named path. Only hard
// links differ from an in-place write: they are broken by the move.
//
// Across a crash, a signal and a second session:
// - Each save holds its target's lock (FileSystem::lock) from before the
//   temporary file is made until it is moved or removed, waiting for it up
//   to FileSystem::lockWait(), tried again every 10 ms, and failing after
//   that with ProgramError::lockBusy. The lock is a file beside the
//   target, ".<target's name>.lock", that only a user who may write the
//   folder can create and only its owner can open: so only a user who may
//   write the folder can make a save wait. It is removed as the lock is
//   given up; one that a killed save left is taken and removed by the next
//   save of the target.
// - While a save holds the lock no other save of the target runs, so its
//   temporary file has one name, ".<target's name>.new.tmp": one that is
//   already there is what a killed save left, and is removed and made anew.
//   So a crash leaves at most that file and the lock file, and the next save
//   of the target removes them. (If it cannot be removed, the save takes a
//   random name, as below.)
// - Where the target cannot be locked (any failure of the lock but a busy
//   one: a lock file that another user made, a file system without locks)
//   the save goes on unlocked, with ".<target's name>.<6 random letters or
//   digits>.tmp", created exclusively, with another random part on a clash,
//   and removes nothing there but its own file. A locked save's name never
//   has that form, so neither kind of save removes the other's file.
// - Where the whole name would pass 255 bytes, the target's name in it is
//   shortened, between two characters (temporaryPrefix).
// - Temporary files of the form ".<target>.<6 letters or digits>.tmp" that
//   a killed save of an earlier version left are not removed: they cannot
//   be told from an unlocked save's live file.
// - SIGTERM, SIGHUP and SIGINT (on Windows the console's Ctrl-C, Ctrl-Break
//   and close) wait from each try of the lock until the temporary file and
//   the lock file are gone, and then end the program, by the same signal:
//   the target has its new content (or its old one after a failure) and no
//   file of the save stays. Between the tries of a busy lock they act as
//   ever.
// - The content is made under the lock (commit runs it), so that a caller
//   that reads the target and writes what depends on it has no other save
//   of the target come in between.
// - The temporary file gets the replaced file's owner (where the user may
//   give it) and mode, so that a save never widens who may read it.
// - The folder's open (for its sync) is the only call that may fail before
//   anything is written without failing the save: a folder the user may not
//   open, or a system that cannot sync folders, is saved unsynced. A sync
//   that failed is never retried, since a second one may succeed without
//   the data having reached the disk; a failure of the folder's sync after
//   the move fails the save though the new content is in place.
class AtomicFileWriter {
  public:
    // What goes into the file, written with write(); an error it returns
    // fails the save with that error.
    using Content = std::function<std::error_code(AtomicFileWriter&)>;

    // Checks the target, takes the target's lock and creates the temporary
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

    // Writes each of `lines`, each followed by `lineEnd`, as write() would:
    // the buffer is sized once for all of them, and each line and its end
    // are copied into it here, so that a long document costs no call per
    // line and goes out in writes of bufferSize.
    template <typename Lines>
    void writeLines(const Lines& lines, std::string_view lineEnd) {
        if (!isWriting()) {
            return;
        }
        // At once to its full size: a pass to size it exactly costs about as
        // much as the copy, and the pages it does not fill are never touched.
        buffer.reserve(bufferSize);
        for (const auto& line : lines) {
            const std::string_view text(line);
            if (buffer.size() + text.size() + lineEnd.size() <= bufferSize) {
                buffer.append(text).append(lineEnd);
            } else {
                write(text);
                write(lineEnd);
            }
        }
    }

    // Runs `content`, unless the save has already failed, then writes out,
    // syncs, closes, moves over the target and syncs its folder, and returns
    // the first error of all that (or of the constructor). When it returns
    // one the target is as it was, unless the failure came after the move
    // (the folder's sync), in which case the new content is in place.
    std::error_code commit(const Content& content);

    // Whether commit() moved the new content over the target: after a save,
    // and after one that failed only in the folder's sync.
    bool replaced() const { return moved; }

    // The size past which buffered content is written out.
    static constexpr std::size_t bufferSize = std::size_t{1} << 20;

    // The start of the names of the temporary files of a target named
    // `targetName` (its last component): "." and the name, shortened where
    // the whole would pass 255 bytes, and ".".
    static std::string temporaryPrefix(std::string_view targetName);

  private:
    // The save is under way: the temporary file is open and nothing failed.
    bool isWriting() const { return temp.isOpen() && !error; }
    std::error_code checkTarget(FileSystem::Status& existing, bool& exists);
    // The folder and the start of the temporary file's name.
    std::error_code namesOfTemporary(std::string& prefix);
    std::error_code openFolder();
    // The lock file's path from the temporary files' `prefix`, and its lock.
    std::error_code lockTarget(const std::string& prefix);
    std::error_code createTemporary(const std::string& prefix);
    // Gives up the target's lock, closes the folder and lets held signals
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
    std::string lockPath;
    std::string buffer;
    OpenFile temp;
    // The folder, open for its sync where it can be.
    OpenFile folder;
    // The target's lock; noHandle where it cannot be locked.
    FileSystem::Handle lock = FileSystem::noHandle;
    bool holdingSignals = false;
    bool moved = false;
    // The first failure, which ends the save.
    std::error_code error;
};

}  // namespace verantis

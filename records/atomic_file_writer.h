#pragma once

#include <string>
#include <string_view>

namespace verantis {

// Replaces a file all at once: the content goes to a temporary file beside the
// file finally written, which is synced and then moved over it. Readers see
// either the old file or the complete new one; after any failure the old file
// is untouched and the temporary file is gone.
//
// The save is refused where a plain truncating write would have been refused
// (a write-protected file, a folder, a dangling link), and a symbolic link is
// written through: the file it names is replaced and the link stays. Only hard
// links differ from an in-place write: they are broken by the move.
//
// The operating-system parts live in one implementation file per platform.
class AtomicFileWriter {
  public:
    // Creates the temporary file; isOpen() tells whether that worked. A path
    // holding a NUL byte is refused, since no file could carry that name.
    explicit AtomicFileWriter(std::string targetPath);
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd >= 0; }

    // Buffers the bytes; a failed write is remembered and reported by commit().
    void write(std::string_view bytes);

    // Writes out, syncs, closes, moves over the target and syncs its folder.
    // Returns false if the new content is not in place, in which case the
    // target is as it was before.
    bool commit();

    // Whether `name` can be part of a file name in the current folder without
    // naming another folder, a drive or a stream on this platform.
    static bool isPlainFileName(std::string_view name);

  private:
    // Large enough that a long history is written in a few calls.
    static constexpr std::size_t bufferSize = std::size_t{1} << 20;

    bool flushBuffer();
    void writeOut(std::string_view bytes);
    void discard();

    // Where the content finally goes: the target, or the file its links name.
    std::string finalPath;
    std::string tempPath;
    std::string buffer;
    int fd = -1;
    bool failed = false;
};

}  // namespace verantis

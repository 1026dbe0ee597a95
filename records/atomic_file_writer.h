#pragma once

#include <string>
#include <string_view>

namespace verantis {

// Replaces a file all at once: the content goes to a temporary file beside the
// target, which is synced and then renamed over it. Readers see either the old
// file or the complete new one; after any failure the old file is untouched and
// the temporary file is gone.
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

    // Writes out, syncs, closes and renames over the target. Returns false if
    // any step failed, in which case the target is as it was before.
    bool commit();

  private:
    bool flushBuffer();
    void writeOut(std::string_view bytes);
    void discard();

    std::string targetPath;
    std::string tempPath;
    std::string buffer;
    int fd = -1;
    bool failed = false;
};

}  // namespace verantis

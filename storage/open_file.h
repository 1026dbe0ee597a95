#pragma once

#include <system_error>

#include "storage/file_system.h"

namespace verantis {

// An open file or folder of a FileSystem, closed when it goes out of scope,
// so that no way out of a function drops a close. The error of that close is
// dropped: where it matters (a file written through, whose close may report
// lost data), close() is called and its result checked.
class OpenFile {
  public:
    explicit OpenFile(FileSystem& fileSystem) : files(fileSystem) {}
    ~OpenFile() { static_cast<void>(close()); }

    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return file != FileSystem::noHandle; }
    FileSystem::Handle handle() const { return file; }

    // Where an open call of the FileSystem puts the handle it opens, as in
    // `files.openForReading(path, opened.slot())`. A handle held until then
    // is closed first.
    FileSystem::Handle& slot();

    // Closes the file now, if it is open, and returns the close's error.
    std::error_code close();

  private:
    FileSystem& files;
    FileSystem::Handle file = FileSystem::noHandle;
};

}  // namespace verantis

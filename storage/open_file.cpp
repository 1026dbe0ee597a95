#include "storage/open_file.h"

namespace verantis {

FileSystem::Handle& OpenFile::slot() {
    static_cast<void>(close());
    return file;
}

std::error_code OpenFile::close() {
    if (!isOpen()) {
        return {};
    }
    // The handle is released whatever the result.
    const FileSystem::Handle closing = file;
    file = FileSystem::noHandle;
    return files.close(closing);
}

}  // namespace verantis

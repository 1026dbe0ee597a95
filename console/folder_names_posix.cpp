// A folder's names on POSIX: opendir, readdir, and fstatat for the kind of an
// entry whose d_type does not tell it.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "console/folder_names.h"

namespace verantis {

struct FolderNames::Platform {
    DIR* folder = nullptr;
    const dirent* entry = nullptr;
    bool failed = false;
};

FolderNames::FolderNames(std::string_view folder) : platform(std::make_unique<Platform>()) {
    const std::string path = folder.empty() ? std::string(".") : std::string(folder);
    do {
        platform->folder = ::opendir(path.c_str());
    } while (platform->folder == nullptr && errno == EINTR);
    platform->failed = platform->folder == nullptr;
}

FolderNames::~FolderNames() {
    if (platform->folder != nullptr) {
        ::closedir(platform->folder);
    }
}

bool FolderNames::next() {
    if (platform->folder == nullptr || platform->failed) {
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on a failure; only errno
        // tells them apart.
        errno = 0;
        platform->entry = ::readdir(platform->folder);
        if (platform->entry == nullptr) {
            platform->failed = errno != 0;
            return false;
        }
        const std::string_view entryName = platform->entry->d_name;
        if (entryName != "." && entryName != "..") {
            return true;
        }
    }
}

bool FolderNames::failed() const {
    return platform->failed;
}

std::string_view FolderNames::name() const {
    return platform->entry->d_name;
}

bool FolderNames::isFolder() const {
    const unsigned char type = platform->entry->d_type;
    if (type != DT_UNKNOWN && type != DT_LNK) {
        return type == DT_DIR;
    }
    struct stat status {};
    return ::fstatat(::dirfd(platform->folder), platform->entry->d_name, &status, 0) == 0 &&
           S_ISDIR(status.st_mode);
}

}  // namespace verantis

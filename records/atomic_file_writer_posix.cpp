// The atomic replace on POSIX systems: open(2), fsync(2) and rename(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "records/atomic_file_writer.h"

namespace verantis {

namespace {

constexpr int creationAttempts = 100;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path a chain of symbolic links finally names.
std::string resolvedPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool syncToDisk(int fd) {
#ifdef F_FULLFSYNC
    // On macOS fsync leaves the data in the drive's cache; this call does not.
    if (::fcntl(fd, F_FULLFSYNC) == 0) {
        return true;
    }
#endif
    return ::fsync(fd) == 0;
}

// Makes the rename itself survive a power cut.
void syncFolder(const std::string& folder) {
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // A failure here is not reported: the new file is already in place
        // and complete, and reading it back gives the new content.
        syncToDisk(dir);
        ::close(dir);
    }
}

}  // namespace

bool AtomicFileWriter::isPlainFileName(std::string_view name) {
    return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : finalPath(std::move(targetPath)) {
    if (finalPath.find('\0') != std::string::npos) {
        return;
    }
    struct stat existing {};
    const bool exists = ::lstat(finalPath.c_str(), &existing) == 0;
    const bool isLink = exists && S_ISLNK(existing.st_mode);
    if (exists) {
        // The open a truncating write makes, without the truncation: the
        // kernel applies the same permission and link-protection rules, so
        // that a file the user may not write is never replaced.
        const int probe = ::open(finalPath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            return;
        }
        const bool known = ::fstat(probe, &existing) == 0;
        ::close(probe);
        // Only a regular file is replaced; a device or a pipe would become a
        // plain file.
        if (!known || !S_ISREG(existing.st_mode)) {
            return;
        }
        if (isLink) {
            // Written through the link. The file resolved must be the one
            // the kernel opened, or the link changed in between.
            finalPath = resolvedPath(finalPath);
            struct stat resolved {};
            if (finalPath.empty() || ::stat(finalPath.c_str(), &resolved) != 0 ||
                resolved.st_dev != existing.st_dev || resolved.st_ino != existing.st_ino) {
                return;
            }
        }
    }
    // A short name, so that a target whose own name is at the file system's
    // length limit still gets a temporary file and fails only at the rename.
    const std::string prefix = folderOf(finalPath) + ".verantis-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < creationAttempts && fd < 0; ++attempt) {
        tempPath = prefix + "-" + std::to_string(attempt) + ".tmp";
        // 0666 less the umask, as for any new file.
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        tempPath.clear();
        return;
    }
    if (exists) {
        // The replaced file keeps its owner where the user may set it (root
        // saving another user's file), and always its mode, so that a save
        // never widens who may read it. The owner goes first, as a change of
        // owner may clear set-id bits.
        [[maybe_unused]] const int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
        if (::fchmod(fd, existing.st_mode & 07777) != 0) {
            failed = true;
        }
    }
    buffer.reserve(bufferSize);
}

void AtomicFileWriter::writeOut(std::string_view bytes) {
    while (!bytes.empty() && !failed) {
        const ssize_t result = ::write(fd, bytes.data(), bytes.size());
        if (result >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(result));
        } else if (errno != EINTR) {
            failed = true;
        }
    }
}

bool AtomicFileWriter::commit() {
    if (fd < 0) {
        return false;
    }
    bool ok = !failed && flushBuffer() && syncToDisk(fd);
    // A failure that shows only at close (as on some network file systems)
    // still means the content may not be there.
    ok = (::close(fd) == 0) && ok;
    fd = -1;
    if (ok && ::rename(tempPath.c_str(), finalPath.c_str()) == 0) {
        tempPath.clear();
        syncFolder(folderOf(finalPath));
        return true;
    }
    discard();
    return false;
}

void AtomicFileWriter::discard() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!tempPath.empty()) {
        ::unlink(tempPath.c_str());
        tempPath.clear();
    }
}

}  // namespace verantis

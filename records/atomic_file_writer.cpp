#include "records/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace verantis {

namespace {

constexpr std::size_t bufferLimit = std::size_t{64} * 1024;
constexpr int creationAttempts = 100;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : targetPath(std::move(target)) {
    if (targetPath.find('\0') != std::string::npos) {
        return;
    }
    // A short name, so that a target whose own name is at the file system's
    // length limit still gets a temporary file and fails only at the rename.
    const std::string prefix = folderOf(targetPath) + ".verantis-" + std::to_string(::getpid());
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
    // Replacing a file must not widen who may read it.
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(fd, existing.st_mode & 07777) != 0) {
            failed = true;
        }
    }
    buffer.reserve(bufferLimit);
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (fd < 0 || failed) {
        return;
    }
    if (buffer.size() + bytes.size() > bufferLimit && !flushBuffer()) {
        return;
    }
    if (bytes.size() < bufferLimit) {
        buffer.append(bytes);
    } else {
        writeOut(bytes);
    }
}

bool AtomicFileWriter::flushBuffer() {
    writeOut(buffer);
    buffer.clear();
    return !failed;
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
    bool ok = !failed && flushBuffer() && ::fsync(fd) == 0;
    // A failure that shows only at close (as on some network file systems)
    // still means the content may not be there.
    ok = (::close(fd) == 0) && ok;
    fd = -1;
    if (ok && ::rename(tempPath.c_str(), targetPath.c_str()) == 0) {
        tempPath.clear();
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

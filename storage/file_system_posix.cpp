// The file calls on POSIX systems, with errno as their error code: one
// system call each, but for the sync on macOS (F_FULLFSYNC, or fsync where
// the file system lacks it), the reading of a link longer than its first
// buffer, and the lock (open, fstat, flock, lstat).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/file_name_rule.h"
#include "storage/file_system.h"
#include "storage/signal_hold.h"

namespace verantis {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// The result of a call that returns -1 and sets errno on failure.
std::error_code checked(long result) {
    return result == -1 ? lastError() : std::error_code();
}

std::error_code opened(int fd, FileSystem::Handle& result) {
    if (fd < 0) {
        result = FileSystem::noHandle;
        return lastError();
    }
    result = fd;
    return {};
}

int descriptor(FileSystem::Handle handle) {
    return static_cast<int>(handle);
}

FileSystem::Status described(const struct stat& info) {
    FileSystem::Status result;
    result.isLink = S_ISLNK(info.st_mode);
    result.isRegular = S_ISREG(info.st_mode);
    result.owner = info.st_uid;
    result.group = info.st_gid;
    result.mode = info.st_mode & 07777;
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.node = static_cast<std::uint64_t>(info.st_ino);
    return result;
}

// Locks the lock file open as `file`, if it is the user's own regular file,
// and checks that `path` still names it.
std::error_code locked(const std::string& path, int file) {
    struct stat opened {};
    if (::fstat(file, &opened) != 0) {
        return lastError();
    }
    if (!S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK
                   ? std::make_error_code(std::errc::resource_unavailable_try_again)
                   : lastError();
    }
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        return errno == ENOENT ? std::make_error_code(std::errc::resource_unavailable_try_again)
                               : lastError();
    }
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino
               ? std::error_code()
               : std::make_error_code(std::errc::resource_unavailable_try_again);
}

class PosixFileSystem final : public FileSystem {
  public:
    bool isPlainFileName(std::string_view name) const override {
        return FileNameRule::posix().isPlainFileName(name);
    }

    std::string_view textLineEnd() const override { return "\n"; }

    std::error_code status(const std::string& path, Status& result) override {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            return lastError();
        }
        result = described(info);
        return {};
    }

    std::error_code status(Handle file, Status& result) override {
        struct stat info {};
        if (::fstat(descriptor(file), &info) != 0) {
            return lastError();
        }
        result = described(info);
        return {};
    }

    std::error_code readLink(const std::string& path, std::string& result) override {
        // readlink cuts what does not fit, so a result that fills the buffer
        // is read again into a larger one.
        result.assign(256, '\0');
        for (;;) {
            const ssize_t length = ::readlink(path.c_str(), result.data(), result.size());
            if (length < 0) {
                result.clear();
                return lastError();
            }
            if (static_cast<std::size_t>(length) < result.size()) {
                result.resize(static_cast<std::size_t>(length));
                return {};
            }
            result.assign(result.size() * 2, '\0');
        }
    }

    std::error_code openForWriting(const std::string& path, Handle& result) override {
        return opened(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), result);
    }

    std::error_code openForReading(const std::string& path, Handle& result) override {
        return opened(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), result);
    }

    std::error_code createNew(const std::string& path, Handle& result) override {
        // 0666 less the umask, as for any new file.
        return opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), result);
    }

    std::error_code openFolder(const std::string& path, Handle& result) override {
        return opened(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                      result);
    }

    std::error_code setOwner(Handle file, const Status& like) override {
        return checked(::fchown(descriptor(file), like.owner, like.group));
    }

    std::error_code setMode(Handle file, const Status& like) override {
        return checked(::fchmod(descriptor(file), like.mode));
    }

    std::error_code write(Handle file, std::string_view bytes, std::size_t& written) override {
        const ssize_t result = ::write(descriptor(file), bytes.data(), bytes.size());
        written = result > 0 ? static_cast<std::size_t>(result) : 0;
        return checked(result);
    }

    std::error_code read(Handle file, char* into, std::size_t size, std::size_t& got) override {
        const ssize_t result = ::read(descriptor(file), into, size);
        got = result > 0 ? static_cast<std::size_t>(result) : 0;
        return checked(result);
    }

    std::error_code sync(Handle file) override {
#ifdef F_FULLFSYNC
        // On macOS fsync leaves the data in the drive's cache; this call does
        // not. Only where the file system lacks it does fsync stand in.
        if (::fcntl(descriptor(file), F_FULLFSYNC) == 0) {
            return {};
        }
        if (errno != ENOTSUP && errno != EINVAL) {
            return lastError();
        }
#endif
        return checked(::fsync(descriptor(file)));
    }

    std::error_code close(Handle file) override {
        return checked(::close(descriptor(file)));
    }

    std::error_code rename(const std::string& from, const std::string& to) override {
        return checked(::rename(from.c_str(), to.c_str()));
    }

    std::error_code remove(const std::string& path) override {
        return checked(::unlink(path.c_str()));
    }

    // A lock file rather than the folder: any user who may read a folder can
    // open it and flock it, but only its writers can create a file in it, and
    // mode 0600 lets no one else open the file. The owner is checked before
    // the lock is tried, so that a file another user planted under the name
    // (in a sticky folder, where it cannot be removed) neither makes the save
    // wait nor is written; O_NOFOLLOW keeps a link there from being followed.
    // flock belongs to the open file, so that two saves of one process
    // exclude each other too, and goes with the process.
    std::error_code lock(const std::string& path, Handle& result) override {
        result = noHandle;
        const int file =
            ::open(path.c_str(),
                   O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (file < 0) {
            return lastError();
        }
        const std::error_code error = locked(path, file);
        if (error) {
            // The user's own file, that no save holds, where it cannot be
            // locked (a file system without locks): not left behind.
            if (!isOneOf(error, {std::errc::resource_unavailable_try_again,
                                 std::errc::operation_not_permitted})) {
                static_cast<void>(::unlink(path.c_str()));
            }
            static_cast<void>(::close(file));
            return error;
        }
        result = file;
        return {};
    }

    // Removed while still held: a save that opened it meanwhile finds, once
    // it has the lock, that the path no longer names its file, and tries
    // again.
    void unlock(const std::string& path, Handle lock) override {
        static_cast<void>(::unlink(path.c_str()));
        static_cast<void>(::close(descriptor(lock)));
    }

    std::uint32_t user() const override {
        return ::geteuid();
    }

    void holdSignals() override {
        SignalHold::begin();
    }
    void releaseSignals() override {
        SignalHold::end();
    }
};

}  // namespace

FileSystem& FileSystem::platform() {
    static PosixFileSystem files;
    return files;
}

}  // namespace verantis

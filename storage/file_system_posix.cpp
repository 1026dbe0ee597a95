// The file calls on POSIX systems, with errno as their error code: one
// system call each, but for the sync on macOS (F_FULLFSYNC, or fsync where
// the file system lacks it) and the reading of a link longer than its first
// buffer.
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

    // An advisory lock on the folder itself, which its descriptor holds: it
    // goes with the descriptor's close, or the process's end.
    std::error_code lockFolder(const std::string& /*path*/, Handle folder,
                               Handle& result) override {
        result = noHandle;
        if (folder == noHandle) {
            return std::make_error_code(std::errc::bad_file_descriptor);
        }
        if (::flock(descriptor(folder), LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK
                       ? std::make_error_code(std::errc::resource_unavailable_try_again)
                       : lastError();
        }
        result = folder;
        return {};
    }

    // The folder's close, which follows, gives the lock up.
    void unlockFolder(Handle /*lock*/) override {}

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

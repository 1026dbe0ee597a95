#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace verantis {

// The few file calls the standard library lacks, the save's lock and the
// signal hold, one implementation per platform. Most calls stand for one
// system call; the sync on macOS, and on Windows a path's status, reading a
// link, the lock and the replace of an existing file take a few. None decides what a failure means:
// the callers do. Windows adds only what makes it mean what POSIX means, such as a path to a device
// or a stream (by FileNameRule) failing as a missing file. Errors come back as generic codes
// (std::errc), translated from the platform's own, so that the callers' rules read the same
// everywhere. Tests put a fake in its place to fail any call.
class FileSystem {
  public:
    // An open file or folder; `noHandle` when none is open.
    using Handle = std::intptr_t;
    static constexpr Handle noHandle = -1;

    struct Status {
        bool isLink = false;
        // A plain file on a disk: not a folder, a device, a pipe or a socket.
        bool isRegular = false;
        // Marked read-only for every user, as Windows' read-only attribute
        // marks a file. POSIX has no such mark: its permissions are applied
        // by the open itself.
        bool isReadOnly = false;
        std::uint32_t owner = 0;
        std::uint32_t group = 0;
        std::uint32_t mode = 0;
        // Together they name one file on the machine.
        std::uint64_t device = 0;
        std::uint64_t node = 0;
    };

    // The real file system of this platform.
    static FileSystem& platform();

    FileSystem() = default;
    virtual ~FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Whether `name` can be part of a file name in the current folder without
    // naming another folder, a drive or a stream on this platform: the
    // platform's FileNameRule.
    virtual bool isPlainFileName(std::string_view name) const = 0;

    // What ends each line of a text file on this platform: CRLF on Windows,
    // LF elsewhere. Saved text is formatted with it and written as bytes.
    virtual std::string_view textLineEnd() const = 0;

    // The user the program runs as, as Status::owner names users: the
    // effective user on POSIX, 0 on Windows, whose Status names no owner.
    virtual std::uint32_t user() const = 0;

    // The path itself: a symbolic link is described, not followed.
    virtual std::error_code status(const std::string& path, Status& result) = 0;
    virtual std::error_code status(Handle file, Status& result) = 0;
    // What the symbolic link at `path` names: on POSIX its content, which a
    // relative link gives relative to the link's folder; on Windows the full
    // path with every link resolved.
    virtual std::error_code readLink(const std::string& path, std::string& result) = 0;

    // An existing file, opened as a truncating write would open it but
    // without the truncation, and without waiting on a pipe or device.
    virtual std::error_code openForWriting(const std::string& path, Handle& result) = 0;
    // Never waits on a pipe or device either.
    virtual std::error_code openForReading(const std::string& path, Handle& result) = 0;
    // Fails with std::errc::file_exists when anything has that name.
    virtual std::error_code createNew(const std::string& path, Handle& result) = 0;
    // For the sync of its entries; "" is the current folder. Windows opens
    // none (std::errc::not_supported): it has no call that syncs a folder.
    virtual std::error_code openFolder(const std::string& path, Handle& result) = 0;

    virtual std::error_code setOwner(Handle file, const Status& like) = 0;
    virtual std::error_code setMode(Handle file, const Status& like) = 0;
    // May write fewer bytes than given; `written` tells how many.
    virtual std::error_code write(Handle file, std::string_view bytes, std::size_t& written) = 0;
    // `got` is 0 at the end of the file.
    virtual std::error_code read(Handle file, char* into, std::size_t size, std::size_t& got) = 0;
    // Returns once the content (of a folder: its entries) is on the disk.
    virtual std::error_code sync(Handle file) = 0;
    // The handle is released whatever the result.
    virtual std::error_code close(Handle file) = 0;

    // Replaces `to`, if it exists, in one step.
    virtual std::error_code rename(const std::string& from, const std::string& to) = 0;
    virtual std::error_code remove(const std::string& path) = 0;

    // The lock every save of a target holds while it writes: the lock file
    // at `path`, opened for writing (created where it is missing) and locked,
    // without waiting: std::errc::resource_unavailable_try_again while
    // another save, in this process or another, holds it. It lasts until
    // unlock or the end of the process, however it ends. A lock file that is
    // not the user's own, or no regular file, is not waited for (it fails
    // with std::errc::operation_not_permitted), so that no other user can
    // make a save wait or steer it. On POSIX a flock on a file made with mode
    // 0600 and O_NOFOLLOW, whose path must still name it once locked (or the
    // holder removed it in between: busy); on Windows a file opened with no
    // sharing, and deleted on its close.
    virtual std::error_code lock(const std::string& path, Handle& result) = 0;
    // Removes the lock file and gives the lock up. A failed removal leaves
    // the file for the next save of the target to take.
    virtual void unlock(const std::string& path, Handle lock) = 0;
    // How long a save waits for the lock before it fails.
    virtual std::chrono::milliseconds lockWait() const { return std::chrono::seconds(10); }

    // Between the two, the signals that end the program from outside
    // (SIGTERM, SIGHUP and SIGINT; on Windows the console's Ctrl-C,
    // Ctrl-Break and close) wait. releaseSignals then ends the program by
    // one that came, as it would have ended without the hold (SignalHold,
    // which does not nest).
    virtual void holdSignals() = 0;
    virtual void releaseSignals() = 0;
};

// Whether `error` is one of `values`: how the callers of FileSystem name the
// errors a rule accepts.
inline bool isOneOf(const std::error_code& error, std::initializer_list<std::errc> values) {
    for (const std::errc value : values) {
        if (error == value) {
            return true;
        }
    }
    return false;
}

// Repeats `call` while a signal interrupts it: the one retry of every
// caller of FileSystem.
template <typename Call>
std::error_code retryingInterrupts(Call call) {
    std::error_code error;
    do {
        error = call();
    } while (error == std::errc::interrupted);
    return error;
}

}  // namespace verantis

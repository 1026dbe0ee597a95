// Preloaded into the built program to make one kind of file operation fail, as
// a full disk or a failing server would, or to record the order of the calls
// that make a save durable. Only files the program creates are touched, never
// the console. Set by the environment:
//   VERANTIS_FAULT         fsync (of a file the program creates) | folder-fsync
//                          | folder-open (an open of a folder, with EIO) |
//                          read-fstat (the fstat of a file the program opened
//                          to read, with EIO)
//   VERANTIS_FAULT_CANARY  a file to which each injected fault appends a line,
//                          so that a test can tell the fault really happened
//   VERANTIS_TRACE         a file to which every rename and every fsync of a
//                          folder appends a line, in the order they happen,
//                          and so does every flock that finds the lock taken
//                          and every listing of a folder (opendir, fdopendir)
//   VERANTIS_RAISE         <signal number>:<call>:<occurrence>, to raise the
//                          signal (9 to crash, 19 to stop) as that occurrence
//                          of the call is entered. Calls: write, fsync and
//                          close (of a file the program creates), rename,
//                          folder-fsync, flock, read (of a regular file),
//                          unlink
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int trackedLimit = 1024;
// Files the program created, and files it opened to read.
bool tracked[trackedLimit];
bool reading[trackedLimit];

bool faultIs(const char* operation) {
    const char* fault = std::getenv("VERANTIS_FAULT");
    return fault != nullptr && std::strcmp(fault, operation) == 0;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Appends `what` and a line end to the file named by the environment variable.
void appendLine(const char* variable, const char* what, size_t size) {
    const char* file = std::getenv(variable);
    if (file == nullptr) {
        return;
    }
    using OpenFn = int (*)(const char*, int, ...);
    static const auto realOpen = real<OpenFn>("open");
    static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    static const auto realClose = real<int (*)(int)>("close");
    const int fd = realOpen(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        realWrite(fd, what, size);
        realWrite(fd, "\n", 1);
        realClose(fd);
    }
}

int inject(const char* operation, int error) {
    appendLine("VERANTIS_FAULT_CANARY", operation, std::strlen(operation));
    errno = error;
    return -1;
}

// The system's fstat, past the one below.
int realFstat(int fd, struct stat* status) {
    static const auto call = real<int (*)(int, struct stat*)>("fstat");
    return call(fd, status);
}

bool isFolder(int fd) {
    struct stat status {};
    return realFstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegular(int fd) {
    struct stat status {};
    return realFstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Raises the signal of VERANTIS_RAISE if this is the occurrence it names.
void enter(const char* call) {
    static const char* const calls[] = {"write",        "fsync", "close", "rename",
                                        "folder-fsync", "flock", "read",  "unlink"};
    static int seen[sizeof calls / sizeof calls[0]];
    const char* plan = std::getenv("VERANTIS_RAISE");
    if (plan == nullptr) {
        return;
    }
    char* rest = nullptr;
    const long signal = std::strtol(plan, &rest, 10);
    if (*rest != ':') {
        return;
    }
    const char* name = rest + 1;
    const char* colon = std::strchr(name, ':');
    if (colon == nullptr || std::strncmp(name, call, static_cast<size_t>(colon - name)) != 0 ||
        call[colon - name] != '\0') {
        return;
    }
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        if (std::strcmp(calls[i], call) == 0 && ++seen[i] == std::atoi(colon + 1)) {
            ::raise(static_cast<int>(signal));
        }
    }
}

bool isTracked(int fd) {
    return fd >= 0 && fd < trackedLimit && tracked[fd];
}

int openCreated(const char* path, int flags, mode_t mode) {
    using OpenFn = int (*)(const char*, int, ...);
    static const auto realOpen = real<OpenFn>("open");
    if ((flags & O_DIRECTORY) != 0 && faultIs("folder-open")) {
        return inject("folder-open", EIO);
    }
    if ((flags & O_CREAT) == 0) {
        const int fd = realOpen(path, flags);
        if (fd >= 0 && fd < trackedLimit) {
            reading[fd] = (flags & O_ACCMODE) == O_RDONLY && (flags & O_DIRECTORY) == 0;
        }
        return fd;
    }
    const int fd = realOpen(path, flags, mode);
    if (fd >= 0 && fd < trackedLimit) {
        tracked[fd] = true;
    }
    return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode argument is there only when a file may be created.
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openCreated(path, flags, mode);
}

// The same call under its large-file name.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int fsync(int fd) {
    static const auto realFsync = real<int (*)(int)>("fsync");
    if (isTracked(fd)) {
        enter("fsync");
    }
    if (isTracked(fd) && faultIs("fsync")) {
        return inject("fsync", EIO);
    }
    if (isFolder(fd)) {
        enter("folder-fsync");
        const char entry[] = "fsync folder";
        appendLine("VERANTIS_TRACE", entry, sizeof entry - 1);
        if (faultIs("folder-fsync")) {
            return inject("folder-fsync", EIO);
        }
    }
    return realFsync(fd);
}

int fstat(int fd, struct stat* status) {
    if (fd >= 0 && fd < trackedLimit && reading[fd] && faultIs("read-fstat")) {
        return inject("read-fstat", EIO);
    }
    return realFstat(fd, status);
}

int fstat64(int fd, struct stat64* status) __attribute__((alias("fstat")));

DIR* opendir(const char* path) {
    static const auto realOpendir = real<DIR* (*)(const char*)>("opendir");
    const std::string entry = std::string("list ") + path;
    appendLine("VERANTIS_TRACE", entry.data(), entry.size());
    return realOpendir(path);
}

DIR* fdopendir(int fd) {
    static const auto realFdopendir = real<DIR* (*)(int)>("fdopendir");
    const char entry[] = "list a folder";
    appendLine("VERANTIS_TRACE", entry, sizeof entry - 1);
    return realFdopendir(fd);
}

int close(int fd) {
    static const auto realClose = real<int (*)(int)>("close");
    if (fd >= 0 && fd < trackedLimit) {
        reading[fd] = false;
    }
    // The number may be reused for a file the program did not create.
    if (isTracked(fd)) {
        enter("close");
        tracked[fd] = false;
    }
    return realClose(fd);
}

int rename(const char* from, const char* to) {
    static const auto realRename = real<int (*)(const char*, const char*)>("rename");
    enter("rename");
    const std::string entry = std::string("rename to ") + to;
    appendLine("VERANTIS_TRACE", entry.data(), entry.size());
    return realRename(from, to);
}

ssize_t write(int fd, const void* bytes, size_t size) {
    static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (isTracked(fd)) {
        enter("write");
    }
    return realWrite(fd, bytes, size);
}

ssize_t read(int fd, void* into, size_t size) {
    static const auto realRead = real<ssize_t (*)(int, void*, size_t)>("read");
    if (fd > 2 && isRegular(fd)) {
        enter("read");
    }
    return realRead(fd, into, size);
}

int unlink(const char* path) {
    static const auto realUnlink = real<int (*)(const char*)>("unlink");
    enter("unlink");
    return realUnlink(path);
}

int flock(int fd, int operation) {
    static const auto realFlock = real<int (*)(int, int)>("flock");
    enter("flock");
    const int result = realFlock(fd, operation);
    if (result != 0 && errno == EWOULDBLOCK) {
        const int error = errno;
        const char entry[] = "flock busy";
        appendLine("VERANTIS_TRACE", entry, sizeof entry - 1);
        errno = error;
    }
    return result;
}

}  // extern "C"

// Preloaded into the built program to make one kind of file operation fail, as
// a full disk or a failing server would, or to record the order of the calls
// that make a save durable. Only files the program creates are touched, never
// the console. Set by the environment:
//   VERANTIS_FAULT         fsync (of a file the program creates) | folder-fsync
//   VERANTIS_FAULT_CANARY  a file to which each injected fault appends a line,
//                          so that a test can tell the fault really happened
//   VERANTIS_TRACE         a file to which every rename and every fsync of a
//                          folder appends a line, in the order they happen
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int trackedLimit = 1024;
bool tracked[trackedLimit];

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

bool isFolder(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

bool isTracked(int fd) {
    return fd >= 0 && fd < trackedLimit && tracked[fd];
}

int openCreated(const char* path, int flags, mode_t mode) {
    using OpenFn = int (*)(const char*, int, ...);
    static const auto realOpen = real<OpenFn>("open");
    if ((flags & O_CREAT) == 0) {
        return realOpen(path, flags);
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
    if (isTracked(fd) && faultIs("fsync")) {
        return inject("fsync", EIO);
    }
    if (isFolder(fd)) {
        const char entry[] = "fsync folder";
        appendLine("VERANTIS_TRACE", entry, sizeof entry - 1);
        if (faultIs("folder-fsync")) {
            return inject("folder-fsync", EIO);
        }
    }
    return realFsync(fd);
}

int close(int fd) {
    static const auto realClose = real<int (*)(int)>("close");
    // The number may be reused for a file the program did not create.
    if (isTracked(fd)) {
        tracked[fd] = false;
    }
    return realClose(fd);
}

int rename(const char* from, const char* to) {
    static const auto realRename = real<int (*)(const char*, const char*)>("rename");
    const std::string entry = std::string("rename to ") + to;
    appendLine("VERANTIS_TRACE", entry.data(), entry.size());
    return realRename(from, to);
}

}  // extern "C"

// Preloaded into the built program to make one kind of file operation fail, as
// a full disk or a failing server would. Only files the program creates are
// touched, never the console. Set by the environment:
//   VERANTIS_FAULT         open | write | fsync | close | rename
//   VERANTIS_FAULT_CANARY  a file to which each injected fault appends a line,
//                          so that a test can tell the fault really happened
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int inject(const char* operation, int error) {
    if (const char* canary = std::getenv("VERANTIS_FAULT_CANARY")) {
        using OpenFn = int (*)(const char*, int, ...);
        static const auto realOpen = real<OpenFn>("open");
        static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
        static const auto realClose = real<int (*)(int)>("close");
        const int fd = realOpen(canary, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            realWrite(fd, operation, std::strlen(operation));
            realWrite(fd, "\n", 1);
            realClose(fd);
        }
    }
    errno = error;
    return -1;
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
    if (faultIs("open")) {
        return inject("open", ENOSPC);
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

ssize_t write(int fd, const void* data, size_t size) {
    static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (isTracked(fd) && faultIs("write")) {
        return inject("write", ENOSPC);
    }
    return realWrite(fd, data, size);
}

int fsync(int fd) {
    static const auto realFsync = real<int (*)(int)>("fsync");
    if (isTracked(fd) && faultIs("fsync")) {
        return inject("fsync", EIO);
    }
    return realFsync(fd);
}

int close(int fd) {
    static const auto realClose = real<int (*)(int)>("close");
    const bool wasTracked = isTracked(fd);
    if (wasTracked) {
        tracked[fd] = false;
    }
    const int result = realClose(fd);
    // The descriptor is released either way, as a real failing close does.
    if (wasTracked && faultIs("close")) {
        return inject("close", EIO);
    }
    return result;
}

int rename(const char* from, const char* to) {
    static const auto realRename = real<int (*)(const char*, const char*)>("rename");
    if (faultIs("rename")) {
        return inject("rename", EXDEV);
    }
    return realRename(from, to);
}

}  // extern "C"

// The atomic replace on Windows: the CRT's _wopen for the temporary file,
// FlushFileBuffers and MoveFileExW, which, unlike rename, replaces an existing
// file. Files are binary, so that they hold the same bytes as on any other
// platform.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "records/atomic_file_writer.h"

namespace verantis {

namespace {

constexpr int creationAttempts = 100;

std::string folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Narrow strings are in the process's code page, as std::filesystem reads them.
std::wstring widened(const std::string& path) {
    return std::filesystem::path(path).wstring();
}

}  // namespace

bool AtomicFileWriter::isPlainFileName(std::string_view name) {
    // A backslash names a folder, and a colon a drive or an alternate stream
    // (Ann:x_data.txt), as a slash does.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : finalPath(std::move(targetPath)) {
    if (finalPath.find('\0') != std::string::npos) {
        return;
    }
    const std::wstring target = widened(finalPath);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // The open a truncating write makes, without the truncation: refused
        // for a read-only file, a folder or one the user may not write.
        const int probe = ::_wopen(target.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        if (probe < 0) {
            return;
        }
        ::_close(probe);
        if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            return;
        }
    }
    const std::string prefix =
        folderOf(finalPath) + ".verantis-" + std::to_string(::GetCurrentProcessId());
    for (int attempt = 0; attempt < creationAttempts && fd < 0; ++attempt) {
        tempPath = prefix + "-" + std::to_string(attempt) + ".tmp";
        fd = ::_wopen(widened(tempPath).c_str(),
                      _O_WRONLY | _O_BINARY | _O_NOINHERIT | _O_CREAT | _O_EXCL,
                      _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        tempPath.clear();
        return;
    }
    buffer.reserve(bufferSize);
}

void AtomicFileWriter::writeOut(std::string_view bytes) {
    while (!bytes.empty() && !failed) {
        const unsigned int chunk =
            static_cast<unsigned int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int result = ::_write(fd, bytes.data(), chunk);
        if (result >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(result));
        } else {
            failed = true;
        }
    }
}

bool AtomicFileWriter::commit() {
    if (fd < 0) {
        return false;
    }
    bool ok = !failed && flushBuffer() &&
              ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != 0;
    ok = (::_close(fd) == 0) && ok;
    fd = -1;
    // Write-through: the move itself is on the disk when the call returns,
    // so there is no folder to sync afterwards.
    if (ok && ::MoveFileExW(widened(tempPath).c_str(), widened(finalPath).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        tempPath.clear();
        return true;
    }
    discard();
    return false;
}

void AtomicFileWriter::discard() {
    if (fd >= 0) {
        ::_close(fd);
        fd = -1;
    }
    if (!tempPath.empty()) {
        try {
            ::_wunlink(widened(tempPath).c_str());
        } catch (...) {
            // Called from the destructor, which must not throw; the name was
            // converted once already, so only memory can have run out.
        }
        tempPath.clear();
    }
}

}  // namespace verantis

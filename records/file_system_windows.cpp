// The file calls on Windows, on file HANDLEs, with the Win32 errors translated
// to generic codes. Files are binary, so that they hold the same bytes as on
// any other platform.
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "records/file_system.h"

namespace verantis {

namespace {

std::error_code translated(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::make_error_code(std::errc::not_enough_memory);
        case ERROR_TOO_MANY_OPEN_FILES:
            return std::make_error_code(std::errc::too_many_files_open);
        case ERROR_INVALID_HANDLE:
            return std::make_error_code(std::errc::bad_file_descriptor);
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return std::make_error_code(std::errc::not_supported);
        case ERROR_FILENAME_EXCED_RANGE:
            return std::make_error_code(std::errc::filename_too_long);
        case ERROR_NOT_SAME_DEVICE:
            return std::make_error_code(std::errc::cross_device_link);
        default:
            return std::make_error_code(std::errc::io_error);
    }
}

std::error_code lastError() {
    return translated(::GetLastError());
}

std::error_code checked(BOOL result) {
    return result != 0 ? std::error_code() : lastError();
}

// Narrow strings are in the process's code page, as std::filesystem reads them.
std::wstring widened(const std::string& path) {
    return std::filesystem::path(path).wstring();
}

HANDLE native(FileSystem::Handle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::error_code opened(HANDLE file, FileSystem::Handle& result) {
    if (file == INVALID_HANDLE_VALUE) {
        result = FileSystem::noHandle;
        return lastError();
    }
    result = reinterpret_cast<FileSystem::Handle>(file);
    return {};
}

// Not inherited by child processes, and shared with other readers and
// writers, as the C runtime's own opens are.
std::error_code openFile(const std::string& path, DWORD access, DWORD disposition,
                         FileSystem::Handle& result) {
    return opened(::CreateFileW(widened(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr),
                  result);
}

class WindowsFileSystem final : public FileSystem {
  public:
    bool isPlainFileName(std::string_view name) const override {
        // A backslash names a folder, and a colon a drive or an alternate
        // stream (Ann:x_data.txt), as a slash does.
        return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
    }

    std::error_code status(const std::string& path, Status& result) override {
        const DWORD attributes = ::GetFileAttributesW(widened(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return lastError();
        }
        // Links are replaced, not written through, so none is reported.
        result = Status();
        result.isRegular = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        return {};
    }

    std::error_code status(Handle file, Status& result) override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileType(native(file)) != FILE_TYPE_DISK) {
            result = Status();
            return {};
        }
        if (::GetFileInformationByHandle(native(file), &info) == 0) {
            return lastError();
        }
        result = Status();
        result.isRegular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        result.device = info.dwVolumeSerialNumber;
        result.node = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        return {};
    }

    std::error_code resolve(const std::string& /*path*/, std::string& /*result*/) override {
        // Never asked for: status() reports no links.
        return std::make_error_code(std::errc::not_supported);
    }

    std::error_code openForWriting(const std::string& path, Handle& result) override {
        // Windows refuses to write a read-only file, but wine running as root
        // lets it open, so the attribute is checked as well.
        const DWORD attributes = ::GetFileAttributesW(widened(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            result = noHandle;
            return std::make_error_code(std::errc::permission_denied);
        }
        return openFile(path, GENERIC_WRITE, OPEN_EXISTING, result);
    }

    std::error_code openForReading(const std::string& path, Handle& result) override {
        return openFile(path, GENERIC_READ, OPEN_EXISTING, result);
    }

    std::error_code createNew(const std::string& path, Handle& result) override {
        return openFile(path, GENERIC_WRITE, CREATE_NEW, result);
    }

    std::error_code openFolder(const std::string& /*path*/, Handle& result) override {
        // The move is made write-through, so it is on the disk when the call
        // returns, and there is no folder to sync.
        result = noHandle;
        return std::make_error_code(std::errc::not_supported);
    }

    // Owner and mode are not carried over here yet.
    std::error_code setOwner(Handle /*file*/, const Status& /*like*/) override { return {}; }
    std::error_code setMode(Handle /*file*/, const Status& /*like*/) override { return {}; }

    std::error_code write(Handle file, std::string_view bytes, std::size_t& written) override {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        DWORD done = 0;
        const BOOL result = ::WriteFile(native(file), bytes.data(), chunk, &done, nullptr);
        written = done;
        return checked(result);
    }

    std::error_code read(Handle file, char* into, std::size_t size, std::size_t& got) override {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
        DWORD done = 0;
        const BOOL result = ::ReadFile(native(file), into, chunk, &done, nullptr);
        got = done;
        if (result == 0 && ::GetLastError() == ERROR_HANDLE_EOF) {
            return {};
        }
        return checked(result);
    }

    std::error_code sync(Handle file) override { return checked(::FlushFileBuffers(native(file))); }

    std::error_code close(Handle file) override { return checked(::CloseHandle(native(file))); }

    std::error_code rename(const std::string& from, const std::string& to) override {
        // Unlike rename, replaces an existing file.
        return checked(::MoveFileExW(widened(from).c_str(), widened(to).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    }

    std::error_code remove(const std::string& path) override {
        try {
            return checked(::DeleteFileW(widened(path).c_str()));
        } catch (...) {
            // Called on the way out of a failed save, which must not throw.
            return std::make_error_code(std::errc::not_enough_memory);
        }
    }
};

}  // namespace

FileSystem& FileSystem::platform() {
    static WindowsFileSystem files;
    return files;
}

}  // namespace verantis

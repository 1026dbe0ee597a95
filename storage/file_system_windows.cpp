// The file calls on Windows, on file HANDLEs, with the Win32 errors translated
// to generic codes. Files are binary: saved text comes already formatted with
// the line end of Windows' text mode (textLineEnd), and holds exactly the
// bytes written.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "storage/file_name_rule.h"
#include "storage/file_system.h"
#include "storage/open_file.h"
#include "storage/signal_hold.h"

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

// `text` in the other encoding, through `convert(text, size, buffer,
// length)`, which returns the length converted, or 0 when `text` is not
// valid in its encoding.
template <typename To, typename From, typename Convert>
bool converted(std::basic_string_view<From> text, std::basic_string<To>& result, Convert convert) {
    result.clear();
    if (text.empty()) {
        return true;
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const int size = static_cast<int>(text.size());
    const int length = convert(text.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    result.resize(static_cast<std::size_t>(length));
    return convert(text.data(), size, result.data(), length) == length;
}

// The UTF-8 `bytes` as UTF-16; false when they are not valid UTF-8.
bool fromUtf8(std::string_view bytes, std::wstring& result) {
    return converted(bytes, result, [](const char* text, int size, wchar_t* buffer, int length) {
        return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, buffer, length);
    });
}

// The UTF-16 `text` as UTF-8; false when it holds an unpaired surrogate.
bool toUtf8(std::wstring_view text, std::string& result) {
    return converted(text, result, [](const wchar_t* wide, int size, char* buffer, int length) {
        return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, size, buffer, length,
                                     nullptr, nullptr);
    });
}

// Paths are UTF-8, on every platform, and every call here converts them the
// same way for the wide Win32 calls. A path that is not UTF-8, or names a
// device or a stream, is refused as a name no file has, so that it is never
// loaded and never saved.
std::error_code widened(const std::string& path, std::wstring& result) {
    if (!FileNameRule::windows().isFilePath(path) || !fromUtf8(path, result)) {
        result.clear();
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return {};
}

HANDLE native(FileSystem::Handle handle) {
    // The handle is the HANDLE's value, as opened() stored it.
    return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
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
std::error_code openFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                         FileSystem::Handle& result) {
    std::wstring wide;
    if (const std::error_code error = widened(path, wide)) {
        result = FileSystem::noHandle;
        return error;
    }
    return opened(::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                disposition, flags, nullptr),
                  result);
}

// Fills `result` through `call(buffer, size)`, which returns the length
// written, or the size needed (with the terminating NUL) when the buffer is
// too small, or 0 on failure.
template <typename Call>
std::error_code filled(std::wstring& result, Call call) {
    result.assign(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = call(result.data(), static_cast<DWORD>(result.size()));
        if (length == 0) {
            return lastError();
        }
        if (length < result.size()) {
            result.resize(length);
            return {};
        }
        result.resize(length);
    }
}

// The name the file open as `file` has, with every link along the way
// resolved, without the "\\?\" prefix put before a drive or a share, so that
// it compares with, and reads as, an ordinary full path.
std::error_code finalPathOf(HANDLE file, std::wstring& result) {
    if (const std::error_code error = filled(result, [&](wchar_t* buffer, DWORD size) {
            return ::GetFinalPathNameByHandleW(file, buffer, size,
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        })) {
        return error;
    }
    if (result.starts_with(L"\\\\?\\UNC\\")) {
        result.erase(1, 6);
    } else if (result.starts_with(L"\\\\?\\") && result.size() >= 6 && result[5] == L':') {
        result.erase(0, 4);
    }
    return {};
}

// `path` made full, with the current folder before a relative one: wine's
// ReplaceFileW fails on a relative path (ERROR_DIRECTORY).
std::error_code fullPathOf(const std::string& path, std::wstring& result) {
    std::wstring wide;
    if (const std::error_code error = widened(path, wide)) {
        return error;
    }
    return filled(result, [&](wchar_t* buffer, DWORD size) {
        return ::GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
    });
}

// The final path of the file at `path`, links followed.
std::error_code finalPathAt(FileSystem& files, const std::string& path, std::wstring& result) {
    // Opened for its name only, and closed through `files`; a folder needs
    // the backup flag to open.
    OpenFile file(files);
    if (const std::error_code error = openFile(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS, file.slot())) {
        return error;
    }
    return finalPathOf(native(file.handle()), result);
}

class WindowsFileSystem final : public FileSystem {
  public:
    bool isPlainFileName(std::string_view name) const override {
        return FileNameRule::windows().isPlainFileName(name);
    }

    std::string_view textLineEnd() const override { return "\r\n"; }

    std::error_code status(const std::string& path, Status& result) override {
        std::wstring full;
        if (const std::error_code error = fullPathOf(path, full)) {
            return error;
        }
        // The path itself: a link is opened, not the file it names. Nothing
        // is written through it.
        OpenFile file(*this);
        if (const std::error_code error =
                openFile(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, file.slot())) {
            return error;
        }
        std::error_code error = status(file.handle(), result);
        if (!error && !result.isLink) {
            // Wine shows a POSIX symbolic link as the file it names, with no
            // reparse point; only its final name tells it from that file.
            std::wstring finalName;
            error = finalPathOf(native(file.handle()), finalName);
            result.isLink = finalName != full;
        }
        return error;
    }

    std::error_code status(Handle file, Status& result) override {
        result = Status();
        if (::GetFileType(native(file)) != FILE_TYPE_DISK) {
            return {};
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(native(file), &info) == 0) {
            return lastError();
        }
        // Any reparse point is taken for a link: resolving one that is not a
        // link gives the path itself.
        result.isLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        result.isRegular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        result.isReadOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        result.device = info.dwVolumeSerialNumber;
        result.node = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        return {};
    }

    // The full path with every link resolved, in one step: Windows has no
    // call that reads one link of a chain, and wine shows a POSIX link as
    // the file it names.
    std::error_code readLink(const std::string& path, std::string& result) override {
        std::wstring finalName;
        if (const std::error_code error = finalPathAt(*this, path, finalName)) {
            return error;
        }
        return toUtf8(finalName, result)
                   ? std::error_code()
                   : std::make_error_code(std::errc::no_such_file_or_directory);
    }

    std::error_code openForWriting(const std::string& path, Handle& result) override {
        return openFile(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, result);
    }

    std::error_code openForReading(const std::string& path, Handle& result) override {
        return openFile(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, result);
    }

    std::error_code createNew(const std::string& path, Handle& result) override {
        return openFile(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, result);
    }

    std::error_code openFolder(const std::string& /*path*/, Handle& result) override {
        // A move onto a new name is made write-through; Windows has no call
        // that syncs a folder's entries.
        result = noHandle;
        return std::make_error_code(std::errc::not_supported);
    }

    // ReplaceFileW gives the new file the replaced one's security descriptor
    // and attributes as it moves it in place, so nothing is carried over
    // beforehand.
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
        std::wstring source;
        std::wstring target;
        if (const std::error_code error = fullPathOf(from, source)) {
            return error;
        }
        if (const std::error_code error = fullPathOf(to, target)) {
            return error;
        }
        // An existing file keeps its security descriptor and attributes
        // through ReplaceFileW; a move over it would drop them. A new name
        // is never moved over a file that appeared since.
        if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return checked(::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH));
        }
        if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr, 0, nullptr, nullptr) != 0) {
            return {};
        }
        // With no backup name, both errors mean that the replaced file has
        // left the target's name (removed, or moved to a name of the
        // system's) and the new one is still under its own: it is moved in.
        const DWORD error = ::GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
            error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            return checked(::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH));
        }
        return lastError();
    }

    std::error_code remove(const std::string& path) override {
        try {
            std::wstring wide;
            if (const std::error_code error = widened(path, wide)) {
                return error;
            }
            return checked(::DeleteFileW(wide.c_str()));
        } catch (...) {
            // Called on the way out of a failed save, which must not throw.
            return std::make_error_code(std::errc::not_enough_memory);
        }
    }

    // A lock file opened for writing with no sharing: no other open of it,
    // for reading or writing, succeeds while it is held, and only a user who
    // may write the folder can create it. It is deleted as its handle closes,
    // which the system does for a process that died too, so that it leaves
    // nothing behind. A link under its name is opened, not followed.
    std::error_code lock(const std::string& path, Handle& result) override {
        result = noHandle;
        std::wstring wide;
        if (const std::error_code error = widened(path, wide)) {
            return error;
        }
        const HANDLE file = ::CreateFileW(
            wide.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            return error == ERROR_SHARING_VIOLATION
                       ? std::make_error_code(std::errc::resource_unavailable_try_again)
                       : translated(error);
        }
        result = reinterpret_cast<Handle>(file);
        return {};
    }

    void unlock(const std::string& /*path*/, Handle lock) override {
        static_cast<void>(::CloseHandle(native(lock)));
    }

    std::uint32_t user() const override { return 0; }

    void holdSignals() override { SignalHold::begin(); }
    void releaseSignals() override { SignalHold::end(); }
};

}  // namespace

FileSystem& FileSystem::platform() {
    static WindowsFileSystem files;
    return files;
}

}  // namespace verantis

// A folder's names on Windows: FindFirstFileExW with the basic information
// only and large fetches, each name converted to UTF-8 as it is read.
#include <windows.h>

#include <string>

#include "console/folder_names.h"

namespace verantis {

namespace {

std::wstring wideOf(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          wide.data(), size);
    return wide;
}

}  // namespace

struct FolderNames::Platform {
    HANDLE search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    // Whether `found` holds an entry that next() has not yet passed.
    bool pending = false;
    bool failed = false;
    std::string name;
};

FolderNames::FolderNames(std::string_view folder) : platform(std::make_unique<Platform>()) {
    // A folder typed holds UTF-8 that is no text only where it names no
    // folder: its wide form is then empty, and its pattern finds nothing.
    const std::wstring pattern = (folder.empty() ? std::wstring() : wideOf(folder)) + L"*";
    if (!folder.empty() && pattern.size() == 1) {
        platform->failed = true;
        return;
    }
    platform->search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &platform->found,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A folder with no entry at all (a drive's root may have no "." and
    // "..") reports a file not found: an empty folder, no failure.
    platform->failed =
        platform->search == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_NOT_FOUND;
    platform->pending = platform->search != INVALID_HANDLE_VALUE;
}

FolderNames::~FolderNames() {
    if (platform->search != INVALID_HANDLE_VALUE) {
        ::FindClose(platform->search);
    }
}

bool FolderNames::next() {
    while (platform->search != INVALID_HANDLE_VALUE && !platform->failed) {
        if (!platform->pending && ::FindNextFileW(platform->search, &platform->found) == 0) {
            platform->failed = ::GetLastError() != ERROR_NO_MORE_FILES;
            return false;
        }
        platform->pending = false;
        const std::wstring_view wide = platform->found.cFileName;
        if (wide == L"." || wide == L"..") {
            continue;
        }
        const int size =
            ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                  static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        if (size <= 0) {
            continue;  // an unpaired surrogate
        }
        platform->name.resize(static_cast<std::size_t>(size));
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                              static_cast<int>(wide.size()), platform->name.data(), size, nullptr,
                              nullptr);
        return true;
    }
    return false;
}

bool FolderNames::failed() const {
    return platform->failed;
}

std::string_view FolderNames::name() const {
    return platform->name;
}

bool FolderNames::isFolder() const {
    return (platform->found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace verantis

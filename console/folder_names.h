#pragma once

#include <memory>
#include <string_view>

namespace verantis {

// The names in one folder, read with the platform's own calls (readdir on
// POSIX, FindFirstFileExW on Windows): a folder of 100,000 names is read as
// fast as a shell reads it, with no path built for an entry and its kind
// looked up only when asked for. "." and ".." are not among the names.
class FolderNames {
  public:
    // Opens `folder` (UTF-8, '/' between its parts, the current folder when
    // empty) to be read.
    explicit FolderNames(std::string_view folder);
    ~FolderNames();
    FolderNames(const FolderNames&) = delete;
    FolderNames& operator=(const FolderNames&) = delete;

    // Moves to the next entry: false at the end, or where the folder could
    // not be opened or a read failed part-way (an interrupted one among
    // them), which failed() then tells. A name that is no UTF-16 on Windows
    // (an unpaired surrogate) could not be typed, and is passed over.
    bool next();
    // Whether the folder could not be opened or read to its end: the names
    // seen before the failure are then not all the folder's.
    bool failed() const;

    // The entry's name in UTF-8 on Windows, as its bytes elsewhere; valid
    // until the next call of next().
    std::string_view name() const;
    // Whether the entry is a folder, or a link to one. On POSIX this costs an
    // fstatat where the listing does not tell the kind (DT_UNKNOWN) or the
    // entry is a link; an entry whose kind cannot be learned then (a broken
    // link, or a name gone since the listing) is taken as no folder.
    bool isFolder() const;

  private:
    struct Platform;
    std::unique_ptr<Platform> platform;
};

}  // namespace verantis

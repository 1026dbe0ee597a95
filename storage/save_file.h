#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "storage/atomic_file_writer.h"
#include "storage/file_system.h"

namespace verantis {

// What a save prints: `saved` (followed by the file's path when
// `savedNamesFile`) once the file is durably in place, otherwise `errorPrefix`
// followed by `failure`, or by the message of whatever else went wrong, such
// as memory running out.
struct SaveMessages {
    std::string_view saved;
    bool savedNamesFile = false;
    std::string_view errorPrefix;
    std::string_view failure;
};

// The failure of a save that waited for another save in the same folder for
// all of FileSystem::lockWait().
inline constexpr std::string_view folderBusy = "Another save in the same folder has not finished";

// Replaces the file at `path()` with what `content` writes, through the one
// save protocol of AtomicFileWriter, and reports on `out`. The path is built
// inside, so that running out of memory for it is reported like any other
// failure; an empty path (a name that cannot be a file name) fails at once.
// Never throws; returns whether the file was saved.
bool saveFile(const std::function<std::string()>& path,
              const std::function<void(AtomicFileWriter&)>& content, const SaveMessages& messages,
              std::ostream& out, FileSystem& files = FileSystem::platform());

}  // namespace verantis

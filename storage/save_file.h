#pragma once

#include <functional>
#include <optional>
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

// What a save reports after `errorPrefix` when it waited for another save in
// the same folder for all of FileSystem::lockWait().
inline constexpr std::string_view folderBusy = "Another save in the same folder has not finished";

// Replaces the file at `path` with what `content` writes, through the one
// save protocol of AtomicFileWriter, and reports on `out`. No path (a name
// that cannot be a file name) fails at once. A failure of the save is
// reported, not thrown; only what no save expects (memory running out) is
// thrown, for the caller to report after `errorPrefix` with its message, and
// so is what `content` throws. Returns whether the file was saved.
bool saveFile(const std::optional<std::string>& path,
              const std::function<void(AtomicFileWriter&)>& content, const SaveMessages& messages,
              std::ostream& out, FileSystem& files = FileSystem::platform());

}  // namespace verantis

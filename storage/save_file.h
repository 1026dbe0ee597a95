#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "storage/atomic_file_writer.h"
#include "storage/file_system.h"

namespace verantis {

// What a save prints: `saved` (followed by the file's path when
// `savedNamesFile`) once the file is durably in place, otherwise
// `errorPrefix` and then the reason: the message of the error the content
// returned, or of the program's own (ProgramError: a wait for the lock that
// ran out, another user's link), and `failure` for any other failure of the
// save.
struct SaveMessages {
    std::string_view saved;
    bool savedNamesFile = false;
    std::string_view errorPrefix;
    std::string_view failure;
};

// Replaces the file at `path` with what `content` writes, through the one
// save protocol of AtomicFileWriter, and reports on `out`. No path (a name
// that cannot be a file name) fails at once. A failure of the save is
// reported, not thrown; only what no save expects (memory running out) is
// thrown, for the caller to report after `errorPrefix` with its message.
// Returns whether the file holds the new content: after a save, and after
// one whose only failure was the folder's sync after the move.
bool saveFile(const std::optional<std::string>& path, const AtomicFileWriter::Content& content,
              const SaveMessages& messages, std::ostream& out,
              FileSystem& files = FileSystem::platform());

}  // namespace verantis

/*
 * Runs one save through AtomicFileWriter and turns its outcome into one printed line and a
 * separate answer on whether the file was replaced.
 */
#include "storage/save_file.h"

#include "storage/program_error.h"

namespace verantis {

bool saveFile(const std::optional<std::string>& path, const AtomicFileWriter::Content& content,
              const SaveMessages& messages, std::ostream& out, FileSystem& files) {
    // What the content returned, told from the writer's own failures.
    std::error_code unmade;
    bool replaced = false;
    const std::error_code failed = [&] {
        // A missing path yields a generic code, which prints messages.failure below.
        if (!path) {
            return std::make_error_code(std::errc::invalid_argument);
        }
        AtomicFileWriter file(*path, files);
        const std::error_code committed = file.commit([&](AtomicFileWriter& writer) {
            unmade = content(writer);
            return unmade;
        });
        // Read even when the commit failed, since the file may be replaced by then.
        replaced = file.replaced();
        return committed;
    }();
    if (!failed) {
        out << messages.saved << (messages.savedNamesFile ? *path : std::string()) << std::endl;
    } else if (failed == unmade || failed.category() == programErrorCategory()) {
        // An unset unmade is zero and cannot equal a failure, so a match is a code content
        // returned.
        out << messages.errorPrefix << failed.message() << std::endl;
    } else {
        out << messages.errorPrefix << messages.failure << std::endl;
    }
    return replaced;
}

}  // namespace verantis

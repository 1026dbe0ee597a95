#include "storage/save_file.h"

namespace verantis {

void saveFile(const std::optional<std::string>& path,
              const std::function<void(AtomicFileWriter&)>& content, const SaveMessages& messages,
              std::ostream& out, FileSystem& files) {
    const bool saved = [&] {
        if (!path) {
            return false;
        }
        AtomicFileWriter file(*path, files);
        // Writes nothing once the writer has failed.
        content(file);
        return !file.commit();
    }();
    if (saved) {
        out << messages.saved << (messages.savedNamesFile ? *path : std::string()) << std::endl;
    } else {
        out << messages.errorPrefix << messages.failure << std::endl;
    }
}

}  // namespace verantis

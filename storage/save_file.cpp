#include "storage/save_file.h"

namespace verantis {

bool saveFile(const std::optional<std::string>& path,
              const std::function<void(AtomicFileWriter&)>& content, const SaveMessages& messages,
              std::ostream& out, FileSystem& files) {
    bool busy = false;
    const bool saved = [&] {
        if (!path) {
            return false;
        }
        AtomicFileWriter file(*path, files);
        // Writes nothing once the writer has failed.
        content(file);
        const bool committed = !file.commit();
        busy = file.foundFolderBusy();
        return committed;
    }();
    if (saved) {
        out << messages.saved << (messages.savedNamesFile ? *path : std::string()) << std::endl;
    } else {
        out << messages.errorPrefix << (busy ? folderBusy : messages.failure) << std::endl;
    }
    return saved;
}

}  // namespace verantis

#include "storage/save_file.h"

#include <stdexcept>

namespace verantis {

bool saveFile(const std::function<std::string()>& path,
              const std::function<void(AtomicFileWriter&)>& content, const SaveMessages& messages,
              std::ostream& out, FileSystem& files) {
    try {
        const std::string target = path();
        bool busy = false;
        const bool saved = [&] {
            if (target.empty()) {
                return false;
            }
            AtomicFileWriter file(target, files);
            if (!file.isOpen()) {
                busy = file.foundFolderBusy();
                return false;
            }
            content(file);
            return file.commit();
        }();
        if (!saved) {
            throw std::runtime_error(busy ? std::string(folderBusy)
                                          : std::string(messages.failure));
        }
        out << messages.saved << (messages.savedNamesFile ? target : std::string()) << std::endl;
        return true;
    } catch (const std::exception& e) {
        out << messages.errorPrefix << e.what() << std::endl;
        return false;
    }
}

}  // namespace verantis

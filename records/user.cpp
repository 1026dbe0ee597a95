#include "records/user.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "records/atomic_file_writer.h"

namespace verantis {

User::User(std::string name) : name(std::move(name)) {}

void User::incrementMessages() {
    if (messageCount < std::numeric_limits<std::int32_t>::max()) {
        ++messageCount;
    }
}

std::string User::dataFilePath() const {
    if (!AtomicFileWriter::isPlainFileName(name)) {
        return {};
    }
    return name + "_data.txt";
}

void User::loadUserData(std::ostream& out) {
    try {
        const std::string path = dataFilePath();
        std::ifstream file;
        if (!path.empty()) {
            file.open(path);
        }
        if (!file.is_open()) {
            out << "No previous data found. Starting fresh!" << std::endl;
            return;
        }
        // A stream turns an exception inside a read (memory running out) into
        // a failed read, which would load a count of 0 that a later save
        // writes over the real one. With badbit as an exception it is
        // rethrown instead and reaches the handler below. A read error of the
        // file itself (a folder with the file's name) stays an empty file.
        file.exceptions(std::ios::badbit);
        std::string savedName;
        std::string countLine;
        bool haveCountLine = false;
        try {
            // Read by lines, so that a name with spaces does not shift the count.
            haveCountLine = std::getline(file, savedName) && std::getline(file, countLine);
        } catch (const std::ios_base::failure&) {
            // Unreadable: read as an empty file, without a count line.
        }
        if (haveCountLine) {
            // Formatted extraction: a line with no number yields 0, a blank
            // line leaves the count alone, an out-of-range one is clamped.
            std::istringstream countStream(countLine);
            countStream.exceptions(std::ios::badbit);
            countStream >> messageCount;
        }
        file.close();
        out << "Welcome back! Previous messages: " << messageCount << std::endl;
    } catch (const std::exception& e) {
        out << "Error loading: " << e.what() << std::endl;
    }
}

void User::saveUserData(std::ostream& out) const {
    try {
        const std::string path = dataFilePath();
        if (path.empty()) {
            throw std::runtime_error("Cannot save file");
        }
        AtomicFileWriter file(path);
        if (!file.isOpen()) {
            throw std::runtime_error("Cannot save file");
        }
        file.write(name + "\n" + std::to_string(messageCount) + "\n");
        if (!file.commit()) {
            throw std::runtime_error("Cannot save file");
        }
        out << "User data saved!" << std::endl;
    } catch (const std::exception& e) {
        out << " Error saving: " << e.what() << std::endl;
    }
}

}  // namespace verantis

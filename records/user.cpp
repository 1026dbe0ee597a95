#include "records/user.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "storage/open_file.h"
#include "storage/save_file.h"

namespace verantis {

namespace {

void throwIf(const std::error_code& error) {
    if (error) {
        throw std::runtime_error(error.message());
    }
}

// Reads the first two lines of the open file, if it is a regular one: a
// folder, a device or a pipe holds no data of this program's.
std::error_code readOpened(FileSystem& files, const OpenFile& file, bool& regular,
                           std::string& content) {
    FileSystem::Status status;
    if (const std::error_code error = files.status(file.handle(), status)) {
        return error;
    }
    regular = status.isRegular;
    char chunk[4096];
    std::size_t lineEnds = 0;
    while (regular && lineEnds < 2) {
        std::size_t got = 0;
        const std::error_code error = files.read(file.handle(), chunk, sizeof chunk, got);
        if (error == std::errc::interrupted) {
            continue;
        }
        if (error || got == 0) {
            return error;
        }
        content.append(chunk, got);
        lineEnds += static_cast<std::size_t>(std::count(chunk, chunk + got, '\n'));
    }
    return {};
}

}  // namespace

User::User(std::string userName, FileSystem& fileSystem)
    : name(std::move(userName)), files(fileSystem) {}

void User::incrementMessages() {
    if (messageCount < std::numeric_limits<std::int32_t>::max()) {
        ++messageCount;
    }
}

std::optional<std::string> User::dataFilePath() const {
    if (!files.isPlainFileName(name)) {
        return std::nullopt;
    }
    return name + "_data.txt";
}

bool User::readDataFile(const std::string& path, std::string& content) {
    // Nothing is written through it, so a failed close loses nothing.
    OpenFile file(files);
    const std::error_code opened = files.openForReading(path, file.slot());
    // A name too long for any file has no file either.
    if (isOneOf(opened, {std::errc::no_such_file_or_directory, std::errc::not_a_directory,
                         std::errc::filename_too_long})) {
        return false;
    }
    // There, but not to be read: no data, and a file not to be replaced.
    if (opened == std::errc::permission_denied) {
        storedDataUnread = true;
        return false;
    }
    throwIf(opened);
    bool regular = false;
    throwIf(readOpened(files, file, regular, content));
    return regular;
}

void User::readData(std::istream& in) {
    std::string savedName;
    std::string countLine;
    if (std::getline(in, savedName) && std::getline(in, countLine)) {
        // Formatted extraction: a line with no number yields 0, a blank line
        // leaves the count alone, an out-of-range one is clamped.
        std::istringstream countStream(countLine);
        countStream.exceptions(in.exceptions());
        countStream >> messageCount;
    }
}

std::string User::formattedData() const {
    const std::string lineEnd(files.textLineEnd());
    return name + lineEnd + std::to_string(messageCount) + lineEnd;
}

void User::loadUserData(std::ostream& out) {
    try {
        const std::optional<std::string> path = dataFilePath();
        std::string content;
        if (!path || !readDataFile(*path, content)) {
            out << "No previous data found. Starting fresh!" << std::endl;
            return;
        }
        // A stream turns an exception inside a read (memory running out) into
        // a failed read, which would load a count of 0 that a later save
        // writes over the real one. With badbit as an exception it reaches
        // the handler below instead.
        std::istringstream in(content);
        in.exceptions(std::ios::badbit);
        readData(in);
        out << "Welcome back! Previous messages: " << messageCount << std::endl;
    } catch (const std::exception& e) {
        storedDataUnread = true;
        out << "Error loading: " << e.what() << std::endl;
    }
}

void User::saveUserData(std::ostream& out) const {
    const SaveMessages report{"User data saved!", false, " Error saving: ", "Cannot save file"};
    try {
        saveFile(
            storedDataUnread ? std::nullopt : dataFilePath(),
            [this](AtomicFileWriter& file) { file.write(formattedData()); }, report, out, files);
    } catch (const std::exception& e) {
        // Memory running out, in building the path or in the save.
        out << report.errorPrefix << e.what() << std::endl;
    }
}

}  // namespace verantis

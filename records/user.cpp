#include "records/user.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "storage/link_chain.h"
#include "storage/open_file.h"
#include "storage/program_error.h"
#include "storage/save_file.h"

namespace verantis {

namespace {

// Refuses the file opened as `opened` where `path` reaches it through a link
// that followLinks refuses.
std::error_code throughAllowedLinks(FileSystem& files, const std::string& path,
                                    const FileSystem::Status& opened) {
    FileSystem::Status named;
    if (const std::error_code unknown = files.status(path, named)) {
        return unknown;
    }
    std::string reached = path;
    return named.isLink ? followLinks(files, reached, named, &opened) : std::error_code();
}

// Reads the whole of the open file, if it is a regular one (a folder, a
// device or a pipe holds no data of this program's), up to one byte past
// the bound, so that a larger file is told from one of exactly that size.
std::error_code readOpened(FileSystem& files, const std::string& path, const OpenFile& file,
                           bool& regular, std::string& content) {
    FileSystem::Status status;
    if (const std::error_code error = files.status(file.handle(), status)) {
        return error;
    }
    if (const std::error_code refused = throughAllowedLinks(files, path, status)) {
        return refused;
    }
    regular = status.isRegular;
    char chunk[4096];
    while (regular && content.size() <= User::maxDataSize) {
        std::size_t got = 0;
        const std::size_t wanted = std::min(sizeof chunk, User::maxDataSize + 1 - content.size());
        const std::error_code error =
            retryingInterrupts([&] { return files.read(file.handle(), chunk, wanted, got); });
        if (error || got == 0) {
            return error;
        }
        content.append(chunk, got);
    }
    return {};
}

// The lines of a data file, each ended by the platform's text line end.
std::string dataText(const std::string& name, std::int32_t count, std::string_view lineEnd) {
    std::string text = name;
    text.append(lineEnd).append(std::to_string(count)).append(lineEnd);
    return text;
}

// The count in the text of a data file, or `unchanged` where it holds none.
std::int32_t countIn(std::istream& in, std::int32_t unchanged) {
    std::string savedName;
    std::string countLine;
    std::int32_t count = unchanged;
    if (std::getline(in, savedName) && std::getline(in, countLine)) {
        // Formatted extraction: a line with no number yields 0, a blank line
        // leaves the count alone, an out-of-range one is clamped.
        std::istringstream countStream(countLine);
        countStream.exceptions(in.exceptions());
        countStream >> count;
    }
    return count;
}

// The count in `content`. A stream turns an exception inside a read (memory
// running out) into a failed read, which would give a count of 0 that a
// later save writes over the real one; with badbit as an exception it
// reaches the caller instead.
std::int32_t countInText(const std::string& content, std::int32_t unchanged) {
    std::istringstream in(content);
    in.exceptions(std::ios::badbit);
    return countIn(in, unchanged);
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

User::Stored User::readDataFile(const std::string& path, std::string& content,
                                std::error_code& failure) const {
    // Nothing is written through it, so a failed close loses nothing.
    OpenFile file(files);
    failure = files.openForReading(path, file.slot());
    // A name too long for any file has no file either.
    if (isOneOf(failure, {std::errc::no_such_file_or_directory, std::errc::not_a_directory,
                          std::errc::filename_too_long})) {
        return Stored::missing;
    }
    if (failure == std::errc::permission_denied) {
        // Unless the kernel refused another user's link (followLinks).
        FileSystem::Status named;
        std::string reached = path;
        if (!files.status(path, named) && named.isLink) {
            if (const std::error_code refused = followLinks(files, reached, named, nullptr)) {
                failure = refused;
                return Stored::failed;
            }
        }
        return Stored::unreadable;
    }
    bool regular = false;
    if (!failure) {
        failure = readOpened(files, path, file, regular, content);
    }
    if (!failure && content.size() > maxDataSize) {
        failure = ProgramError::dataFileTooLarge;
    }
    if (failure) {
        return Stored::failed;
    }
    return regular ? Stored::read : Stored::missing;
}

std::error_code User::storedCount(const std::string& path, std::int32_t& count) const {
    std::string content;
    std::error_code failure;
    switch (readDataFile(path, content, failure)) {
        case Stored::missing:
            count = 0;
            return {};
        case Stored::unreadable:
            return std::make_error_code(std::errc::permission_denied);
        case Stored::failed:
            return failure;
        case Stored::read:
            break;
    }
    count = countInText(content, 0);
    return {};
}

void User::readData(std::istream& in) {
    messageCount = countIn(in, messageCount);
}

void User::loadUserData(std::ostream& out) {
    try {
        const std::optional<std::string> path = dataFilePath();
        std::string content;
        std::error_code failure;
        const Stored stored = path ? readDataFile(*path, content, failure) : Stored::missing;
        // There, but not read: a file not to be replaced.
        storedDataUnread = stored == Stored::unreadable || stored == Stored::failed;
        if (stored == Stored::failed) {
            out << "Error loading: " << failure.message() << std::endl;
            return;
        }
        if (stored != Stored::read) {
            out << "No previous data found. Starting fresh!" << std::endl;
            return;
        }
        messageCount = countInText(content, messageCount);
        countInFile = messageCount;
        out << "Welcome back! Previous messages: " << messageCount << std::endl;
    } catch (const std::exception& e) {
        // Memory running out.
        storedDataUnread = true;
        out << "Error loading: " << e.what() << std::endl;
    }
}

void User::saveUserData(std::ostream& out) {
    const SaveMessages report{"User data saved!", false, " Error saving: ", "Cannot save file"};
    try {
        const std::optional<std::string> path = storedDataUnread ? std::nullopt : dataFilePath();
        std::int32_t total = messageCount;
        // Also after a save that failed once its file was moved into place:
        // the file holds the total then, and a second save must not add the
        // same messages again.
        const bool inFile = saveFile(
            path,
            [&](AtomicFileWriter& file) {
                // Read under the file's lock, which every save holds: no
                // other session can save between this read and this save's
                // move.
                std::int32_t stored = 0;
                if (const std::error_code unread = storedCount(*path, stored)) {
                    return unread;
                }
                const std::int64_t sum = std::int64_t{stored} + messageCount - countInFile;
                total = static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
                file.write(dataText(name, total, files.textLineEnd()));
                return std::error_code();
            },
            report, out, files);
        if (inFile) {
            messageCount = total;
            countInFile = total;
        }
    } catch (const std::exception& e) {
        // Memory running out.
        out << report.errorPrefix << e.what() << std::endl;
    }
}

}  // namespace verantis

#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "storage/file_system.h"

namespace verantis {

// The person at the keyboard and the number of messages the bots have answered
// for that name, kept across runs in "<name>_data.txt": the name on line 1, the
// count on line 2.
class User {
  public:
    explicit User(std::string userName, FileSystem& fileSystem = FileSystem::platform());

    std::string getName() const { return name; }
    std::int32_t getMessageCount() const { return messageCount; }

    // Stays at the largest value instead of overflowing.
    void incrementMessages();

    // Restores the count from the data file and reports on `out` whether one
    // was found. A missing or unreadable file, or something other than a
    // regular file under its name, is no data; any other failure to open or
    // read it is reported as an error and leaves the count alone, so that a
    // later save cannot write 0 over the stored count. Never throws.
    void loadUserData(std::ostream& out);

    // Replaces the data file with the current name and count and reports the
    // outcome on `out`. Never throws; a failed save leaves the old file intact.
    // After a load that found a file it could not read (an error, or a file
    // the user may not read), the file is never replaced: its count was not
    // read, so the count in memory would write over it.
    void saveUserData(std::ostream& out) const;

    // The count from the text of a data file, read by lines so that a name
    // with spaces does not shift it, whether they end with LF or CRLF: a
    // second line with no number yields 0, a blank one or none leaves the
    // count alone, and one out of range is clamped. A failing stream throws
    // if `in` has badbit among its exceptions.
    void readData(std::istream& in);

    // The text of a data file, each line ended as the file system's text
    // files end them.
    std::string formattedData() const;

  private:
    // None when the name cannot form a file name on this platform
    // (FileSystem::isPlainFileName).
    std::optional<std::string> dataFilePath() const;
    // False when there is no data file to read; throws on a failed read.
    bool readDataFile(const std::string& path, std::string& content);

    std::string name;
    std::int32_t messageCount = 0;
    // Set when a data file was there but could not be read.
    bool storedDataUnread = false;
    FileSystem& files;
};

}  // namespace verantis

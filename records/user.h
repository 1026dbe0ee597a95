#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "storage/file_system.h"
#include "storage/program_error.h"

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
    // read it, a file larger than maxDataSize, or another user's link in a
    // shared folder, is reported as an error
    // and leaves the count alone, so that a later save cannot write 0 over
    // the stored count. Never throws.
    void loadUserData(std::ostream& out);

    // Adds the messages counted since the last load or save to the count the
    // data file holds now, writes that total and reports the outcome on
    // `out`; the count becomes the total. The file is read again while the
    // file's lock is held, so that another session of the same user saving
    // at the same time loses none of its messages either; in a session of
    // its own the count read is the one loaded. A file that has disappeared
    // counts as 0; one that cannot be read again fails the save with the
    // reason, as a load reports it. Never throws; a failed save leaves the
    // old file and the count intact, but for one that failed only in the
    // folder's sync after the move: the file then holds the total, and so
    // does the count. After a load that found a file it could
    // not read (an error, or a file the user may not read), the file is
    // never replaced: its count was not read, so the count in memory would
    // write over it.
    void saveUserData(std::ostream& out);

    // The count from the text of a data file, read by lines so that a name
    // with spaces does not shift it, whether they end with LF or CRLF: a
    // second line with no number yields 0, a blank one or none leaves the
    // count alone, and one out of range is clamped. A failing stream throws
    // if `in` has badbit among its exceptions.
    void readData(std::istream& in);

    // The most of a data file that is read: far more than any name and
    // count, so that a file of any size leaves the program as small.
    static constexpr std::size_t maxDataSize = dataFileLimit;

  private:
    enum class Stored { missing, unreadable, read, failed };

    // None when the name cannot form a file name on this platform
    // (FileSystem::isPlainFileName).
    std::optional<std::string> dataFilePath() const;
    // The one reading of the data file, for the load and the save: what is
    // under `path` is no data file (nothing, or not a regular file), a file
    // the user may not read, one read into `content`, or one that failed to
    // open or read, is reached through a link that another user owns in a
    // shared folder (ProgramError::othersLink, see followLinks), or is larger
    // than maxDataSize (ProgramError::dataFileTooLarge), with that error in
    // `failure`.
    Stored readDataFile(const std::string& path, std::string& content,
                        std::error_code& failure) const;
    // The count in the file at `path` now, into `count`: 0 for no data
    // file; the error of a file that cannot be read.
    std::error_code storedCount(const std::string& path, std::int32_t& count) const;

    std::string name;
    std::int32_t messageCount = 0;
    // The count as last loaded or saved: what the file held then.
    std::int32_t countInFile = 0;
    // Set when a data file was there but could not be read.
    bool storedDataUnread = false;
    FileSystem& files;
};

}  // namespace verantis

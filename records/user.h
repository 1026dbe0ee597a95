#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace verantis {

// The person at the keyboard and the number of messages the bots have answered
// for that name, kept across runs in "<name>_data.txt": the name on line 1, the
// count on line 2.
class User {
  public:
    explicit User(std::string name);

    std::string getName() const { return name; }
    std::int32_t getMessageCount() const { return messageCount; }

    // Stays at the largest value instead of overflowing.
    void incrementMessages();

    // Restores the count from the data file and reports on `out` whether one
    // was found. Never throws.
    void loadUserData(std::ostream& out);

    // Replaces the data file with the current name and count and reports the
    // outcome on `out`. Never throws; a failed save leaves the old file intact.
    void saveUserData(std::ostream& out) const;

  private:
    // Empty when the name cannot form a file name ('/' or NUL inside).
    std::string dataFilePath() const;

    std::string name;
    std::int32_t messageCount = 0;
};

}  // namespace verantis

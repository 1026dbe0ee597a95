#include "records/user.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "records/chat_history.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using testing::ScratchDir;

struct LoadCase {
    const char* what;
    std::string fileContent;
    const char* expectedLine;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.what;
}

class UserLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(UserLoad, RestoresCountFromDataFile) {
    ScratchDir scratch;
    ScratchDir::write("Ann Lee_data.txt", GetParam().fileContent);
    User user("Ann Lee");
    std::ostringstream out;
    user.loadUserData(out);
    EXPECT_EQ(out.str(), GetParam().expectedLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserLoad,
    ::testing::Values(
        LoadCase{"saved by the program", "Ann Lee\n3\n", "Welcome back! Previous messages: 3\n"},
        LoadCase{"count followed by words", "Ann Lee\n7 more words\n",
                 "Welcome back! Previous messages: 7\n"},
        LoadCase{"empty file", "", "Welcome back! Previous messages: 0\n"},
        LoadCase{"name line only", "Ann Lee\n", "Welcome back! Previous messages: 0\n"},
        LoadCase{"count not a number", "Ann Lee\nmany\n", "Welcome back! Previous messages: 0\n"},
        LoadCase{"negative count", "Ann Lee\n-4\n", "Welcome back! Previous messages: -4\n"},
        LoadCase{"last line without line end", "Ann Lee\n12",
                 "Welcome back! Previous messages: 12\n"},
        LoadCase{"count past 32 bits", "Ann Lee\n99999999999\n",
                 "Welcome back! Previous messages: 2147483647\n"}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(User, MissingFileStartsFresh) {
    ScratchDir scratch;
    User user("Ann");
    std::ostringstream out;
    user.loadUserData(out);
    EXPECT_EQ(out.str(), "No previous data found. Starting fresh!\n");
    EXPECT_EQ(user.getMessageCount(), 0);
}

TEST(User, SaveWritesNameAndCountAndLoadsBack) {
    ScratchDir scratch;
    User user("Ann Lee");
    for (int i = 0; i < 3; ++i) {
        user.incrementMessages();
    }
    std::ostringstream out;
    user.saveUserData(out);
    EXPECT_EQ(out.str(), "User data saved!\n");
    EXPECT_EQ(ScratchDir::read("Ann Lee_data.txt"), "Ann Lee\n3\n");
    EXPECT_EQ(scratch.listing(), "Ann Lee_data.txt\n");

    User again("Ann Lee");
    std::ostringstream reload;
    again.loadUserData(reload);
    again.incrementMessages();
    EXPECT_EQ(reload.str(), "Welcome back! Previous messages: 3\n");
    EXPECT_EQ(again.getMessageCount(), 4);
}

TEST(User, SaveReplacesEarlierContentWhole) {
    ScratchDir scratch;
    ScratchDir::write("Ann_data.txt", "Ann\n123456789\nleftover line\n");
    User user("Ann");
    user.incrementMessages();
    std::ostringstream out;
    user.saveUserData(out);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), "Ann\n1\n");
}

TEST(User, NameThatCannotBeAFileNameIsNeverOpened) {
    ScratchDir scratch;
    std::filesystem::create_directory("sub");
    ScratchDir::write("sub/x_data.txt", "x\n9\n");
    ScratchDir::write("a", "must stay\n");
    std::vector<std::string> names = {"sub/x", std::string("a\0b", 3)};
#ifdef _WIN32
    // A folder, a drive and an alternate stream of the file "a".
    names.insert(names.end(), {"sub\\x", "c:x", "a:x"});
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        User user(name);
        std::ostringstream out;
        user.loadUserData(out);
        user.saveUserData(out);
        EXPECT_EQ(out.str(),
                  "No previous data found. Starting fresh!\n Error saving: Cannot save file\n");
    }
    EXPECT_EQ(ScratchDir::read("sub/x_data.txt"), "x\n9\n");
    EXPECT_EQ(ScratchDir::read("a"), "must stay\n");
    EXPECT_EQ(scratch.listing(), "a\nsub\nsub/x_data.txt\n");
}

TEST(User, UnwritableTargetReportsFailureAndKeepsCount) {
    ScratchDir scratch;
    std::filesystem::create_directory("Ann_data.txt");
    User user("Ann");
    user.incrementMessages();
    std::ostringstream out;
    user.saveUserData(out);
    EXPECT_EQ(out.str(), " Error saving: Cannot save file\n");
    EXPECT_EQ(user.getMessageCount(), 1);
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
}

// A read-only file is not replaced, on any platform (the fault suite checks
// the same of the built program as an ordinary user).
TEST(User, WriteProtectedFilesAreNotReplaced) {
    namespace fs = std::filesystem;
    ScratchDir scratch;
    for (const char* file : {"Ann_data.txt", "log.txt"}) {
        ScratchDir::write(file, "earlier\n");
        fs::permissions(file,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
#ifndef _WIN32
    // Windows refuses a read-only file to everyone; POSIX lets root write it.
    if (std::ofstream("log.txt", std::ios::app)) {
        GTEST_SKIP() << "this user may write read-only files (root)";
    }
#endif
    User user("Ann");
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    std::ostringstream out;
    user.saveUserData(out);
    history.saveToFile("log", out);
    EXPECT_EQ(
        out.str(),
        " Error saving: Cannot save file\nError saving conversation: Cannot save conversation\n");
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), "earlier\n");
    EXPECT_EQ(ScratchDir::read("log.txt"), "earlier\n");
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
    for (const char* file : {"Ann_data.txt", "log.txt"}) {
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST(User, CountStopsAtLargestValue) {
    ScratchDir scratch;
    ScratchDir::write("Max_data.txt", "Max\n2147483646\n");
    User user("Max");
    std::ostringstream out;
    user.loadUserData(out);
    user.incrementMessages();
    user.incrementMessages();
    EXPECT_EQ(user.getMessageCount(), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace verantis

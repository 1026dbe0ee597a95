/*
 * Checks how a User's message count travels between memory and its data file, and what is printed
 * on the way. The first test reads the data from a string stream. The others use names relative to
 * the working directory, such as Ann_data.txt, so each makes a ScratchDir before it touches a
 * file. Failures that are hard to bring about with real files come from a FailingFileSystem handed
 * to the User. The results are compared as printed lines, as the count in memory, and as the bytes
 * and names left in the folder.
 */
#include "records/user.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include "records/chat_history.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skipped_rows.h"
#include "tests/support/text_mode.h"

namespace verantis {
namespace {

using testing::ScratchDir;

// The data file's text, read without a file.
TEST(User, ReadsTheCountFromTheDataText) {
    // A row that expects 5 has no count in its text, so the 5 read earlier stays. Words in place
    // of a number give 0 instead, and a number outside 32 bits stops at the nearer limit:
    // 99999999999 becomes 2147483647. The lowest value is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit a 32-bit int, and the minus sign applies only after the
    // literal.
    const struct {
        const char* what;
        std::string text;
        std::int32_t count;
    } cases[] = {
        {"saved by the program", "Ann Lee\n3\n", 3},
        {"saved on Windows", "Ann Lee\r\n3\r\n", 3},
        {"count line blank, on Windows", "Ann Lee\r\n\r\n", 5},
        {"count followed by words", "Ann Lee\n7 more words\n", 7},
        {"empty file", "", 5},
        {"name line only", "Ann Lee\n", 5},
        {"count line blank", "Ann Lee\n\n", 5},
        {"count not a number", "Ann Lee\nmany\n", 0},
        {"negative count", "Ann Lee\n-4\n", -4},
        {"last line without line end", "Ann Lee\n12", 12},
        {"count past 32 bits", "Ann Lee\n99999999999\n", 2147483647},
        {"count below 32 bits", "Ann Lee\n-99999999999\n", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A count already there shows which texts leave it alone.
        User user("Ann Lee");
        std::istringstream earlier("Ann Lee\n5\n");
        user.readData(earlier);
        std::istringstream in(c.text);
        user.readData(in);
        EXPECT_EQ(user.getMessageCount(), c.count);
    }
}

// What the load says when the file is missing, unreadable, something other
// than a file, or fails to open or to read. Only a file read whole changes
// the count, so that a later save cannot write over the stored one.
TEST(User, LoadReportsEachKindOfMissingOrFailingFile) {
    namespace fs = std::filesystem;
    using Fault = testing::FailingFileSystem::Fault;
    const std::string fresh = "No previous data found. Starting fresh!\n";
    const std::string loaded = "Welcome back! Previous messages: 4\n";
    // The wording after the prefix comes from the standard library and differs between platforms,
    // so it is taken from the error code rather than spelled out.
    const auto errorLine = [](std::errc error) {
        return "Error loading: " + std::make_error_code(error).message() + "\n";
    };
    // Returns true so that a row can use it directly as its prepare step. The name is relative and
    // is resolved when the step runs, inside that row's own scratch folder.
    const auto dataFile = [] {
        ScratchDir::write("Ann_data.txt", "Ann\n4\n");
        return true;
    };
    const struct {
        const char* what;
        // False where this platform or user cannot make the case.
        std::function<bool()> prepare;
        // Each fault pairs the name of a file operation with the error it is to give. An empty
        // list leaves the outcome to what prepare put on the disk.
        std::vector<Fault> faults;
        std::string line;
    } cases[] = {
        {"missing", [] { return true; }, {}, fresh},
        {"unreadable",
         [&] {
             dataFile();
             fs::permissions("Ann_data.txt", fs::perms::none);
             // Root, or a platform without such modes, reads it all the same.
             return !std::ifstream("Ann_data.txt");
         },
         {},
         fresh},
        {"a folder", [] { return fs::create_directory("Ann_data.txt"); }, {}, fresh},
        {"a file whose read fails",
         [] {
             // Reading a process's memory at address 0 fails with EIO.
             std::error_code error;
             // With the error_code overload a refused link does not throw. Where there is no /proc
             // the link leads nowhere, is_regular_file is false, and the row is counted as
             // skipped.
             fs::create_symlink("/proc/self/mem", "Ann_data.txt", error);
             return !error && fs::is_regular_file("Ann_data.txt", error);
         },
         {},
         errorLine(std::errc::io_error)},
        {"permission denied",
         dataFile,
         {{"open for reading", std::errc::permission_denied}},
         fresh},
        {"open fails",
         dataFile,
         {{"open for reading", std::errc::io_error}},
         errorLine(std::errc::io_error)},
        {"no memory to open",
         dataFile,
         {{"open for reading", std::errc::not_enough_memory}},
         errorLine(std::errc::not_enough_memory)},
        {"no descriptor left",
         dataFile,
         {{"open for reading", std::errc::too_many_files_open}},
         errorLine(std::errc::too_many_files_open)},
        {"no descriptor left in the system",
         dataFile,
         {{"open for reading", std::errc::too_many_files_open_in_system}},
         errorLine(std::errc::too_many_files_open_in_system)},
        {"status of the open file fails",
         dataFile,
         {{"status of reading", std::errc::io_error}},
         errorLine(std::errc::io_error)},
        {"read fails", dataFile, {{"read", std::errc::io_error}}, errorLine(std::errc::io_error)},
        {"read interrupted", dataFile, {{"read", std::errc::interrupted}}, loaded},
        {"read whole", dataFile, {}, loaded},
    };
    testing::SkippedRows skipped(std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, made before prepare runs, so that no row finds the
        // Ann_data.txt of the one before.
        ScratchDir scratch;
        if (!c.prepare()) {
            skipped.skip(c.what, "this platform or user cannot make it");
            continue;
        }
        testing::FailingFileSystem files(c.faults);
        User user("Ann", files);
        // Gives the User a count of 1 before the load, which tells a count left alone (1) from one
        // that was reset (0) or read from the file (4).
        user.incrementMessages();
        std::ostringstream out;
        user.loadUserData(out);
        EXPECT_EQ(out.str(), c.line);
        // A fault that never fired would let its row pass without testing anything. In the
        // interrupted read the fault must fire once and the load must still succeed, which shows
        // that the read was tried again.
        EXPECT_EQ(files.injected(), static_cast<int>(c.faults.size()));
        // A successful load replaces the count rather than adding to it: 1 becomes 4, not 5.
        EXPECT_EQ(user.getMessageCount(), c.line == loaded ? 4 : 1);
    }
    skipped.report();
}

// A data file that is there but could not be read, through an error or
// because this user may not read it, keeps its count: the save that follows
// is refused rather than writing the count in memory over it.
TEST(User, SaveAfterAFailedLoadNeverWritesOverTheStoredCount) {
    using Fault = testing::FailingFileSystem::Fault;
    const struct {
        const char* what;
        std::vector<Fault> faults;
        std::string output;
        // The refused rows keep the very bytes written before the load. The loaded row holds what
        // the save wrote, 4 plus one message, and so has the platform's line ends.
        std::string stored;
    } cases[] = {
        {"open fails",
         {{"open for reading", std::errc::io_error}},
         "Error loading: " + std::make_error_code(std::errc::io_error).message() +
             "\n Error saving: Cannot save file\n",
         "Ann\n4\n"},
        {"read fails",
         {{"read", std::errc::io_error}},
         "Error loading: " + std::make_error_code(std::errc::io_error).message() +
             "\n Error saving: Cannot save file\n",
         "Ann\n4\n"},
        {"not to be read by this user",
         {{"open for reading", std::errc::permission_denied}},
         "No previous data found. Starting fresh!\n Error saving: Cannot save file\n",
         "Ann\n4\n"},
        {"loaded",
         {},
         "Welcome back! Previous messages: 4\nUser data saved!\n",
         testing::inTextMode("Ann\n5\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        ScratchDir::write("Ann_data.txt", "Ann\n4\n");
        testing::FailingFileSystem files(c.faults);
        User user("Ann", files);
        std::ostringstream out;
        user.loadUserData(out);
        // Makes the count in memory differ from the stored 4, so that a save that went through
        // would show in the file.
        user.incrementMessages();
        user.saveUserData(out);
        EXPECT_EQ(out.str(), c.output);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), c.stored);
        // The data file alone remains, so neither a refused save nor a completed one leaves a
        // temporary file behind.
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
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
    EXPECT_EQ(ScratchDir::read("Ann Lee_data.txt"), testing::inTextMode("Ann Lee\n3\n"));
    EXPECT_EQ(scratch.listing(), "Ann Lee_data.txt\n");

    // A second User starts without the first one's count, so the 3 it reports can only come from
    // the file.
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
    // There was no load before this save, so the 123456789 it adds to is read during the save
    // itself. The third line of the old file must be gone afterwards.
    user.saveUserData(out);
    // The stored count, with this run's one message added.
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), testing::inTextMode("Ann\n123456790\n"));
}

TEST(User, NameThatCannotBeAFileNameIsNeverOpened) {
    ScratchDir scratch;
    std::filesystem::create_directory("sub");
    // A load that followed the name "sub/x" into the folder would find this file and greet the
    // user with 9 messages.
    ScratchDir::write("sub/x_data.txt", "x\n9\n");
    ScratchDir::write("a", "must stay\n");
    // The explicit length 3 keeps the zero byte inside the name. A system call that takes a C
    // string would stop at that byte and reach the file "a" made above.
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
    // A folder under the data file's name makes the save fail for every user, root included, with
    // no need for permissions or injected faults.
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
        // The probe opens for append, which does not truncate, so trying it leaves the file's
        // content as it was.
        GTEST_SKIP() << "this user may write read-only files (root)";
    }
#endif
    User user("Ann");
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    std::ostringstream out;
    user.saveUserData(out);
    // The history adds .txt to the name it is given, so "log" aims at the protected log.txt.
    history.saveToFile("log", out);
    EXPECT_EQ(
        out.str(),
        " Error saving: Cannot save file\nError saving conversation: Cannot save conversation\n");
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), "earlier\n");
    EXPECT_EQ(ScratchDir::read("log.txt"), "earlier\n");
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
    // The write permission is put back before the scratch folder is removed, since Windows can
    // refuse to delete a read-only file.
    for (const char* file : {"Ann_data.txt", "log.txt"}) {
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST(User, CountStopsAtLargestValue) {
    ScratchDir scratch;
    // One below the largest 32-bit value: the first increment reaches 2147483647 and the second
    // must leave it there, as signed overflow is undefined in C++.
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

// What a save promises beyond a single run: the debris of a killed save is
// removed by the next save of the same target, never the file of a save
// still writing; a save waits for another's lock; two sessions of one user
// lose no count; a data file of any size is read only up to its bound. In
// process, on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "records/chat_history.h"
#include "records/user.h"
#include "storage/atomic_file_writer.h"
#include "storage/save_file.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_platform.h"
#include "tests/support/text_mode.h"

namespace verantis {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileSystem;
using testing::inTextMode;
using testing::onWindows;
using testing::ScratchDir;
using testing::utf8Path;
using Fault = FailingFileSystem::Fault;

// As the manual gives it.
const std::string busyReason = "Another save in the same folder has not finished";
const std::string busyLine = " Error saving: " + busyReason + "\n";

// The name between two dots.
std::string dotted(std::string name) {
    name.insert(name.begin(), '.');
    name.push_back('.');
    return name;
}

// A temporary file of the earlier naming, random, as a killed save left it.
std::string earlierName(const std::string& target, int i) {
    std::string random = "a0000" + std::to_string(i % 10);
    random[1] = static_cast<char>('A' + i / 10 % 26);
    return AtomicFileWriter::temporaryPrefix(target) + random + ".tmp";
}

// A session of Ann: loads, counts `messages`, and leaves the saving to the
// caller.
struct Session {
    explicit Session(FileSystem& files, int messages = 0) : user("Ann", files) {
        user.loadUserData(out);
        for (int i = 0; i < messages; ++i) {
            user.incrementMessages();
        }
    }
    std::string save() {
        std::ostringstream line;
        user.saveUserData(line);
        return line.str();
    }
    User user;
    std::ostringstream out;
};

// The start of a temporary name is the target's own name where it fits, and
// otherwise as much of it as fits, cut between two characters; a target
// whose name is at the 255-byte limit is saved all the same.
TEST(TemporaryName, FitsTheNameLimitAndKeepsCharactersWhole) {
    const std::string e = "\xC3\xA9";  // é
    std::string wide;
    for (int i = 0; i < 123; ++i) {
        wide += e;
    }
    const struct {
        const char* what;
        std::string target;
        std::string prefix;
    } cases[] = {
        {"short name", "Ann_data.txt", ".Ann_data.txt."},
        {"243 bytes", std::string(243, 'a'), dotted(std::string(243, 'a'))},
        {"255 bytes", std::string(255, 'a'), dotted(std::string(243, 'a'))},
        {"cut inside a character", wide + "_data.txt", dotted(wide.substr(0, 242))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AtomicFileWriter::temporaryPrefix(c.target), c.prefix);
    }

    ScratchDir scratch;
    FailingFileSystem files;
    User user(wide, files);
    std::ostringstream out;
    user.saveUserData(out);
    EXPECT_EQ(out.str(), "User data saved!\n");
    EXPECT_EQ(ScratchDir::read(utf8Path(wide + "_data.txt")), inTextMode(wide + "\n0\n"));
}

// What a killed save of each file left: the next save of each target removes
// its own, and leaves the user's files, even those whose names look alike,
// the temporary files of the earlier naming, and, where the folder cannot be
// locked, everything.
TEST(StaleTemporaryFiles, NextSaveOfTheTargetRemovesThem) {
    for (const bool lockable : {true, false}) {
        SCOPED_TRACE(lockable ? "a folder that can be locked" : "one that cannot");
        ScratchDir scratch;
        for (const std::string name :
             {".Ann_data.txt.notes", ".Ann_data.txt.a0000.tmp", ".Ann_data.txt.new.tmp.x",
              "Ann_data.txt.new.tmp", ".Ann_data.txt.new.tmp", ".log.txt.new.tmp"}) {
            ScratchDir::write(name, "mine\n");
        }
        for (int i = 0; i < 10; ++i) {
            ScratchDir::write(earlierName("Ann_data.txt", i), "Ann\n");
        }
        const std::string before = scratch.listing();
        FailingFileSystem files(
            lockable ? std::vector<Fault>{}
                     : std::vector<Fault>{{"lock", std::errc::no_lock_available, 1, 2}});
        Session ann(files, 1);
        EXPECT_EQ(ann.save(), "User data saved!\n");
        EXPECT_EQ(fs::exists(".Ann_data.txt.new.tmp"), !lockable);
        EXPECT_TRUE(fs::exists(".log.txt.new.tmp"));
        ChatHistory<std::string> history;
        history.addMessage("You: hi");
        std::ostringstream out;
        history.saveToFile("log", out, files);
        EXPECT_EQ(out.str(), "Conversation saved to log.txt\n");
        EXPECT_EQ(std::count(files.calls().begin(), files.calls().end(), "remove"),
                  lockable ? 2 : 0);
        fs::remove("Ann_data.txt");
        fs::remove("log.txt");
        std::string left = before;
        if (lockable) {
            for (const std::string removed : {".Ann_data.txt.new.tmp\n", ".log.txt.new.tmp\n"}) {
                left.erase(left.find(removed), removed.size());
            }
        }
        EXPECT_EQ(scratch.listing(), left);
    }
}

// While one save writes, holding the file's lock, a second session's save
// of the same file tries for the lock until its wait runs out, and fails; the
// first save's temporary file is left alone and its save goes through. The
// second session, saving again, adds its messages to what the first saved.
TEST(TwoSessions, SaveDuringAnotherSaveWaitsForItsLock) {
    for (const char* step : {"write", "sync temporary", "rename"}) {
        SCOPED_TRACE(step);
        ScratchDir scratch;
        ScratchDir::write("Ann_data.txt", "Ann\n41\n");
        FailingFileSystem firstFiles;
        FailingFileSystem secondFiles;
        secondFiles.wait = std::chrono::milliseconds(100);
        Session first(firstFiles, 2);
        Session second(secondFiles, 3);
        std::string during;
        firstFiles.beforeCall = [&](const std::string& call) {
            if (call == step && during.empty()) {
                during = second.save();
                EXPECT_EQ(second.user.getMessageCount(), 44);
                EXPECT_GT(
                    std::count(secondFiles.calls().begin(), secondFiles.calls().end(), "lock"), 2);
            }
        };
        EXPECT_EQ(first.save(), "User data saved!\n");
        EXPECT_EQ(during, busyLine);
        EXPECT_EQ(first.user.getMessageCount(), 43);
        EXPECT_EQ(second.save(), "User data saved!\n");
        EXPECT_EQ(second.user.getMessageCount(), 46);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), inTextMode("Ann\n46\n"));
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
}

// Another save of the file holds its lock, and gives it up as the save waiting
// for it makes its third try: that save waits, then takes the lock and goes
// through. Where the other keeps it for all of the wait, the save fails.
TEST(TwoSessions, SaveWaitsForABusyLockThenTakesIt) {
    const struct {
        const char* what;
        std::chrono::milliseconds wait;
        bool freed;
        std::string line;
        std::string stored;
        std::ptrdiff_t tries;
    } cases[] = {
        {"freed during the wait", std::chrono::seconds(60), true, "User data saved!\n",
         inTextMode("Ann\n43\n"), 3},
        {"kept for all of the wait", std::chrono::milliseconds(100), false, busyLine, "Ann\n41\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        ScratchDir::write("Ann_data.txt", "Ann\n41\n");
        FailingFileSystem files;
        files.wait = c.wait;
        Session ann(files, 2);
        // Another save of the file, under way.
        auto other = std::make_unique<AtomicFileWriter>("Ann_data.txt");
        files.beforeCall = [&](const std::string& call) {
            if (call == "lock" && c.freed &&
                std::count(files.calls().begin(), files.calls().end(), call) == 3) {
                other.reset();
            }
        };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ann.save(), c.line);
        const std::ptrdiff_t tries = std::count(files.calls().begin(), files.calls().end(), "lock");
        if (c.freed) {
            EXPECT_EQ(tries, c.tries);
        } else {
            // Tried every 10 ms until the wait ran out: at least that pause
            // between tries, so that a waiting save does not spin.
            EXPECT_GT(tries, 2);
            EXPECT_LE(tries, c.wait / std::chrono::milliseconds(10) + 2);
            EXPECT_GE(std::chrono::steady_clock::now() - start, c.wait);
        }
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), c.stored);
        other.reset();
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
}

// Saves one after the other, in every order: no increment is lost, each run
// shows the total it saved, and in one session nothing changes.
TEST(TwoSessions, EachSaveAddsWhatItsRunCounted) {
    ScratchDir scratch;
    ScratchDir::write("Ann_data.txt", "Ann\n41\n");
    FileSystem& files = FileSystem::platform();
    Session first(files, 2);
    Session second(files, 3);
    EXPECT_EQ(first.save(), "User data saved!\n");
    EXPECT_EQ(second.save(), "User data saved!\n");
    EXPECT_EQ(second.user.getMessageCount(), 46);
    first.user.incrementMessages();
    EXPECT_EQ(first.save(), "User data saved!\n");
    EXPECT_EQ(first.user.getMessageCount(), 47);
    // Nothing new since its last save.
    EXPECT_EQ(second.save(), "User data saved!\n");
    EXPECT_EQ(second.user.getMessageCount(), 47);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), inTextMode("Ann\n47\n"));

    Session alone(files, 1);
    EXPECT_EQ(alone.save(), "User data saved!\n");
    alone.user.incrementMessages();
    EXPECT_EQ(alone.save(), "User data saved!\n");
    EXPECT_EQ(alone.user.getMessageCount(), 49);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), inTextMode("Ann\n49\n"));
}

// What the save does when the file changed under it, or the lock cannot be
// had, by the decided rule of each case: the count in memory changes only
// with a save that went through.
TEST(TwoSessions, DecidedOutcomesOfTheReadAgainAndTheLock) {
    using E = std::errc;
    const std::string ioError = std::make_error_code(E::io_error).message();
    const struct {
        const char* what;
        // After the load of "Ann\n41\n" and two messages.
        std::string storedThen;
        std::vector<Fault> faults;
        std::string line;
        std::string stored;
        std::int32_t count;
    } cases[] = {
        {"the file disappeared: it counts as 0",
         "",
         {},
         "User data saved!\n",
         inTextMode("Ann\n2\n"),
         2},
        {"the file cannot be read again",
         "Ann\n50\n",
         {{"read", E::io_error, 3}},
         " Error saving: " + ioError + "\n",
         "Ann\n50\n",
         43},
        {"the file may no longer be read",
         "Ann\n50\n",
         {{"open for reading", E::permission_denied, 2}},
         " Error saving: " + std::make_error_code(E::permission_denied).message() + "\n",
         "Ann\n50\n",
         43},
        {"the file grew past the bound",
         "Ann\n50\n" + std::string(User::maxDataSize, ' '),
         {},
         " Error saving: The file is larger than 64 KiB\n",
         "",
         43},
        {"another session stored the largest count: the total stops there",
         "Ann\n2147483647\n",
         {},
         "User data saved!\n",
         inTextMode("Ann\n2147483647\n"),
         2147483647},
        {"another save keeps the lock",
         "Ann\n50\n",
         {{"lock", E::resource_unavailable_try_again, 1, 1000}},
         busyLine,
         "Ann\n50\n",
         43},
        {"the lock fails: the folder cannot be locked",
         "Ann\n50\n",
         {{"lock", E::io_error}},
         "User data saved!\n",
         inTextMode("Ann\n52\n"),
         52},
        {"a file system without locks",
         "Ann\n50\n",
         {{"lock", E::no_lock_available}},
         "User data saved!\n",
         inTextMode("Ann\n52\n"),
         52},
        {"a folder that may not be read",
         "Ann\n50\n",
         {{"lock", E::permission_denied}},
         "User data saved!\n",
         inTextMode("Ann\n52\n"),
         52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        ScratchDir::write("Ann_data.txt", "Ann\n41\n");
        FailingFileSystem files(c.faults);
        Session ann(files, 2);
        if (c.storedThen.empty()) {
            fs::remove("Ann_data.txt");
        } else {
            ScratchDir::write("Ann_data.txt", c.storedThen);
        }
        EXPECT_EQ(ann.save(), c.line);
        EXPECT_EQ(ann.user.getMessageCount(), c.count);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), c.stored.empty() ? c.storedThen : c.stored);
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
}

// A load that runs out of memory reads no count, as any failed load: the
// save after it refuses to replace the file.
TEST(TwoSessions, SaveAfterALoadOutOfMemoryKeepsTheFile) {
    ScratchDir scratch;
    ScratchDir::write("Ann_data.txt", "Ann\n41\n");
    FailingFileSystem files;
    files.beforeCall = [](const std::string& call) {
        if (call == "read") {
            throw std::bad_alloc();
        }
    };
    Session ann(files, 2);
    EXPECT_EQ(ann.out.str(), "Error loading: " + std::string(std::bad_alloc().what()) + "\n");
    files.beforeCall = nullptr;
    EXPECT_EQ(ann.save(), " Error saving: Cannot save file\n");
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), "Ann\n41\n");
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
}

// A save whose folder cannot be synced after the move fails, but its total
// is in the file: the count becomes that total, so that saving again adds
// nothing twice.
TEST(TwoSessions, SaveAgainAfterAFailedFolderSyncCountsEachMessageOnce) {
    if (onWindows()) {
        GTEST_SKIP() << "Windows has no call that syncs a folder: a save opens none";
    }
    ScratchDir scratch;
    ScratchDir::write("Ann_data.txt", "Ann\n41\n");
    FailingFileSystem files({{"sync folder", std::errc::io_error}});
    Session ann(files, 3);
    EXPECT_EQ(ann.save(), " Error saving: Cannot save file\n");
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), inTextMode("Ann\n44\n"));
    EXPECT_EQ(ann.user.getMessageCount(), 44);
    EXPECT_EQ(ann.save(), "User data saved!\n");
    EXPECT_EQ(ann.user.getMessageCount(), 44);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), inTextMode("Ann\n44\n"));
}

// The conversation is a whole document: the last save wins, and it too
// waits for the file's lock.
TEST(TwoSessions, ConversationLastSaveWinsAndWaitsForTheLock) {
    ScratchDir scratch;
    FailingFileSystem files;
    FailingFileSystem busy({{"lock", std::errc::resource_unavailable_try_again, 1, 1000}});
    ChatHistory<std::string> first;
    first.addMessage("You: first");
    ChatHistory<std::string> second;
    second.addMessage("You: second");
    std::ostringstream out;
    first.saveToFile("log", out, files);
    second.saveToFile("log", out, busy);
    EXPECT_EQ(ScratchDir::read("log.txt"), inTextMode("You: first\n"));
    second.saveToFile("log", out, files);
    EXPECT_EQ(out.str(), "Conversation saved to log.txt\nError saving conversation: " + busyReason +
                             "\nConversation saved to log.txt\n");
    EXPECT_EQ(ScratchDir::read("log.txt"), inTextMode("You: second\n"));
}

// A data file past the bound, whether full of bytes, one long line or a
// sparse file of 4 GiB, is an error at the load, and is never replaced in
// that run; one at the bound loads.
TEST(BoundedLoad, FileLargerThanTheBoundIsAnErrorAndKept) {
    const std::string tooLarge = "Error loading: The file is larger than 64 KiB\n";
    const struct {
        const char* what;
        std::uintmax_t size;
        std::string line;
    } cases[] = {
        {"at the bound", User::maxDataSize, "Welcome back! Previous messages: 7\n"},
        {"one byte past it", User::maxDataSize + 1, tooLarge},
        {"a long line", std::uintmax_t{8} << 20, tooLarge},
        {"sparse, 4 GiB", std::uintmax_t{4} << 30, tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        ScratchDir::write("Ann_data.txt", "Ann\n7\n");
        std::error_code error;
        fs::resize_file("Ann_data.txt", c.size, error);
        if (error) {
            GTEST_SKIP() << "no file of " << c.size << " bytes here: " << error.message();
        }
        FailingFileSystem files;
        Session ann(files, 1);
        EXPECT_EQ(ann.out.str(), c.line);
        const std::string saved = ann.save();
        EXPECT_EQ(fs::file_size("Ann_data.txt"),
                  c.line == tooLarge ? c.size : inTextMode("Ann\n8\n").size());
        EXPECT_EQ(saved,
                  c.line == tooLarge ? " Error saving: Cannot save file\n" : "User data saved!\n");
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
}

}  // namespace
}  // namespace verantis

// The save protocol over a file system whose calls fail one at a time, as a
// full disk, a failing drive or a file system without folder syncs fails
// them. The calls a save makes are written out here, for each platform, so
// that a call missing from the protocol fails the suite on every platform.
// Each case checks the report, the file's content byte for byte, and that no
// temporary file is left.
#include "storage/atomic_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "records/chat_history.h"
#include "records/user.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_platform.h"
#include "tests/support/text_mode.h"

namespace verantis {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileSystem;
using testing::inTextMode;
using testing::ScratchDir;
using Fault = FailingFileSystem::Fault;
using Calls = std::vector<std::string>;

using testing::onWindows;

const std::string earlier = "Ann\n41\n";
const std::string replaced = inTextMode("Ann\n3\n");
// Over a file: the save adds its 3 to the 41 it finds there.
const std::string added = inTextMode("Ann\n44\n");
const std::string savedLine = "User data saved!\n";
const std::string errorLine = " Error saving: Cannot save file\n";
// A save reads the stored count again, under the file's lock, before it
// adds to it; a failure there is reported with its reason.
const std::string rereadErrorLine =
    " Error saving: " + std::make_error_code(std::errc::io_error).message() + "\n";

// Saves Ann's count of 3 over `files`, and returns the report.
std::string saveAnn(FileSystem& files) {
    User user("Ann", files);
    for (int i = 0; i < 3; ++i) {
        user.incrementMessages();
    }
    std::ostringstream out;
    user.saveUserData(out);
    return out.str();
}

// The folder is opened once, for its sync. Windows has no call that syncs a
// folder: opening one fails there with "not supported", which the save
// accepts. Then the target's lock is tried with the signals held.
const Calls folderOpen = {"open folder", "hold signals", "lock"};

// The end of every save: the folder's sync after the move; then the lock is
// given up, the folder closed and held signals let through.
Calls followedByFolderSync(Calls calls) {
    const Calls end = onWindows()
                          ? Calls{"unlock", "release signals"}
                          : Calls{"sync folder", "unlock", "close folder", "release signals"};
    calls.insert(calls.end(), end.begin(), end.end());
    return calls;
}

// The target's probe, then the folder's opening and lock.
Calls probedThenLocked(Calls probe) {
    probe.insert(probe.end(), folderOpen.begin(), folderOpen.end());
    return probe;
}

// The stored count read again: the file opened, its path's status (a link's
// chain is followed again), and the file read to its end.
Calls rereadOf(bool link) {
    Calls calls = {"open for reading", "status of reading", "status"};
    if (link) {
        calls.insert(calls.end(), {"read link", "status"});
    }
    calls.insert(calls.end(), {"read", "read", "close reading"});
    return calls;
}

Calls withReread(Calls beforeWrite, const Calls& rest, bool link = false) {
    const Calls reread = rereadOf(link);
    beforeWrite.insert(beforeWrite.end(), reread.begin(), reread.end());
    beforeWrite.insert(beforeWrite.end(), rest.begin(), rest.end());
    return beforeWrite;
}

Calls concatenated(Calls first, const Calls& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A save over each kind of target, with every call it makes, in order.
struct Target {
    const char* what;
    bool exists;
    // The fake shows the data file as a symbolic link to itself, so that
    // the link's steps run on every platform.
    bool link;
    Calls calls;
};

const Calls writeAndMove = {"write", "sync temporary", "close temporary", "rename"};

const Target targets[] = {
    // No file to read again.
    {"a new file", false, false,
     followedByFolderSync(
         concatenated(probedThenLocked({"status"}),
                      concatenated({"create temporary", "open for reading"}, writeAndMove)))},
    {"an existing file", true, false,
     followedByFolderSync(
         withReread(concatenated(probedThenLocked({"status", "open probe", "close probe"}),
                                 {"create temporary", "set owner", "set mode"}),
                    writeAndMove))},
    {"a link", true, true,
     followedByFolderSync(
         withReread(concatenated(probedThenLocked({"status", "open probe", "status of probe",
                                                   "close probe", "read link", "status"}),
                                 {"create temporary", "set owner", "set mode"}),
                    writeAndMove, true))},
};

// Makes the folder hold what `target` needs, and the fake show it.
void prepare(const Target& target, FailingFileSystem& files) {
    if (target.exists) {
        ScratchDir::write("Ann_data.txt", earlier);
    } else {
        fs::remove("Ann_data.txt");
    }
    if (target.link) {
        files.showAsLink("Ann_data.txt", "./Ann_data.txt");
    }
}

TEST(SaveProtocol, EachSaveMakesItsCallsInOrder) {
    for (const Target& target : targets) {
        SCOPED_TRACE(target.what);
        ScratchDir scratch;
        FailingFileSystem files;
        prepare(target, files);
        EXPECT_EQ(saveAnn(files), savedLine);
        EXPECT_EQ(files.calls(), target.calls);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), target.exists ? added : replaced);
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
}

// Every call of the save that can fail fails in turn. Only the closes of the
// probe, of the read and of the folder, and the lock (the folder is then
// saved unlocked) may fail without failing the save; the earlier file stays
// as it was unless the failure came after the move, and the temporary file
// never stays. A call missing from the save is never failed, which fails the
// case.
TEST(SaveProtocol, EachCallFailingInTurn) {
    for (const Target& target : targets) {
        SCOPED_TRACE(target.what);
        ScratchDir scratch;
        bool moved = false;
        bool rereading = false;
        for (std::size_t i = 0; i < target.calls.size(); ++i) {
            const std::string& call = target.calls[i];
            moved = moved || call == "rename";
            rereading = call == "open for reading" || (rereading && call != "write");
            if (FailingFileSystem::cannotFail(call)) {
                continue;
            }
            SCOPED_TRACE(call);
            const int occurrence = static_cast<int>(
                std::count(target.calls.begin(), target.calls.begin() + i + 1, call));
            FailingFileSystem files({{call, std::errc::io_error, occurrence}});
            prepare(target, files);
            const bool harmless = call == "close probe" || call == "close folder" ||
                                  call == "close reading" || call == "lock";
            EXPECT_EQ(saveAnn(files), harmless    ? savedLine
                                      : rereading ? rereadErrorLine
                                                  : errorLine);
            EXPECT_EQ(files.injected(), 1);
            const bool inPlace = harmless || (moved && call != "rename");
            if (inPlace) {
                EXPECT_EQ(ScratchDir::read("Ann_data.txt"), target.exists ? added : replaced);
            } else if (target.exists) {
                EXPECT_EQ(ScratchDir::read("Ann_data.txt"), earlier);
            }
            EXPECT_EQ(scratch.listing(), inPlace || target.exists ? "Ann_data.txt\n" : "");
        }
    }
}

struct ErrorCase {
    const char* what;
    Fault fault;
    bool saved;
    // Whether the new content is in place even if the save failed.
    bool inPlace;
};

// Each case over an existing file.
void expectOutcomes(const std::vector<ErrorCase>& cases) {
    ScratchDir scratch;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir::write("Ann_data.txt", earlier);
        FailingFileSystem files({c.fault});
        EXPECT_EQ(saveAnn(files), c.saved ? savedLine : errorLine);
        EXPECT_EQ(files.injected(), c.fault.times);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), c.inPlace ? added : earlier);
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
}

// The rule for each error of each call that every platform's save makes.
TEST(SaveProtocol, EachErrorHasItsDecidedOutcome) {
    using E = std::errc;
    expectOutcomes({
        {"the target's status fails", {"status", E::io_error}, false, false},
        {"no memory for the target's status", {"status", E::not_enough_memory}, false, false},
        {"the target is not there", {"status", E::no_such_file_or_directory}, true, true},
        {"a folder of the path is a file", {"status", E::not_a_directory}, true, true},
        {"the target may not be written", {"open probe", E::permission_denied}, false, false},
        {"the probe cannot be opened", {"open probe", E::too_many_files_open}, false, false},
        {"the probe's close fails", {"close probe", E::io_error}, true, true},
        // A killed save's file, removed and made anew.
        {"the temporary name is taken", {"create temporary", E::file_exists}, true, true},
        // One that cannot be removed: a random name.
        {"the temporary name stays taken", {"create temporary", E::file_exists, 1, 2}, true, true},
        {"a random name is taken too", {"create temporary", E::file_exists, 1, 3}, true, true},
        // The name of the lock's, then a hundred random ones.
        {"every temporary name is taken",
         {"create temporary", E::file_exists, 1, 102},
         false,
         false},
        {"no room for the temporary file",
         {"create temporary", E::no_space_on_device},
         false,
         false},
        {"an ordinary user cannot give files away",
         {"set owner", E::operation_not_permitted},
         true,
         true},
        {"the owner cannot be set", {"set owner", E::io_error}, false, false},
        {"the owner is not valid here", {"set owner", E::invalid_argument}, false, false},
        {"the mode cannot be set", {"set mode", E::operation_not_permitted}, false, false},
        {"a write is interrupted", {"write", E::interrupted}, true, true},
        {"the disk is full", {"write", E::no_space_on_device}, false, false},
        {"the sync is interrupted twice", {"sync temporary", E::interrupted, 1, 2}, true, true},
        // A second sync would succeed: it must not be made.
        {"the sync fails once", {"sync temporary", E::io_error}, false, false},
        {"the temporary file's close fails", {"close temporary", E::io_error}, false, false},
        {"the move fails", {"rename", E::cross_device_link}, false, false},
        // Saved unlocked and unsynced.
        {"the folder may not be opened", {"open folder", E::permission_denied}, true, true},
        {"folders cannot be opened to sync", {"open folder", E::invalid_argument}, true, true},
        // Its move could not be made durable: nothing is written.
        {"the folder cannot be opened", {"open folder", E::io_error}, false, false},
        {"no descriptor left for the folder",
         {"open folder", E::too_many_files_open},
         false,
         false},
        {"no memory to open the folder", {"open folder", E::not_enough_memory}, false, false},
        // Saved unlocked.
        {"the folder cannot be locked", {"lock", E::io_error}, true, true},
        {"locks want a file open for writing", {"lock", E::bad_file_descriptor}, true, true},
    });
}

// The rule for each error of the folder's sync, which only POSIX makes.
TEST(SaveProtocol, EachFolderSyncErrorHasItsDecidedOutcome) {
    if (onWindows()) {
        GTEST_SKIP() << "Windows has no call that syncs a folder: a save opens none";
    }
    using E = std::errc;
    expectOutcomes({
        {"the folder's sync is interrupted", {"sync folder", E::interrupted}, true, true},
        {"folders cannot be synced (EINVAL)", {"sync folder", E::invalid_argument}, true, true},
        {"folders cannot be synced (ENOTSUP)", {"sync folder", E::not_supported}, true, true},
        {"folders cannot be synced (EBADF)", {"sync folder", E::bad_file_descriptor}, true, true},
        // A second sync would succeed: it must not be made.
        {"the folder's sync fails once", {"sync folder", E::io_error}, false, true},
        {"the folder's close fails", {"close folder", E::io_error}, true, true},
    });
}

TEST(SaveProtocol, TemporaryFileStaysOnlyWhenItsRemovalFailsUntilTheNextSave) {
    ScratchDir scratch;
    ScratchDir::write("Ann_data.txt", earlier);
    FailingFileSystem files(
        {{"write", std::errc::no_space_on_device}, {"remove", std::errc::permission_denied}});
    EXPECT_EQ(saveAnn(files), errorLine);
    EXPECT_EQ(files.injected(), 2);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), earlier);
    EXPECT_EQ(scratch.listing(), ".Ann_data.txt.new.tmp\nAnn_data.txt\n");

    FailingFileSystem next;
    EXPECT_EQ(saveAnn(next), savedLine);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), added);
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
}

// A save costs the same calls in a crowded folder as in an empty one: it
// lists no folder. The temporary files of the earlier naming are left.
TEST(SaveProtocol, CrowdedFolderCostsNoCallPerEntry) {
    ScratchDir scratch;
    ScratchDir::write("Ann_data.txt", earlier);
    for (int i = 0; i < 500; ++i) {
        const std::string number = std::to_string(100000 + i);
        ScratchDir::write(".Ann_data.txt.a" + number.substr(1) + ".tmp", "Ann\n");
        ScratchDir::write("other-" + number + ".txt", "");
    }
    const std::string before = scratch.listing();
    FailingFileSystem files;
    EXPECT_EQ(saveAnn(files), savedLine);
    EXPECT_EQ(files.calls(), targets[1].calls);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), added);
    EXPECT_EQ(scratch.listing(), before);
}

// A link is resolved and the file it names is replaced; when resolving it, or
// finding the file it names, fails, nothing is replaced.
TEST(SaveProtocol, LinkThatCannotBeResolvedIsNotReplaced) {
    ScratchDir scratch;
    fs::create_directory("kept");
    ScratchDir::write("kept/real", earlier);
    std::error_code linkError;
    fs::create_symlink("kept/real", "Ann_data.txt", linkError);
    FileSystem::Status link;
    if (linkError || FileSystem::platform().status("Ann_data.txt", link) || !link.isLink) {
        GTEST_SKIP() << "links cannot be made here: " << linkError.message();
    }
    const struct {
        const char* what;
        std::vector<Fault> faults;
        bool saved;
    } cases[] = {
        {"nothing fails", {}, true},
        {"reading the link fails", {{"read link", std::errc::io_error}}, false},
        {"the named file's status fails", {{"status", std::errc::io_error, 2}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir::write("kept/real", earlier);
        FailingFileSystem files(c.faults);
        EXPECT_EQ(saveAnn(files), c.saved ? savedLine : errorLine);
        EXPECT_EQ(files.injected(), static_cast<int>(c.faults.size()));
        EXPECT_EQ(ScratchDir::read("kept/real"), c.saved ? added : earlier);
        EXPECT_TRUE(fs::is_symlink("Ann_data.txt"));
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\nkept\nkept/real\n");
    }
}

// A link longer than the first buffer its reading takes (256 bytes) is read
// whole: the load and both saves go through it.
TEST(SaveProtocol, LongLinkIsFollowedWhole) {
    ScratchDir scratch;
    ScratchDir::write("real-Ann", earlier);
    ScratchDir::write("real-log", "You: earlier\n");
    std::string dots;
    while (dots.size() < 300) {
        dots += "./";
    }
    std::error_code linkError;
    fs::create_symlink(dots + "real-Ann", "Ann_data.txt", linkError);
    if (!linkError) {
        fs::create_symlink(dots + "real-log", "log.txt", linkError);
    }
    if (linkError) {
        GTEST_SKIP() << "links cannot be made here: " << linkError.message();
    }
    ASSERT_GT(fs::read_symlink("Ann_data.txt").string().size(), 300U);
    FailingFileSystem files;
    User user("Ann", files);
    std::ostringstream out;
    user.loadUserData(out);
    user.incrementMessages();
    user.saveUserData(out);
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    history.saveToFile("log", out, files);
    EXPECT_EQ(out.str(), "Welcome back! Previous messages: 41\n" + savedLine +
                             "Conversation saved to log.txt\n");
    EXPECT_EQ(ScratchDir::read("real-Ann"), inTextMode("Ann\n42\n"));
    EXPECT_EQ(ScratchDir::read("real-log"), inTextMode("You: hi\n"));
    EXPECT_TRUE(fs::is_symlink("Ann_data.txt"));
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\nreal-Ann\nreal-log\n");
}

// A link is written through only while it names the file its probe opened:
// device and inode together name one file. A link switched between the probe
// and the resolve to a file with the same inode number on another device, or
// to another file of the same device, is refused. The fake shows the data
// file as a link, and what the resolved file's status reports.
TEST(SaveProtocol, LinkSwitchedToAnotherFileIsRefused) {
    ScratchDir scratch;
    const struct {
        const char* what;
        std::uint64_t otherDevice;
        std::uint64_t otherNode;
        bool saved;
    } cases[] = {
        {"the file the probe opened", 0, 0, true},
        {"another device, the same inode number", 1, 0, false},
        {"the same device, another inode", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir::write("Ann_data.txt", earlier);
        FailingFileSystem files({}, {{"status", 2, [&c](FileSystem::Status& status) {
                                          status.device += c.otherDevice;
                                          status.node += c.otherNode;
                                      }}});
        files.showAsLink("Ann_data.txt", "./Ann_data.txt");
        EXPECT_EQ(saveAnn(files), c.saved ? savedLine : errorLine);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), c.saved ? added : earlier);
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
}

// A file marked read-only is not replaced even where the system opens it for
// writing, as wine running as root does. The mark is read from the target's
// status, and for a link from the file the probe opened, which it names.
TEST(SaveProtocol, FileMarkedReadOnlyIsNotReplaced) {
    ScratchDir scratch;
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        ScratchDir::write("Ann_data.txt", earlier);
        FailingFileSystem files({},
                                {{link ? "status of probe" : "status", 1,
                                  [](FileSystem::Status& status) { status.isReadOnly = true; }}});
        if (link) {
            files.showAsLink("Ann_data.txt", "./Ann_data.txt");
        }
        EXPECT_EQ(saveAnn(files), errorLine);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), earlier);
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    }
}

// The conversation goes through the same protocol, with its own lines.
TEST(SaveProtocol, ConversationReportsItsOwnLines) {
    ScratchDir scratch;
    ScratchDir::write("log.txt", "You: earlier\n");
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the move fails" : "nothing fails");
        FailingFileSystem files;
        FailingFileSystem failing({{"rename", std::errc::io_error}});
        std::ostringstream out;
        history.saveToFile("log", out, fails ? failing : files);
        EXPECT_EQ(out.str(), fails ? "Error saving conversation: Cannot save conversation\n"
                                   : "Conversation saved to log.txt\n");
        EXPECT_EQ(ScratchDir::read("log.txt"), fails ? "You: earlier\n" : inTextMode("You: hi\n"));
        EXPECT_EQ(scratch.listing(), "log.txt\n");
    }
}

// Both saves end each line as the file system says its text files do, and a
// data file loads with either line end, so that each platform's build reads
// the other's.
TEST(SaveProtocol, SavedTextEndsEachLineWithTheLineEndItIsGiven) {
    EXPECT_EQ(FileSystem::platform().textLineEnd(), onWindows() ? "\r\n" : "\n");
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CRLF");
        ScratchDir scratch;
        FailingFileSystem files;
        files.endLinesWith(lineEnd);
        User user("Ann Lee", files);
        for (int i = 0; i < 3; ++i) {
            user.incrementMessages();
        }
        ChatHistory<std::string> history;
        history.addMessage("You: hi");
        history.addMessage("Bot: Hello Ann Lee! ");
        std::ostringstream out;
        user.saveUserData(out);
        history.saveToFile("log", out, files);
        EXPECT_EQ(out.str(), "User data saved!\nConversation saved to log.txt\n");
        EXPECT_EQ(ScratchDir::read("Ann Lee_data.txt"), "Ann Lee" + lineEnd + "3" + lineEnd);
        EXPECT_EQ(ScratchDir::read("log.txt"),
                  "You: hi" + lineEnd + "Bot: Hello Ann Lee! " + lineEnd);

        User again("Ann Lee");
        std::ostringstream loaded;
        again.loadUserData(loaded);
        EXPECT_EQ(loaded.str(), "Welcome back! Previous messages: 3\n");
    }
}

// Several times the buffer, in entries of many sizes, written whole.
TEST(SaveProtocol, SaveLargerThanTheBuffer) {
    ScratchDir scratch;
    ChatHistory<std::string> history;
    std::string expected;
    for (std::size_t i = 0; expected.size() < 5 * AtomicFileWriter::bufferSize; ++i) {
        std::string entry = "You: " + std::to_string(i) + " ";
        entry.append(i % 7 == 0 ? 3 * AtomicFileWriter::bufferSize / 2 : i % 5000,
                     static_cast<char>('a' + i % 26));
        expected += inTextMode(entry + "\n");
        history.addMessage(std::move(entry));
    }
    FailingFileSystem files;
    std::ostringstream out;
    history.saveToFile("big", out, files);
    EXPECT_EQ(out.str(), "Conversation saved to big.txt\n");
    EXPECT_TRUE(ScratchDir::read("big.txt") == expected) << "the saved content differs";
    EXPECT_GT(std::count(files.calls().begin(), files.calls().end(), "write"), 4);
}

}  // namespace
}  // namespace verantis

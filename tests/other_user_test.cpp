// What another user of the machine can do to a save: holding every lock a
// reader can take, or planting a lock file, makes no save wait or fail; a
// link of theirs in a shared sticky folder is followed neither by the load
// nor by either save. The cases act as that user (nobody) where the tests run
// as root, and skip elsewhere, saying why.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "records/chat_history.h"
#include "records/user.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileSystem;
using testing::ScratchDir;

constexpr uid_t nobody = 65534;
const std::string refusal = "Not following another user's link in a shared folder";

// A process acting as nobody: runs `act`, reports its result, and keeps
// what it holds (open files and their locks) until it is ended.
class OtherUser {
  public:
    explicit OtherUser(const std::function<int()>& act) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::setgroups(0, nullptr);
            int result = -1;
            if (::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
                result = act();
            }
            static_cast<void>(::write(ready[1], &result, sizeof result));
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        if (child > 0 && ::read(ready[0], &reported, sizeof reported) != sizeof reported) {
            reported = -1;
        }
        ::close(ready[0]);
    }
    ~OtherUser() {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // What `act` returned; -1 where the process could not become nobody.
    int result() const { return reported; }

  private:
    pid_t child = -1;
    int reported = -1;
};

// Both saves of Ann over `files`, which may not wait for a lock: each that
// gets as far as the lock must take it, or find it cannot be had, at its
// first try (`tries` in all). Returns the lines.
std::string saveBoth(FailingFileSystem& files, User& ann, std::ptrdiff_t tries = 2) {
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    std::ostringstream out;
    ann.saveUserData(out);
    history.saveToFile("log", out, files);
    EXPECT_EQ(std::count(files.calls().begin(), files.calls().end(), "lock"), tries);
    return out.str();
}

const std::string bothSaved = "User data saved!\nConversation saved to log.txt\n";

// Ann, loaded over `files`, with `messages` counted since.
User loadedAnn(FileSystem& files, int messages) {
    User ann("Ann", files);
    std::ostringstream loaded;
    ann.loadUserData(loaded);
    for (int i = 0; i < messages; ++i) {
        ann.incrementMessages();
    }
    return ann;
}

// A user who may only read the folder opens the folder and every file they
// can, a lock file that a killed save left among them, and takes each flock
// and fcntl lock they can have. The saves take their locks at once: their
// temporary files have the locked save's names.
TEST(OtherUser, ReaderHoldingEveryLockMakesNoSaveWait) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can act as another user (nobody) here";
    }
    ScratchDir scratch;
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    ScratchDir::write("Ann_data.txt", "Ann\n41\n");
    ScratchDir::write("log.txt", "You: earlier\n");
    ::close(::open(".Ann_data.txt.lock", O_WRONLY | O_CREAT, 0600));
    const std::vector<std::string> names = {".", "Ann_data.txt", "log.txt", ".Ann_data.txt.lock"};
    OtherUser reader([&names] {
        int held = 0;
        for (const std::string& name : names) {
            const int file = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
            if (file < 0) {
                continue;
            }
            held += ::flock(file, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            struct flock range {};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            held += ::fcntl(file, F_SETLK, &range) == 0 ? 1 : 0;
        }
        return held;
    });
    // The folder and both files, each by flock and fcntl; the lock file
    // cannot be opened.
    ASSERT_EQ(reader.result(), 6);

    FailingFileSystem files;
    User ann = loadedAnn(files, 2);
    int lockedNames = 0;
    files.beforeCall = [&lockedNames](const std::string& call) {
        if (call == "write") {
            lockedNames += fs::exists(".Ann_data.txt.new.tmp") || fs::exists(".log.txt.new.tmp");
        }
    };
    EXPECT_EQ(saveBoth(files, ann), bothSaved);
    EXPECT_EQ(lockedNames, 2);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), "Ann\n43\n");
    EXPECT_EQ(ScratchDir::read("log.txt"), "You: hi\n");
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
}

// In a sticky folder that every user may write, another user plants the lock
// files' names: a file of theirs, which they lock every way, and a link to a
// file of the saver's. Neither is waited for or written, and both stay; the
// saves go on unlocked at once.
TEST(OtherUser, LockFilePlantedByAnotherUserIsNotWaitedFor) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can act as another user (nobody) here";
    }
    ScratchDir scratch;
    fs::permissions(scratch.path(), fs::perms::all | fs::perms::sticky_bit);
    ScratchDir::write("Ann_data.txt", "Ann\n41\n");
    ScratchDir::write("kept", "mine\n");
    OtherUser planter([] {
        const int file = ::open(".Ann_data.txt.lock", O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (file < 0 || ::fchmod(file, 0666) != 0 || ::flock(file, LOCK_EX | LOCK_NB) != 0) {
            return 0;
        }
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        return ::fcntl(file, F_SETLK, &range) == 0 && ::symlink("kept", ".log.txt.lock") == 0 ? 1
                                                                                              : 0;
    });
    ASSERT_EQ(planter.result(), 1);

    FailingFileSystem files;
    User ann = loadedAnn(files, 1);
    EXPECT_EQ(saveBoth(files, ann), bothSaved);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), "Ann\n42\n");
    EXPECT_EQ(ScratchDir::read("log.txt"), "You: hi\n");
    EXPECT_EQ(ScratchDir::read("kept"), "mine\n");
    struct stat planted {};
    ASSERT_EQ(::lstat(".Ann_data.txt.lock", &planted), 0);
    EXPECT_EQ(planted.st_uid, nobody);
    EXPECT_EQ(planted.st_size, 0);
    EXPECT_EQ(fs::read_symlink(".log.txt.lock"), "kept");
    EXPECT_EQ(scratch.listing(),
              ".Ann_data.txt.lock\n.log.txt.lock\nAnn_data.txt\nkept\nlog.txt\n");
}

// Links to the user's files, planted before the load or between the load and
// the saves: another user's link in a shared sticky folder is refused, with
// the file it names untouched, unless the folder's owner owns it; the user's
// own links, and links in other folders, are written through.
TEST(OtherUser, LinkOfAnotherUserInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a link that belongs to another user";
    }
    const fs::perms shared = fs::perms::all | fs::perms::sticky_bit;
    const struct {
        const char* what;
        fs::perms folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool beforeLoad;
        bool followed;
    } cases[] = {
        {"another user's, before the load", shared, 0, nobody, true, false},
        {"another user's, between the load and the saves", shared, 0, nobody, false, false},
        {"the folder owner's", shared, nobody, nobody, true, true},
        {"the user's own", shared, nobody, 0, false, true},
        {"another user's, in a folder without the sticky bit", fs::perms::all, 0, nobody, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        fs::create_directory("shared");
        fs::permissions("shared", c.folderMode);
        ASSERT_EQ(::chown("shared", c.folderOwner, c.folderOwner), 0);
        ScratchDir::write("shared/real-Ann_data.txt", "Ann\n41\n");
        ScratchDir::write("shared/real-log.txt", "You: earlier\n");
        fs::current_path("shared");
        const auto plant = [&c] {
            for (const std::string file : {"Ann_data.txt", "log.txt"}) {
                fs::create_symlink("real-" + file, file);
                ASSERT_EQ(::lchown(file.c_str(), c.linkOwner, c.linkOwner), 0);
            }
        };
        if (c.beforeLoad) {
            plant();
        }
        FailingFileSystem files;
        User ann("Ann", files);
        std::ostringstream loaded;
        ann.loadUserData(loaded);
        if (!c.beforeLoad) {
            plant();
        }
        ann.incrementMessages();
        ann.incrementMessages();
        EXPECT_EQ(loaded.str(), !c.beforeLoad ? "No previous data found. Starting fresh!\n"
                                : c.followed  ? "Welcome back! Previous messages: 41\n"
                                              : "Error loading: " + refusal + "\n");
        std::string lines = c.followed     ? "User data saved!\n"
                            : c.beforeLoad ? " Error saving: Cannot save file\n"
                                           : " Error saving: " + refusal + "\n";
        lines += c.followed ? "Conversation saved to log.txt\n"
                            : "Error saving conversation: " + refusal + "\n";
        EXPECT_EQ(saveBoth(files, ann, c.followed ? 2 : 0), lines);
        EXPECT_EQ(ScratchDir::read("real-Ann_data.txt"), c.followed ? "Ann\n43\n" : "Ann\n41\n");
        EXPECT_EQ(ScratchDir::read("real-log.txt"), c.followed ? "You: hi\n" : "You: earlier\n");
        EXPECT_TRUE(fs::is_symlink("Ann_data.txt"));
        EXPECT_TRUE(fs::is_symlink("log.txt"));
        EXPECT_EQ(scratch.listing(),
                  "shared\nshared/Ann_data.txt\nshared/log.txt\n"
                  "shared/real-Ann_data.txt\nshared/real-log.txt\n");
    }
}

// Where the kernel refuses such a link itself (Linux's fs.protected_symlinks),
// the open fails as for a file the user may not open; the refusal is told
// as the program's own, the same as on a system that follows the link. The
// fake shows the user's own link as another user's, in a sticky folder that
// every user may write, and fails the open as the kernel would.
TEST(OtherUser, KernelsRefusalOfTheLinkIsToldAsTheProgramsOwn) {
    ScratchDir scratch;
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms::all | fs::perms::sticky_bit);
    ScratchDir::write("shared/real-Ann_data.txt", "Ann\n41\n");
    ScratchDir::write("shared/real-log.txt", "You: earlier\n");
    fs::current_path("shared");
    fs::create_symlink("real-Ann_data.txt", "Ann_data.txt");
    fs::create_symlink("real-log.txt", "log.txt");
    const auto others = [](FileSystem::Status& status) { status.owner += 1; };
    const FailingFileSystem::Change linkOfOthers{"status", 1, others};

    FailingFileSystem loading({{"open for reading", std::errc::permission_denied}}, {linkOfOthers});
    User ann("Ann", loading);
    std::ostringstream out;
    ann.loadUserData(out);
    EXPECT_EQ(out.str(), "Error loading: " + refusal + "\n");

    FailingFileSystem saving({{"open probe", std::errc::permission_denied}}, {linkOfOthers});
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    history.saveToFile("log", out, saving);
    EXPECT_EQ(out.str(),
              "Error loading: " + refusal + "\nError saving conversation: " + refusal + "\n");
    EXPECT_EQ(ScratchDir::read("real-log.txt"), "You: earlier\n");
}

}  // namespace
}  // namespace verantis

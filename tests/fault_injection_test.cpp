// Each save is made to fail in every way the disk can fail it, on the built
// program. Every case checks that its fault really happened, that the error
// line is the right one, that the dialogue goes on, and that the earlier files
// are byte for byte as they were with no temporary file left behind.
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/dialogue.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using namespace verantis::testing;
namespace fs = std::filesystem;

const std::string earlierConversation = "You: an earlier conversation\n";
const std::string earlierUserData = "Ann\n41\n";
// Both files of a session, with the content they held before it.
const std::pair<const char*, std::string> earlierFiles[] = {{"log.txt", earlierConversation},
                                                            {"Ann_data.txt", earlierUserData}};
const std::string conversationError =
    "Enter filename: Error saving conversation: Cannot save conversation\n";
const std::string userDataError = " Error saving: Cannot save file\n";

// A session that chats, saves both files, then lists the history and exits,
// so that the run shows the dialogue carrying on after both failures.
std::string session(const std::string& user, const std::string& conversation) {
    return user + "\n1\n1\nhello\nquit\n\n4\n" + conversation + "\n\n5\n\n2\n\n6\n";
}

void expectDialogueWentOn(ChildProcess& program, const std::string& user = "Ann") {
    EXPECT_EQ(program.finish(), 0);
    const std::string& output = program.output();
    EXPECT_NE(output.find(conversationError), std::string::npos) << output;
    EXPECT_NE(output.find(userDataError), std::string::npos) << output;
    EXPECT_NE(output.find("\nCHAT HISTORY:\nYou: hello\nBot: Hello " + user +
                          "! Nice to meet you! \n=================\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.substr(output.size() - thanks.size()), thanks);
    EXPECT_EQ(output.find("saved"), std::string::npos) << output;
}

// Each failing call of a save is covered in process, over a fake file system;
// these show some through the built program, each with EIO: a sync that
// fails (the earlier files stay), the folder that cannot be opened for its
// sync (nothing is written), and the load's fstat of the data
// file (an error at the load, and the file is then never replaced in that
// run, while the conversation saves).
TEST(PreloadedFault, EachFaultHasItsDecidedOutcome) {
    const std::string ioError = std::strerror(EIO);
    const struct {
        const char* fault;
        std::string canary;
        std::string loadLine;
        bool conversationSaved;
    } cases[] = {
        {"fsync", "fsync\nfsync\n", "Welcome back! Previous messages: 41\n", false},
        {"folder-open", "folder-open\nfolder-open\n", "Welcome back! Previous messages: 41\n",
         false},
        {"read-fstat", "read-fstat\n", "Error loading: " + ioError + "\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ScratchDir scratch;
        ScratchDir::write("log.txt", earlierConversation);
        ScratchDir::write("Ann_data.txt", earlierUserData);
        ChildProcess::Options options;
        options.workingDir = scratch.path().string();
        const fs::path canary =
            scratch.path().parent_path() / (scratch.path().filename().string() + ".canary");
        options.environment = {std::string("LD_PRELOAD=") + VERANTIS_FAULT_SHIM,
                               std::string("VERANTIS_FAULT=") + c.fault,
                               "VERANTIS_FAULT_CANARY=" + canary.string(),
                               // The sanitizer runtimes must otherwise be loaded first.
                               "ASAN_OPTIONS=verify_asan_link_order=0"};
        ChildProcess program(options);
        program.send(session("Ann", "log"));
        const std::string& output = program.output();
        if (c.conversationSaved) {
            EXPECT_EQ(program.finish(), 0);
            EXPECT_NE(output.find("Conversation saved to log.txt\n"), std::string::npos) << output;
            EXPECT_NE(output.find(userDataError), std::string::npos) << output;
            EXPECT_EQ(ScratchDir::read("log.txt"),
                      "You: hello\nBot: Hello Ann! Nice to meet you! \n");
        } else {
            expectDialogueWentOn(program);
            EXPECT_EQ(ScratchDir::read("log.txt"), earlierConversation);
        }
        EXPECT_EQ(output.rfind(opening("Ann", c.loadLine), 0), 0U) << output;
        EXPECT_EQ(ScratchDir::read(canary), c.canary);
        fs::remove(canary);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), earlierUserData);
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
    }
}

class DurableSave : public ::testing::Test {
  protected:
    ChildProcess startTraced(const std::string& fault = "") {
        ChildProcess::Options options;
        options.workingDir = scratch.path().string();
        options.environment = {std::string("LD_PRELOAD=") + VERANTIS_FAULT_SHIM,
                               "VERANTIS_TRACE=" + trace.string(),
                               "VERANTIS_FAULT_CANARY=" + canary.string(),
                               "VERANTIS_FAULT=" + fault, "ASAN_OPTIONS=verify_asan_link_order=0"};
        return ChildProcess(options);
    }

    ScratchDir scratch;
    const fs::path trace = scratch.path().string() + ".trace";
    const fs::path canary = scratch.path().string() + ".canary";
};

// A save is reported only once the rename has reached the disk: when its line
// appears, the rename and then the sync of its folder have happened.
TEST_F(DurableSave, FolderIsSyncedAfterTheRenameAndBeforeTheReport) {
    ChildProcess program = startTraced();
    program.send("Ann\n4\nlog\n");
    ASSERT_TRUE(program.waitFor("Conversation saved to log.txt\n", std::chrono::seconds(30)));
    EXPECT_EQ(ScratchDir::read(trace), "rename to log.txt\nfsync folder\n");
    program.send("\n5\n");
    ASSERT_TRUE(program.waitFor("User data saved!\n", std::chrono::seconds(30)));
    EXPECT_EQ(ScratchDir::read(trace),
              "rename to log.txt\nfsync folder\nrename to Ann_data.txt\nfsync folder\n");
    program.send("\n6\n");
    EXPECT_EQ(program.finish(), 0);
    fs::remove(trace);
}

// Once the new file is in place, a folder that cannot be synced makes the
// save a failure all the same: the new content is there to be read, but it is
// not known to survive a power cut, so the person is told to save again.
TEST_F(DurableSave, FailedFolderSyncIsReportedAsAFailedSave) {
    ScratchDir::write("log.txt", earlierConversation);
    ChildProcess program = startTraced("folder-fsync");
    program.send("Ann\n4\nlog\n\n5\n\n6\n");
    EXPECT_EQ(program.finish(), 0);
    EXPECT_EQ(ScratchDir::read(canary), "folder-fsync\nfolder-fsync\n");
    EXPECT_NE(program.output().find(conversationError), std::string::npos) << program.output();
    EXPECT_NE(program.output().find(userDataError), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("saved"), std::string::npos) << program.output();
    EXPECT_EQ(ScratchDir::read("log.txt"), "");
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), "Ann\n0\n");
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
    fs::remove(trace);
    fs::remove(canary);
}

// The built program, started in `folder`.
ChildProcess startIn(const fs::path& folder, std::function<void()> beforeExec = {}) {
    ChildProcess::Options options;
    options.workingDir = folder.string();
    options.beforeExec = std::move(beforeExec);
    return ChildProcess(options);
}

class SaveFault : public ::testing::Test {
  protected:
    ChildProcess start(std::function<void()> beforeExec = {}) {
        return startIn(scratch.path(), std::move(beforeExec));
    }

    ScratchDir scratch;
};

// No file may grow, and the signal that would end the program is ignored, so
// that each write fails with an error instead.
void forbidFileGrowth() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
    std::signal(SIGXFSZ, SIG_IGN);
}

TEST_F(SaveFault, FileSizeLimitZero) {
    ScratchDir::write("log.txt", earlierConversation);
    ScratchDir::write("Ann_data.txt", earlierUserData);
    // Canary: under the same limit a plain write really fails.
    ChildProcess::Options probeOptions;
    probeOptions.workingDir = scratch.path().string();
    probeOptions.beforeExec = [] {
        forbidFileGrowth();
        std::ofstream probe("probe");
        probe << "x" << std::flush;
        ::_exit(probe ? 0 : 3);
    };
    ChildProcess probe(probeOptions);
    EXPECT_EQ(probe.finish(), 3);
    fs::remove("probe");

    ChildProcess program = start(forbidFileGrowth);
    program.send(session("Ann", "log"));
    expectDialogueWentOn(program);
    EXPECT_EQ(ScratchDir::read("log.txt"), earlierConversation);
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), earlierUserData);
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
}

TEST_F(SaveFault, UnopenableTargets) {
    const struct {
        const char* what;
        std::string user;
        std::string conversation;
        std::function<void()> prepare;
        std::string loadLine;
    } cases[] = {
        {"folder with the target's name", "Ann", "taken",
         [] {
             fs::create_directory("taken.txt");
             fs::create_directory("Ann_data.txt");
         },
         "No previous data found. Starting fresh!\n"},
        {"missing folder", "missing/Ann", "missing/log", [] {},
         "No previous data found. Starting fresh!\n"},
        {"name too long", std::string(300, 'u'), std::string(300, 'c'), [] {},
         "No previous data found. Starting fresh!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir caseDir;
        c.prepare();
        const std::string before = caseDir.listing();
        ChildProcess program = startIn(caseDir.path());
        program.send(session(c.user, c.conversation));
        expectDialogueWentOn(program, c.user);
        EXPECT_EQ(program.output().rfind(opening(c.user, c.loadLine), 0), 0U);
        EXPECT_EQ(caseDir.listing(), before);
    }
}

// A session on a full disk runs in a child process, since the disk lives in a
// mount namespace (and perhaps a user namespace) that the test process must
// never enter: its identity would change for every later test. The child
// reports "ran", the program's exit status and output, both files and the
// listing of the folder; or why it could not run ("skip: ...", "fail: ...").

// Writes the fields of the report to `out`, each ended by a NUL byte, and
// ends the child.
[[noreturn]] void reportAndExit(int out, const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        std::string_view rest(field.c_str(), field.size() + 1);
        while (!rest.empty()) {
            const ssize_t written = ::write(out, rest.data(), rest.size());
            if (written < 0 && errno != EINTR) {
                ::_exit(1);
            }
            rest.remove_prefix(written < 0 ? 0 : static_cast<std::size_t>(written));
        }
    }
    ::_exit(0);
}

// In the child: makes the disk, runs the session and reports to `out`.
[[noreturn]] void runOnFullDisk(const ScratchDir& scratch, int out) {
    const auto report = [out](const std::vector<std::string>& fields) {
        reportAndExit(out, fields);
    };
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            report({"skip: no private mount namespace on this machine"});
        }
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        report({"skip: cannot make mounts private here"});
    }
    fs::create_directory("disk");
    if (::mount("tmpfs", "disk", "tmpfs", 0, "size=64k") != 0) {
        report({"skip: cannot mount a tmpfs here"});
    }
    ScratchDir::write("disk/log.txt", earlierConversation);
    ScratchDir::write("disk/Ann_data.txt", earlierUserData);
    {
        std::ofstream filler("disk/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    struct statvfs disk {};
    if (::statvfs("disk", &disk) != 0 || disk.f_bavail != 0) {
        report({"fail: canary: the disk is not full"});
    }
    ChildProcess program = startIn(scratch.path() / "disk");
    program.send(session("Ann", "log"));
    const int status = program.finish();
    reportAndExit(
        out, {"ran", std::to_string(status), program.output(), ScratchDir::read("disk/log.txt"),
              ScratchDir::read("disk/Ann_data.txt"), scratch.listing()});
}

// A real full disk: a small tmpfs, filled up.
TEST_F(SaveFault, FullDisk) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        runOnFullDisk(scratch, channel[1]);
    }
    ::close(channel[1]);
    std::string received;
    char chunk[4096];
    for (ssize_t got = 0; (got = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (got > 0) {
            received.append(chunk, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(channel[0]);
    int childStatus = 0;
    ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0);
    std::vector<std::string> fields;
    std::istringstream in(received);
    for (std::string field; std::getline(in, field, '\0');) {
        fields.push_back(field);
    }
    ASSERT_FALSE(fields.empty());
    if (fields[0].rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << fields[0].substr(6);
    }
    ASSERT_EQ(fields[0], "ran");
    ASSERT_EQ(fields.size(), 6U);
    EXPECT_EQ(fields[1], "0");
    const std::string& output = fields[2];
    EXPECT_NE(output.find(conversationError), std::string::npos) << output;
    EXPECT_NE(output.find(userDataError), std::string::npos) << output;
    EXPECT_EQ(output.find("saved"), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.size() - std::min(output.size(), thanks.size())), thanks);
    EXPECT_EQ(fields[3], earlierConversation);
    EXPECT_EQ(fields[4], earlierUserData);
    EXPECT_EQ(fields[5], "disk\ndisk/Ann_data.txt\ndisk/filler\ndisk/log.txt\n");
    // The test process kept its own identity and mounts.
    EXPECT_FALSE(fs::exists("disk/filler"));
}

constexpr uid_t nobody = 65534;

// Runs the program as an ordinary user: as itself, or as nobody when the
// tests run as root, who may write any file.
void becomeOrdinaryUser() {
    if (::getuid() == 0) {
        ::setgroups(0, nullptr);
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(125);
        }
    }
}

// Makes a file or folder belong to the user the program runs as.
void giveToOrdinaryUser(const fs::path& path) {
    if (::getuid() == 0) {
        ASSERT_EQ(::lchown(path.c_str(), nobody, nobody), 0) << path;
    }
}

TEST_F(SaveFault, WriteProtectedFilesAreNeverReplaced) {
    const struct {
        const char* what;
        fs::perms mode;
    } cases[] = {{"read-only for all",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
                 {"no permission at all", fs::perms::none}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir caseDir;
        fs::permissions(caseDir.path(), fs::perms::all);
        giveToOrdinaryUser(caseDir.path());
        for (const auto& [file, content] : earlierFiles) {
            ScratchDir::write(file, content);
            giveToOrdinaryUser(file);
            fs::permissions(file, c.mode);
        }
        ChildProcess program = startIn(caseDir.path(), becomeOrdinaryUser);
        program.send(session("Ann", "log"));
        expectDialogueWentOn(program);
        fs::permissions("log.txt", fs::perms::owner_read);
        fs::permissions("Ann_data.txt", fs::perms::owner_read);
        EXPECT_EQ(ScratchDir::read("log.txt"), earlierConversation);
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), earlierUserData);
        EXPECT_EQ(caseDir.listing(), "Ann_data.txt\nlog.txt\n");
    }
}

// Links are written through: the file a link (or a chain of them) names gets
// the new content, with its temporary file beside it, and the links stay.
TEST_F(SaveFault, SymbolicLinksAreWrittenThrough) {
    // Each link and what it names, with @ standing for the file's own name.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;
    } cases[] = {
        {"one link", {{"@", "kept/real-@"}}},
        {"a chain of two", {{"@", "hop-@"}, {"hop-@", "kept/real-@"}}},
        {"a relative link in another folder", {{"@", "kept/link-@"}, {"kept/link-@", "real-@"}}},
    };
    const auto named = [](std::string pattern, const std::string& file) {
        return pattern.replace(pattern.find('@'), 1, file);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir caseDir;
        fs::create_directory("kept");
        for (const auto& [file, content] : earlierFiles) {
            ScratchDir::write(named("kept/real-@", file), content);
            fs::permissions(named("kept/real-@", file),
                            fs::perms::owner_read | fs::perms::owner_write);
            for (const auto& [link, target] : c.links) {
                fs::create_symlink(named(target, file), named(link, file));
            }
        }
        const std::string before = caseDir.listing();
        ChildProcess program = startIn(caseDir.path());
        program.send("Ann\n1\n1\nhello\nquit\n\n4\nlog\n\n5\n\n6\n");
        EXPECT_EQ(program.finish(), 0);
        EXPECT_NE(program.output().find("Welcome back! Previous messages: 41\n"),
                  std::string::npos);
        EXPECT_NE(program.output().find("Conversation saved to log.txt\n"), std::string::npos);
        EXPECT_NE(program.output().find("User data saved!\n"), std::string::npos);
        for (const auto& [link, target] : c.links) {
            EXPECT_EQ(fs::read_symlink(named(link, "log.txt")), named(target, "log.txt"));
            EXPECT_EQ(fs::read_symlink(named(link, "Ann_data.txt")), named(target, "Ann_data.txt"));
        }
        EXPECT_EQ(ScratchDir::read("kept/real-log.txt"),
                  "You: hello\nBot: Hello Ann! Nice to meet you! \n");
        EXPECT_EQ(ScratchDir::read("kept/real-Ann_data.txt"), "Ann\n42\n");
        EXPECT_EQ(fs::status("kept/real-log.txt").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(caseDir.listing(), before);
    }
}

// Makes the current folder the one `levels` folders of 200 bytes' names
// below, creating them where asked: the only way into a folder whose full
// path is longer than the system takes.
bool descend(int levels, bool create) {
    const std::string name(200, 'd');
    for (int i = 0; i < levels; ++i) {
        if ((create && ::mkdir(name.c_str(), 0755) != 0) || ::chdir(name.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

// A link in a working folder whose full path is longer than PATH_MAX saves:
// it is followed from the link's folder, never from the folder's full path.
TEST_F(SaveFault, LinkInAFolderDeeperThanThePathLimitSaves) {
    constexpr int levels = 25;
    static_assert(levels * 201 > PATH_MAX);
    ASSERT_TRUE(descend(levels, true));
    ScratchDir::write("kept-Ann.txt", earlierUserData);
    fs::create_symlink("kept-Ann.txt", "Ann_data.txt");
    fs::current_path(scratch.path());
    ChildProcess program = start([] {
        if (!descend(levels, false)) {
            ::_exit(125);
        }
    });
    program.send("Ann\n1\n1\nhello\nquit\n\n5\n\n6\n");
    EXPECT_EQ(program.finish(), 0);
    EXPECT_NE(program.output().find("User data saved!\n"), std::string::npos) << program.output();
    ASSERT_TRUE(descend(levels, false));
    EXPECT_EQ(ScratchDir::read("kept-Ann.txt"), "Ann\n42\n");
    EXPECT_TRUE(fs::is_symlink("Ann_data.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
    // Removed from the bottom up, by relative names, as no full path reaches
    // these files.
    fs::remove("kept-Ann.txt");
    fs::remove("Ann_data.txt");
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(::chdir(".."), 0);
        fs::remove(std::string(200, 'd'));
    }
    fs::current_path(scratch.path());
}

// A dangling link is not followed, and a device is not turned into a file.
TEST_F(SaveFault, LinksToNoRegularFileAreLeftAsTheyAre) {
    fs::create_symlink("nowhere/log.txt", "log.txt");
    fs::create_symlink("/dev/null", "Ann_data.txt");
    ChildProcess program = start();
    program.send(session("Ann", "log"));
    expectDialogueWentOn(program);
    EXPECT_EQ(fs::read_symlink("log.txt"), "nowhere/log.txt");
    EXPECT_EQ(fs::read_symlink("Ann_data.txt"), "/dev/null");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
}

// In a sticky, world-writable folder another user's link is followed by no
// one, root included, whatever fs.protected_symlinks says: the load and both
// saves are refused, each saying why.
TEST_F(SaveFault, ProtectedLinksInStickyFoldersAreNotFollowed) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "only root can make a link that belongs to another user";
    }
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms::all | fs::perms::sticky_bit);
    for (const auto& [file, content] : earlierFiles) {
        ScratchDir::write(std::string("shared/real-") + file, content);
        fs::create_symlink(std::string("real-") + file, std::string("shared/") + file);
        giveToOrdinaryUser(std::string("shared/") + file);
    }
    ChildProcess program = startIn(scratch.path() / "shared");
    program.send(session("Ann", "log"));
    EXPECT_EQ(program.finish(), 0);
    const std::string refusal = "Not following another user's link in a shared folder\n";
    EXPECT_NE(program.output().find("Error loading: " + refusal), std::string::npos)
        << program.output();
    EXPECT_NE(program.output().find("Error saving conversation: " + refusal), std::string::npos)
        << program.output();
    // Refused as the load could not read the file.
    EXPECT_NE(program.output().find(userDataError), std::string::npos) << program.output();
    EXPECT_EQ(ScratchDir::read("shared/real-log.txt"), earlierConversation);
    EXPECT_EQ(ScratchDir::read("shared/real-Ann_data.txt"), earlierUserData);
    EXPECT_TRUE(fs::is_symlink("shared/log.txt"));
    EXPECT_TRUE(fs::is_symlink("shared/Ann_data.txt"));
    EXPECT_EQ(scratch.listing(),
              "shared\nshared/Ann_data.txt\nshared/log.txt\nshared/real-Ann_data.txt\n"
              "shared/real-log.txt\n");
}

TEST_F(SaveFault, RootSavingAnotherUsersFileLeavesItTheirs) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "only root can save into another user's file";
    }
    for (const char* file : {"log.txt", "Ann_data.txt"}) {
        ScratchDir::write(file, "theirs\n");
        ASSERT_EQ(::chown(file, nobody, nobody), 0);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    ChildProcess program = start();
    program.send("Ann\n4\nlog\n\n5\n\n6\n");
    EXPECT_EQ(program.finish(), 0);
    for (const char* file : {"log.txt", "Ann_data.txt"}) {
        SCOPED_TRACE(file);
        struct stat status {};
        ASSERT_EQ(::stat(file, &status), 0);
        EXPECT_EQ(status.st_uid, nobody);
        EXPECT_EQ(status.st_gid, nobody);
        EXPECT_EQ(status.st_mode & 07777, 0600U);
        EXPECT_NE(ScratchDir::read(file), "theirs\n");
    }
}

// The built program with the shim raising `signal` as the `occurrence` of
// `call` is entered; `trace` receives the shim's trace.
ChildProcess startRaising(const fs::path& folder, int signal, const std::string& call,
                          int occurrence, const fs::path& trace = {}) {
    ChildProcess::Options options;
    options.workingDir = folder.string();
    options.environment = {
        std::string("LD_PRELOAD=") + VERANTIS_FAULT_SHIM,
        "VERANTIS_RAISE=" + std::to_string(signal) + ":" + call + ":" + std::to_string(occurrence),
        "VERANTIS_TRACE=" + trace.string(), "ASAN_OPTIONS=verify_asan_link_order=0"};
    return ChildProcess(options);
}

const std::string conversationStart = "You: hello\nBot: Hello Ann! Nice to meet you! \n";

// A session that saves the conversation, then the user data.
const std::string savingSession = "Ann\n1\n1\nhello\nquit\n\n4\nlog\n\n5\n\n6\n";

// Where each save has a temporary file, or has just moved it: the calls of
// the conversation's save, then of the user data's (which reads the stored
// count again after the load's two reads), by their occurrence in the run,
// with how many of the two saves have their new content when a signal that
// waits for the save comes there: from the try of the lock on, it waits for
// the save to finish. Each save closes its temporary file, then its lock
// file.
const struct {
    const char* call;
    int occurrence;
    int savedWhenHeld;
} saveSteps[] = {
    {"flock", 1, 1},        {"write", 1, 1},        {"fsync", 1, 1}, {"close", 1, 1},
    {"rename", 1, 1},       {"folder-fsync", 1, 1}, {"flock", 2, 2}, {"read", 3, 2},
    {"write", 2, 2},        {"fsync", 2, 2},        {"close", 3, 2}, {"rename", 2, 2},
    {"folder-fsync", 2, 2},
};

// Killed at any step of either save, or sent a signal that ends it, the
// program leaves each file with its old or its new content. A signal ends it
// only once the save is over, by that signal, with the new content and no
// temporary file left; what a kill leaves, the next run's saves remove, and
// they succeed.
class SignalDuringSave : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringSave, EveryStepOfBothSavesThenRunAgain) {
    const int signal = GetParam();
    for (const auto& step : saveSteps) {
        SCOPED_TRACE(std::string(strsignal(signal)) + " at " + step.call + " " +
                     std::to_string(step.occurrence));
        ScratchDir scratch;
        ScratchDir::write("log.txt", earlierConversation);
        ScratchDir::write("Ann_data.txt", earlierUserData);
        ChildProcess program = startRaising(scratch.path(), signal, step.call, step.occurrence);
        program.send(savingSession);
        EXPECT_EQ(program.finish(), -1);
        EXPECT_EQ(program.endingSignal(), signal) << program.output();
        const std::string conversation = ScratchDir::read("log.txt");
        const std::string userData = ScratchDir::read("Ann_data.txt");
        if (signal == SIGKILL) {
            EXPECT_TRUE(conversation == earlierConversation ||
                        conversation.starts_with(conversationStart))
                << conversation;
            EXPECT_TRUE(userData == earlierUserData || userData == "Ann\n42\n") << userData;
        } else {
            EXPECT_EQ(conversation,
                      step.savedWhenHeld >= 1 ? conversationStart : earlierConversation);
            EXPECT_EQ(userData, step.savedWhenHeld == 2 ? "Ann\n42\n" : earlierUserData);
            EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
        }

        // With nothing to add: the conversation is empty, the count stays.
        ChildProcess again = startIn(scratch.path());
        again.send("Ann\n4\nlog\n\n5\n\n6\n");
        EXPECT_EQ(again.finish(), 0);
        EXPECT_NE(again.output().find("Conversation saved to log.txt\n"), std::string::npos)
            << again.output();
        EXPECT_NE(again.output().find("User data saved!\n"), std::string::npos) << again.output();
        EXPECT_EQ(scratch.listing(), "Ann_data.txt\nlog.txt\n");
        EXPECT_EQ(ScratchDir::read("Ann_data.txt"), userData);
    }
}

INSTANTIATE_TEST_SUITE_P(EachSignal, SignalDuringSave,
                         ::testing::Values(SIGKILL, SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& tested) {
                             return std::string(sigabbrev_np(tested.param));
                         });

// A hundred runs killed as they move their temporary file, each leaving it,
// and each removing what the one before left: the debris never grows, the
// next save succeeds and the folder then holds the user's files only.
TEST(KilledSaves, HundredOfThemThenASave) {
    ScratchDir scratch;
    ScratchDir::write("Ann_data.txt", earlierUserData);
    for (int i = 0; i < 100; ++i) {
        ChildProcess::Options options;
        options.workingDir = scratch.path().string();
        options.environment = {std::string("LD_PRELOAD=") + VERANTIS_FAULT_SHIM,
                               "VERANTIS_RAISE=9:rename:1",
                               "ASAN_OPTIONS=verify_asan_link_order=0"};
        // The kills need no memory check of their own: the last run has it.
        options.ignoreWrapper = true;
        ChildProcess killed(options);
        killed.send("Ann\n5\n");
        ASSERT_EQ(killed.finish(), -1);
        ASSERT_EQ(killed.endingSignal(), SIGKILL);
        // The file, the temporary file and the lock file.
        ASSERT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);
    }
    ChildProcess program = startIn(scratch.path());
    program.send("Ann\n5\n\n6\n");
    EXPECT_EQ(program.finish(), 0);
    EXPECT_NE(program.output().find("User data saved!\n"), std::string::npos) << program.output();
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), earlierUserData);
}

bool isStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // pid, (name), state: the name holds no space here.
    stat >> field >> field >> field;
    return field == "T" || field == "t";
}

// Two runs as Ann at once. The first is stopped with the lock held, as it
// moves its file; the second's save finds the lock taken and waits for it,
// then adds its 3 messages to the first's 43: no increment is lost, and the
// second run's statistics show the total.
TEST(TwoRunsAtOnce, SecondSaveWaitsForTheFirstAndAddsToIt) {
    ScratchDir scratch;
    ScratchDir::write("Ann_data.txt", earlierUserData);
    const fs::path trace = scratch.path().string() + ".trace";
    ChildProcess first = startRaising(scratch.path(), SIGSTOP, "rename", 1);
    first.send("Ann\n1\n1\nhello\nhow are you\nquit\n\n5\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!isStopped(first.processId()) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(isStopped(first.processId()));

    ChildProcess second = startRaising(scratch.path(), 0, "none", 1, trace);
    second.send("Ann\n1\n2\nhello\nhow are you\nwhat time is it\nquit\n\n5\n");
    bool waited = false;
    while (!waited && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream seen(trace);
        waited = std::string(std::istreambuf_iterator<char>(seen), {}).find("flock busy") !=
                 std::string::npos;
    }
    ::kill(first.processId(), SIGCONT);
    EXPECT_TRUE(waited) << "the second save never found the lock taken";
    first.send("\n6\n");
    second.send("\n3\n\n6\n");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);
    EXPECT_NE(first.output().find("User data saved!\n"), std::string::npos) << first.output();
    EXPECT_NE(second.output().find("User data saved!\n"), std::string::npos) << second.output();
    EXPECT_NE(second.output().find("Your messages: 46\n"), std::string::npos) << second.output();
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), "Ann\n46\n");
    EXPECT_EQ(scratch.listing(), "Ann_data.txt\n");
    fs::remove(trace);
}

// The most memory the program has held, read from outside while it waits at
// the menu after loading.
long peakMemoryKiB(const fs::path& folder, std::string& output) {
    ChildProcess program = startIn(folder);
    program.send("Ann\n");
    EXPECT_TRUE(program.waitFor("Choose (1-6): ", std::chrono::seconds(60)));
    std::ifstream status("/proc/" + std::to_string(program.processId()) + "/status");
    long peak = -1;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            peak = std::stol(line.substr(6));
        }
    }
    program.send("6\n");
    EXPECT_EQ(program.finish(), 0);
    output = program.output();
    return peak;
}

// A data file of one 100 MB line, or a sparse one of 4 GiB, leaves the
// program as small as a run with no file, with a margin far below either.
TEST(BoundedLoad, LargeFilesLeaveTheProgramSmall) {
    ScratchDir scratch;
    std::string output;
    const long ordinary = peakMemoryKiB(scratch.path(), output);
    ASSERT_GT(ordinary, 0);
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a 100 MB line", [] { ScratchDir::write("Ann_data.txt", std::string(100 << 20, 'x')); }},
        {"a sparse 4 GiB file",
         [] {
             ScratchDir::write("Ann_data.txt", "Ann\n7\n");
             fs::resize_file("Ann_data.txt", std::uintmax_t{4} << 30);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const long peak = peakMemoryKiB(scratch.path(), output);
        EXPECT_NE(output.find("Error loading: The file is larger than 64 KiB\n"), std::string::npos)
            << output;
        EXPECT_LT(peak, ordinary + 32 * 1024) << "ordinary run: " << ordinary << " KiB";
        fs::remove("Ann_data.txt");
    }
}

}  // namespace
}  // namespace verantis

// Which typed names reach a file, on this platform: on Windows, device names
// (with or without an extension), alternate streams and bytes that are not
// UTF-8 never do; elsewhere they are ordinary file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "records/chat_history.h"
#include "records/user.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using testing::ScratchDir;

#ifdef _WIN32
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

struct NameCase {
    const char* what;
    std::string name;
    // On Windows, for the user's data file (name + "_data.txt") and for a
    // conversation file (name + ".txt"); elsewhere neither is refused.
    bool userRefused;
    bool conversationRefused;
};

const NameCase nameCases[] = {
    {"plain", "Ann", false, false},
    {"UTF-8 Latin", "Zo\xC3\xAB", false, false},
    {"UTF-8 Cyrillic", "\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0", false, false},
    {"device name before a suffix", "nul", false, true},
    {"device name in capitals", "CON", false, true},
    {"device name with an extension", "nul.x", true, true},
    {"device name, trailing dot", "com1.", true, true},
    {"device name, extension", "aux.txt", true, true},
    {"device name, space before the extension", "prn .log", true, true},
    {"printer port with a superscript digit", "LPT\xC2\xB9", false, true},
    {"serial port 0", "com0.data", true, true},
    {"console input", "conin$", false, true},
    {"console output", "CONOUT$.x", true, true},
    {"two-digit port is a file", "COM10", false, false},
    {"device name inside a word is a file", "nullable.x", false, false},
    {"device name after a dot is a file", "x.nul", false, false},
    {"alternate stream", "log:stream", true, true},
    {"stream of a device", "nul:x", true, true},
    {"not UTF-8", "Zo\xEB", true, true},
    {"truncated UTF-8", "Zo\xC3", true, true},
    {"overlong UTF-8", "a\xC0\xAF", true, true},
    {"encoded surrogate", "a\xED\xA0\x80", true, true},
};

std::filesystem::path utf8Path(const std::string& name) {
    return {std::u8string(name.begin(), name.end())};
}

// The names of everything in the current folder, as UTF-8 and sorted.
std::string listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    std::string lines;
    for (const std::string& name : names) {
        lines += name + "\n";
    }
    return lines;
}

TEST(FileName, UserNamesReachAFileOnlyWhereThePlatformAllows) {
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        User user(c.name);
        user.incrementMessages();
        std::ostringstream out;
        user.saveUserData(out);
        user.loadUserData(out);
        if (onWindows && c.userRefused) {
            EXPECT_EQ(out.str(),
                      " Error saving: Cannot save file\nNo previous data found. Starting fresh!\n");
            EXPECT_EQ(listing(), "");
        } else {
            EXPECT_EQ(out.str(), "User data saved!\nWelcome back! Previous messages: 1\n");
            EXPECT_EQ(listing(), c.name + "_data.txt\n");
            EXPECT_EQ(ScratchDir::read(utf8Path(c.name + "_data.txt")), c.name + "\n1\n");
        }
    }
}

TEST(FileName, ConversationNamesReachAFileOnlyWhereThePlatformAllows) {
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        std::ostringstream out;
        history.saveToFile(c.name, out);
        if (onWindows && c.conversationRefused) {
            EXPECT_EQ(out.str(), "Error saving conversation: Cannot save conversation\n");
            EXPECT_EQ(listing(), "");
        } else {
            EXPECT_EQ(out.str(), "Conversation saved to " + c.name + ".txt\n");
            EXPECT_EQ(listing(), c.name + ".txt\n");
            EXPECT_EQ(ScratchDir::read(utf8Path(c.name + ".txt")), "You: hi\n");
        }
    }
}

// The folder of a conversation file holds the temporary file too, whatever
// the letters of its name.
TEST(FileName, ConversationGoesIntoAFolderWithAUtf8Name) {
    ScratchDir scratch;
    const std::string folder = "\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0";
    std::filesystem::create_directory(utf8Path(folder));
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    std::ostringstream out;
    history.saveToFile(folder + "/Zo\xC3\xAB", out);
    EXPECT_EQ(out.str(), "Conversation saved to " + folder + "/Zo\xC3\xAB.txt\n");
    EXPECT_EQ(ScratchDir::read(utf8Path(folder + "/Zo\xC3\xAB.txt")), "You: hi\n");
    EXPECT_EQ(listing(), folder + "\n");
}

// A device's name anywhere in the path, even as a folder, a stream of an
// existing file and the device namespace keep the save away; the existing
// file is not replaced.
TEST(FileName, DeviceFoldersStreamsAndNamespacesAreNeverUsed) {
    if (!onWindows) {
        GTEST_SKIP() << "device names and streams are Windows's";
    }
    ScratchDir scratch;
    std::filesystem::create_directory("logs");
    ScratchDir::write("log", "must stay\n");
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    for (const char* name : {"nul/log", "logs/aux.txt", "logs\\COM\xC2\xB3", "log:x",
                             "\\\\.\\pipe\\log", "//?/pipe/log", "\\??\\pipe\\log"}) {
        SCOPED_TRACE(name);
        std::ostringstream out;
        history.saveToFile(name, out);
        EXPECT_EQ(out.str(), "Error saving conversation: Cannot save conversation\n");
    }
    EXPECT_EQ(listing(), "log\nlogs\n");
    EXPECT_TRUE(std::filesystem::is_empty("logs"));
    EXPECT_EQ(ScratchDir::read("log"), "must stay\n");
}

}  // namespace
}  // namespace verantis

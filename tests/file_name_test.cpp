// Which typed names reach a file: each platform's rule, checked on every
// platform, and this platform's, through its saves. On Windows, device names
// (with or without an extension), alternate streams and bytes that are not
// UTF-8 never do; elsewhere they are ordinary file names.
#include "storage/file_name_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "records/chat_history.h"
#include "records/user.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_platform.h"
#include "tests/support/text_mode.h"

namespace verantis {
namespace {

using testing::ScratchDir;
using testing::utf8Path;

using testing::onWindows;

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
    // Each with a character at an edge: U+00C0, U+03C0 and U+0440 end in
    // the byte 0x80, U+D6C8 lies just below the surrogates.
    {"UTF-8 Latin, U+00C0", "\xC3\x80lex", false, false},
    {"UTF-8 Greek, U+03C0", "\xCE\xA3\xCF\x80\xCF\x8D\xCF\x81\xCE\xBF\xCF\x82", false, false},
    {"UTF-8 Cyrillic, U+0440", "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80", false, false},
    {"UTF-8 Hangul, U+D6C8", "\xEC\x9D\xB4\xED\x9B\x88", false, false},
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

// Both rules, whatever the platform the test runs on: a user's name must be a
// plain file name and its data file's path a file path; a conversation's
// path only the latter.
TEST(FileName, EachPlatformsRuleHoldsEverywhere) {
    const FileNameRule posix = FileNameRule::posix();
    const FileNameRule windows = FileNameRule::windows();
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(posix.isPlainFileName(c.name));
        EXPECT_TRUE(posix.isFilePath(c.name + "_data.txt"));
        EXPECT_TRUE(posix.isFilePath(c.name + ".txt"));
        EXPECT_EQ(windows.isPlainFileName(c.name) && windows.isFilePath(c.name + "_data.txt"),
                  !c.userRefused);
        EXPECT_EQ(windows.isFilePath(c.name + ".txt"), !c.conversationRefused);
    }
    const struct {
        const char* what;
        std::string text;
        // As a name and as a path, by the POSIX rule and by Windows'.
        bool posixName;
        bool windowsName;
        bool posixPath;
        bool windowsPath;
    } cases[] = {
        {"empty", "", true, true, true, true},
        {"a folder", "logs/today", false, false, true, true},
        {"a Windows folder", "logs\\today", true, false, true, true},
        {"a NUL byte", std::string("a\0b", 3), false, false, false, false},
        {"a drive", "c:x", true, false, true, true},
        {"a drive's root", "C:\\logs\\x.txt", true, false, true, true},
        {"a drive and a stream", "C:\\x.txt:s", true, false, true, false},
        {"a stream", "log:x", true, false, true, false},
        {"a one-letter name before a colon is a drive", "a:x", true, false, true, true},
        {"a drive letter that is not a letter", "1:x", true, false, true, false},
        {"a device as a folder", "nul/log", false, false, true, false},
        {"a device in a Windows folder", "logs\\aux.txt", true, false, true, false},
        {"a port with a superscript", "logs/COM\xC2\xB3", false, false, true, false},
        {"a device in a drive's folder", "C:\\x\\con.log", true, false, true, false},
        {"a device namespace", "\\\\.\\pipe\\log", true, false, true, false},
        {"a device namespace with slashes", "//?/pipe/log", false, false, true, false},
        {"the NT namespace", "\\??\\pipe\\log", true, false, true, false},
        {"a device namespace alone", "\\\\.", true, false, true, false},
        {"a share", "\\\\server\\share\\x.txt", true, false, true, true},
        {"dots as folders", "..\\.\\x", true, false, true, true},
        {"not UTF-8 in a folder", "Zo\xEB/x", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(posix.isPlainFileName(c.text), c.posixName);
        EXPECT_EQ(windows.isPlainFileName(c.text), c.windowsName);
        EXPECT_EQ(posix.isFilePath(c.text), c.posixPath);
        EXPECT_EQ(windows.isFilePath(c.text), c.windowsPath);
    }
    // Both sides of each edge of UTF-8's one- to four-byte forms, between two
    // letters: the POSIX rule takes any byte, Windows' only what converts to
    // UTF-16.
    const struct {
        const char* what;
        std::string bytes;
        bool windowsTakes;
    } edges[] = {
        {"U+007F, the last one-byte character", "\x7F", true},
        {"a stray continuation byte", "\x80", false},
        {"an overlong U+007F", "\xC1\xBF", false},
        {"U+0080, the first two-byte character", "\xC2\x80", true},
        {"U+00BF, the last second byte", "\xC2\xBF", true},
        {"a two-byte lead before a letter", "\xC2\x7F", false},
        {"a second byte past the range", "\xC2\xC0", false},
        {"U+07FF, the last two-byte character", "\xDF\xBF", true},
        {"an overlong U+07FF", "\xE0\x9F\xBF", false},
        {"U+0800, the first three-byte character", "\xE0\xA0\x80", true},
        {"U+0FFF", "\xE0\xBF\xBF", true},
        {"U+1000", "\xE1\x80\x80", true},
        {"a third byte below the range", "\xE1\x80\x7F", false},
        {"a third byte past the range", "\xE1\x80\xC0", false},
        {"U+CFFF", "\xEC\xBF\xBF", true},
        {"U+D000", "\xED\x80\x80", true},
        {"U+D7FF, the last before the surrogates", "\xED\x9F\xBF", true},
        {"U+D800, the first surrogate", "\xED\xA0\x80", false},
        {"U+DFFF, the last surrogate", "\xED\xBF\xBF", false},
        {"U+E000, the first after the surrogates", "\xEE\x80\x80", true},
        {"U+FFFF, the last three-byte character", "\xEF\xBF\xBF", true},
        {"a three-byte character cut short", "\xE0\xA0", false},
        {"an overlong U+FFFF", "\xF0\x8F\xBF\xBF", false},
        {"U+10000, the first four-byte character", "\xF0\x90\x80\x80", true},
        {"U+3FFFF", "\xF0\xBF\xBF\xBF", true},
        {"U+40000", "\xF1\x80\x80\x80", true},
        {"a fourth byte below the range", "\xF1\x80\x80\x7F", false},
        {"a fourth byte past the range", "\xF1\x80\x80\xC0", false},
        {"U+100000", "\xF4\x80\x80\x80", true},
        {"U+10FFFF, the largest code point", "\xF4\x8F\xBF\xBF", true},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lead past U+10FFFF", "\xF5\x80\x80\x80", false},
    };
    for (const auto& c : edges) {
        SCOPED_TRACE(c.what);
        const std::string text = "a" + c.bytes + "b";
        EXPECT_TRUE(posix.isPlainFileName(text));
        EXPECT_TRUE(posix.isFilePath(text));
        EXPECT_EQ(windows.isPlainFileName(text), c.windowsTakes);
        EXPECT_EQ(windows.isFilePath(text), c.windowsTakes);
    }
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
        if (onWindows() && c.userRefused) {
            EXPECT_EQ(out.str(),
                      " Error saving: Cannot save file\nNo previous data found. Starting fresh!\n");
            EXPECT_EQ(listing(), "");
        } else {
            EXPECT_EQ(out.str(), "User data saved!\nWelcome back! Previous messages: 1\n");
            EXPECT_EQ(listing(), c.name + "_data.txt\n");
            EXPECT_EQ(ScratchDir::read(utf8Path(c.name + "_data.txt")),
                      testing::inTextMode(c.name + "\n1\n"));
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
        if (onWindows() && c.conversationRefused) {
            EXPECT_EQ(out.str(), "Error saving conversation: Cannot save conversation\n");
            EXPECT_EQ(listing(), "");
        } else {
            EXPECT_EQ(out.str(), "Conversation saved to " + c.name + ".txt\n");
            EXPECT_EQ(listing(), c.name + ".txt\n");
            EXPECT_EQ(ScratchDir::read(utf8Path(c.name + ".txt")),
                      testing::inTextMode("You: hi\n"));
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
    EXPECT_EQ(ScratchDir::read(utf8Path(folder + "/Zo\xC3\xAB.txt")),
              testing::inTextMode("You: hi\n"));
    EXPECT_EQ(listing(), folder + "\n");
}

// A device's name anywhere in the path, even as a folder, a stream of an
// existing file and the device namespace keep the save away; the existing
// file is not replaced.
TEST(FileName, DeviceFoldersStreamsAndNamespacesAreNeverUsed) {
    if (!onWindows()) {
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

// Whatever is typed at whichever prompt, the run carries on and can still be
// left through the menu, and nothing is saved that was not asked for.
#include <gtest/gtest.h>

#include "tests/support/dialogue.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using namespace verantis::testing;

struct Prompt {
    const char* name;
    std::string wayIn;
};

const Prompt prompts[] = {
    {"name", ""},        {"menu", "Ann\n"},       {"pause", "Ann\n2\n"},
    {"bot", "Ann\n1\n"}, {"chat", "Ann\n1\n1\n"}, {"file name", "Ann\n4\n"},
};

struct BadInput {
    const char* name;
    std::string text;
};

const BadInput badInputs[] = {
    {"empty line", ""},
    {"spaces", "     "},
    {"tabs", "\t\t"},
    {"plus alone", "+"},
    {"minus alone", "-"},
    {"past 32 bits", "99999999999999999999"},
    {"number and letter", "2x"},
    {"number and letters", "2ab"},
    {"four and space", "4 "},
    {"ten megabytes", std::string(10 << 20, 'a')},
    {"ten megabytes of digits", std::string(10 << 20, '7')},
    {"bytes above 127", "\xC3\xA9\xFF\x80"},
    {"nul bytes", std::string("\0x\0", 3)},
    {"slashes and dots", "../../x"},
};

// Leaves the chat, the file name prompt or an invalid entry's pause, and
// then exits, from wherever the bad input left the dialogue.
const std::string wayOut = "\nquit\n\n6\n\nquit\n\n6\n\nquit\n\n6\n";

TEST(BadInput, AtEveryPromptTheRunCarriesOnToExit) {
    for (const Prompt& prompt : prompts) {
        for (const BadInput& bad : badInputs) {
            SCOPED_TRACE(std::string(prompt.name) + " prompt, " + bad.name);
            ScratchDir scratch;
            const std::string output = runSession(prompt.wayIn + bad.text + "\n" + wayOut);
            ASSERT_EQ(output.rfind(banner, 0), 0U);
            EXPECT_EQ(output.find("Critical Error"), std::string::npos);
            EXPECT_EQ(output.substr(output.size() - thanks.size()), thanks)
                << output.substr(output.size() > 600 ? output.size() - 600 : 0);
            const std::string files = scratch.listing();
            if (std::string(prompt.name) == "file name") {
                // A save leaves no temporary file: each listed name ends a line.
                EXPECT_EQ(files.find(".tmp\n"), std::string::npos) << files;
            } else if (std::string(bad.name) != "four and space") {
                EXPECT_EQ(files, "") << files;
            }
        }
    }
}

TEST(BadInput, LastLineWithoutLineEndOrNoInputEndsTheRun) {
    for (const Prompt& prompt : prompts) {
        for (const BadInput& bad : badInputs) {
            SCOPED_TRACE(std::string(prompt.name) + " prompt, " + bad.name);
            ScratchDir scratch;
            const std::string output = runSession(prompt.wayIn + bad.text);
            EXPECT_EQ(output.rfind(banner, 0), 0U);
            EXPECT_EQ(output.find("Critical Error"), std::string::npos);
            EXPECT_EQ(output.find(thanks), std::string::npos);
        }
        ScratchDir scratch;
        EXPECT_EQ(runSession(prompt.wayIn).find(thanks), std::string::npos);
    }
}

}  // namespace
}  // namespace verantis

// Reading through a line editor must read exactly what a pipe with the same
// lines reads, and show the same output: the editor draws the prompt's last
// line only when it is asked for a line.
#include "console/editor_buffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "app/chat_application.h"
#include "app/prompt_reader.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

// A person at a terminal, scripted: hands out the lines in turn and draws each
// prompt it is given on the output, as a terminal editor does. What is typed
// is not part of the output, just as on a pipe.
class ScriptedEditor : public LineEditor {
  public:
    ScriptedEditor(std::vector<std::string> scriptedLines, std::ostream& screenOutput)
        : lines(std::move(scriptedLines)), screen(screenOutput) {}

    std::optional<std::string> readLine(const std::string& prompt, PromptKind) override {
        screen << prompt;
        if (next == lines.size()) {
            return std::nullopt;
        }
        return lines[next++];
    }

  private:
    std::vector<std::string> lines;
    std::size_t next = 0;
    std::ostream& screen;
};

std::string asPipe(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

struct Transcript {
    std::vector<std::string> values;
    std::string output;
};

// Every kind of read in turn, over and over, until the input ends.
Transcript readEverything(std::istream& in, std::ostringstream& out, PromptDrawer* drawer) {
    PromptReader console(in, out, drawer);
    Transcript transcript;
    const auto number = [](std::optional<std::int32_t> value) {
        return value ? std::to_string(*value) : std::string("none");
    };
    try {
        for (int round = 0; round < 20; ++round) {
            transcript.values.push_back(
                number(console.readNumber("\nMAIN MENU\nChoose (1-6): ", PromptKind::MenuChoice)));
            transcript.values.push_back(console.readLine("You: ", PromptKind::ChatLine));
            console.waitForEnter("\nPress Enter to continue...");
            transcript.values.push_back("enter");
            transcript.values.push_back(
                number(console.readNumber("Select (1-2): ", PromptKind::BotChoice)));
            transcript.values.push_back(console.readLine("Enter filename: ", PromptKind::FileName));
        }
    } catch (const EndOfInput&) {
        transcript.values.push_back("end");
    }
    transcript.output = out.str();
    return transcript;
}

TEST(EditorBuffer, ReadsWhatAPipeWithTheSameLinesReads) {
    const std::vector<std::vector<std::string>> inputs = {
        {"2x", "line", "", "1", "name"},
        {"  3", "hello"},
        {"", "", "   ", "5", "after blank lines"},
        {"6abc", "rest"},
        {"1 2", "two was left on the line"},
        {"4 ", "", "\t", "2"},
        {"99999999999", "x", "", "-99999999999"},
        {"+", "-", "", "+7"},
        {"\t7\t", "\ttabs\t"},
        {"\xC3\xA9t\xC3\xA9", "caf\xC3\xA9 \xFF\x80", "", "2"},
        {std::string("a\0b", 3), std::string("\0", 1), "", std::string("3\0", 2)},
        {"1", "a", "", "2", "f", "3", "b", "", "1", "g"},
        {},
    };
    for (const std::vector<std::string>& lines : inputs) {
        SCOPED_TRACE(::testing::PrintToString(lines));
        std::istringstream pipe(asPipe(lines));
        std::ostringstream pipeOut;
        const Transcript plain = readEverything(pipe, pipeOut, nullptr);

        std::ostringstream screen;
        ScriptedEditor editor(lines, screen);
        EditorBuffer edited(editor);
        std::istream typed(&edited);
        const Transcript editing = readEverything(typed, screen, &edited);

        EXPECT_EQ(editing.values, plain.values);
        EXPECT_EQ(editing.output, plain.output);
        EXPECT_EQ(plain.values.back(), "end");
    }
}

TEST(EditorBuffer, WholeSessionIsTheSameAsOnAPipe) {
    // Lines whose replies are fixed, so that the transcripts compare whole.
    const std::vector<std::string> lines = {"Ann",
                                            "1",
                                            "1",
                                            "hello",
                                            "",
                                            "bye",
                                            "I feel awful",
                                            "quit",
                                            "",
                                            "1 2",
                                            "great",
                                            "hello there",
                                            "quit",
                                            "",
                                            "2",
                                            "",
                                            "3",
                                            "",
                                            "4",
                                            "log",
                                            "",
                                            "5",
                                            "",
                                            "6"};
    std::string files[2];
    std::string outputs[2];
    for (const bool throughEditor : {false, true}) {
        testing::ScratchDir scratch;
        std::istringstream pipe(asPipe(lines));
        std::ostringstream out;
        ScriptedEditor editor(lines, out);
        EditorBuffer edited(editor);
        std::istream typed(&edited);
        if (throughEditor) {
            ChatApplication(typed, out, std::chrono::milliseconds(0), &edited).run();
        } else {
            ChatApplication(pipe, out, std::chrono::milliseconds(0)).run();
        }
        outputs[throughEditor ? 1 : 0] = out.str();
        files[throughEditor ? 1 : 0] =
            testing::ScratchDir::read("log.txt") + testing::ScratchDir::read("Ann_data.txt");
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(files[1], files[0]);
    EXPECT_NE(outputs[0].find("Bot : Your positive energy is inspiring! Keep it up!\n"),
              std::string::npos);
    EXPECT_NE(outputs[0].find("Thanks for using the chatbot!\n"), std::string::npos);
}

// A stream buffer asked for more while part of a line is left (which the
// standard streams do not do, but may) hands out that part and does not ask
// the editor again.
TEST(EditorBuffer, UnderflowWithPartOfALineLeftReadsThatPart) {
    struct Buffer : EditorBuffer {
        using EditorBuffer::EditorBuffer;
        using EditorBuffer::underflow;
    };
    std::ostringstream screen;
    ScriptedEditor editor({"ab", "next"}, screen);
    Buffer buffer(editor);
    buffer.setPrompt("You: ", PromptKind::ChatLine);
    ASSERT_EQ(buffer.sbumpc(), 'a');
    EXPECT_EQ(buffer.underflow(), 'b');
    EXPECT_EQ(buffer.underflow(), 'b');
    EXPECT_EQ(screen.str(), "You: ");
    std::istream in(&buffer);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "b");
    std::getline(in, rest);
    EXPECT_EQ(rest, "next");
}

}  // namespace
}  // namespace verantis

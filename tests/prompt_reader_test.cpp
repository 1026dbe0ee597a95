// With a line editor, a prompt is split: the reader writes it up to its last
// newline and hands the rest to the editor, which draws it where editing
// starts. With part of a line already read ahead, the editor is not asked for
// a line, so the reader writes the whole prompt and hands over nothing.
#include "app/prompt_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace verantis {
namespace {

// Keeps every prompt it is handed; draws nothing.
class RecordingDrawer : public PromptDrawer {
  public:
    struct Handed {
        std::string prompt;
        PromptKind kind;
        bool operator==(const Handed&) const = default;
    };

    void setPrompt(std::string prompt, PromptKind kind) override {
        handed.push_back({std::move(prompt), kind});
    }

    std::vector<Handed> handed;
};

void PrintTo(const RecordingDrawer::Handed& handed, std::ostream* out) {
    *out << ::testing::PrintToString(handed.prompt) << " as kind " << static_cast<int>(handed.kind);
}

// Input as a line editor delivers it: nothing is buffered until a read asks,
// and then one typed line arrives whole. `readAhead` is what an earlier read
// left of its line, buffered from the start.
class TypedInput : public std::streambuf {
  public:
    TypedInput(std::string readAhead, std::string typedLine)
        : buffered(std::move(readAhead)), typed(std::move(typedLine) + "\n") {
        setg(buffered.data(), buffered.data(), buffered.data() + buffered.size());
    }

  protected:
    int_type underflow() override {
        if (gptr() == egptr()) {
            if (typedGiven) {
                return traits_type::eof();
            }
            typedGiven = true;
            setg(typed.data(), typed.data(), typed.data() + typed.size());
        }
        return traits_type::to_int_type(*gptr());
    }

  private:
    std::string buffered;
    std::string typed;
    bool typedGiven = false;
};

TEST(PromptReader, WritesThePromptUpToItsLastLineAndHandsTheRestToTheDrawer) {
    const std::string menu = "\nMAIN MENU\n1.  Chat with a bot\nChoose (1-6): ";
    const struct {
        const char* what;
        std::string prompt;
        std::string readAhead;
        std::string written;
        std::string handed;
    } cases[] = {
        {"one line, nothing read ahead", "You: ", "", "", "You: "},
        {"after a newline, nothing read ahead", "\nEnter your name: ", "", "\n",
         "Enter your name: "},
        {"several lines, nothing read ahead", menu, "", "\nMAIN MENU\n1.  Chat with a bot\n",
         "Choose (1-6): "},
        {"ends in a newline, nothing read ahead", "Welcome!\n", "", "Welcome!\n", ""},
        {"one line, read ahead", "You: ", "rest\n", "You: ", ""},
        {"several lines, read ahead", menu, "2\n", menu, ""},
    };
    const struct {
        const char* name;
        PromptKind kind;
        std::function<void(PromptReader&, const std::string&, PromptKind)> read;
    } reads[] = {
        {"line", PromptKind::ChatLine,
         [](PromptReader& reader, const std::string& prompt, PromptKind kind) {
             reader.readLine(prompt, kind);
         }},
        {"number", PromptKind::MenuChoice,
         [](PromptReader& reader, const std::string& prompt, PromptKind kind) {
             reader.readNumber(prompt, kind);
         }},
        {"pause", PromptKind::Pause,
         [](PromptReader& reader, const std::string& prompt, PromptKind) {
             reader.waitForEnter(prompt);
         }},
    };
    for (const auto& c : cases) {
        for (const auto& r : reads) {
            SCOPED_TRACE(std::string(c.what) + ", a " + r.name);
            TypedInput typed(c.readAhead, "7");
            std::istream in(&typed);
            std::ostringstream out;
            RecordingDrawer drawer;
            PromptReader reader(in, out, &drawer);
            r.read(reader, c.prompt, r.kind);
            EXPECT_EQ(out.str(), c.written);
            EXPECT_EQ(drawer.handed, (std::vector<RecordingDrawer::Handed>{{c.handed, r.kind}}));
        }
    }
}

}  // namespace
}  // namespace verantis

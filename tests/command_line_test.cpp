/*
 * Calls answerCommandLine with argument lists and string streams, and checks its status and what
 * it wrote to each stream. No status means that nothing was asked and the program should go on; 0
 * is an answer given, 2 a refusal and 1 an answer that could not be written. The last case needs
 * FailingSink in place of the output stream.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <streambuf>
#include <system_error>

namespace verantis {
namespace {

TEST(CommandLine, AnswersItsOptionsAndRefusesTheRestInGetoptsWords) {
    const std::string version = std::string("verantis ") + VERANTIS_VERSION +
                                "\nCopyright (C) 2026 verantis contributors\nLicense: MIT\n";
    const std::string usage = "Usage: verantis [--help] [--version]\n";
    const std::string tryHelp = "\nTry 'verantis --help' for more information.\n";
    // Options are taken in order, and the first one that answers or fails decides, so "--help"
    // before "--frobnicate" succeeds and after it does not. An operand is refused only when no
    // option has decided: "Ann" with "--version" still prints the version. After "--" even
    // "--help" is an operand.
    const struct {
        std::vector<std::string_view> arguments;
        std::optional<int> status;
        std::string outPrefix;
        std::string err;
    } cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--"}, std::nullopt, "", ""},
        {{"--version"}, 0, version, ""},
        {{"--help"}, 0, usage, ""},
        {{"--he"}, 0, usage, ""},
        {{"--v"}, 0, version, ""},
        {{"--help", "--frobnicate"}, 0, usage, ""},
        {{"Ann", "--version"}, 0, version, ""},
        {{"--frobnicate", "--help"},
         2,
         "",
         "verantis: unrecognized option '--frobnicate'" + tryHelp},
        {{"--helpme"}, 2, "", "verantis: unrecognized option '--helpme'" + tryHelp},
        {{"-h"}, 2, "", "verantis: invalid option -- 'h'" + tryHelp},
        {{"-vx"}, 2, "", "verantis: invalid option -- 'v'" + tryHelp},
        {{"--version=2"},
         2,
         "",
         "verantis: option '--version' doesn't allow an argument" + tryHelp},
        {{"--h="}, 2, "", "verantis: option '--help' doesn't allow an argument" + tryHelp},
        {{"--=x"}, 2, "", "verantis: unrecognized option '--=x'" + tryHelp},
        {{"Ann"}, 2, "", "verantis: extra operand 'Ann'" + tryHelp},
        {{"-"}, 2, "", "verantis: extra operand '-'" + tryHelp},
        {{""}, 2, "", "verantis: extra operand ''" + tryHelp},
        {{"--", "extra"}, 2, "", "verantis: extra operand 'extra'" + tryHelp},
        {{"--", "--help"}, 2, "", "verantis: extra operand '--help'" + tryHelp},
        {{"Ann", "--", "Bob"}, 2, "", "verantis: extra operand 'Ann'" + tryHelp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(answerCommandLine(c.arguments, out, err), c.status);
        EXPECT_EQ(out.str().substr(0, c.outPrefix.size()), c.outPrefix);
        // An empty prefix matches any output, so this is the check that a refusal writes nothing
        // to out.
        EXPECT_EQ(out.str().empty(), c.outPrefix.empty());
        EXPECT_EQ(err.str(), c.err);
    }
}

// A sink whose every write fails: with `error` in errno, as a full disk does,
// or leaving errno alone, as a failing console can.
class FailingSink : public std::streambuf {
  public:
    explicit FailingSink(int failure) : error(failure) {}

  protected:
    // The sink sets up no buffer, so the first character written already comes here. Returning eof
    // makes the stream set its bad state.
    int_type overflow(int_type) override {
        if (error != 0) {
            errno = error;
        }
        return traits_type::eof();
    }

  private:
    int error;
};

TEST(CommandLine, AFailedAnswerIsAWriteErrorWithStatusOne) {
    const struct {
        int error;
        // Taken from the library, since the wording for an error number differs between platforms.
        std::string reason;
    } failures[] = {
        {ENOSPC, std::generic_category().message(ENOSPC)},
        // Whatever errno held before the answer is no reason for its failure.
        {0, "no reason given"},
    };
    for (const auto& failure : failures) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(option) + ", " + failure.reason);
            FailingSink sink(failure.error);
            std::ostream out(&sink);
            std::ostringstream err;
            // A stale value that must not show up in the message. With the sink that leaves errno
            // alone, the expected reason is "no reason given", not the text for EBADF.
            errno = EBADF;
            EXPECT_EQ(answerCommandLine({option}, out, err), 1);
            EXPECT_EQ(err.str(), "verantis: write error: " + failure.reason + "\n");
        }
    }
}

}  // namespace
}  // namespace verantis

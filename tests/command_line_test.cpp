#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace verantis {
namespace {

TEST(CommandLine, AnswersItsOptionsAndRejectsTheRest) {
    const std::string version = std::string("verantis ") + VERANTIS_VERSION + "\n";
    const std::string tryHelp = "Try 'verantis --help' for more information.\n";
    const struct {
        std::vector<std::string_view> arguments;
        std::optional<int> status;
        std::string outPrefix;
        std::string err;
    } cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--version"}, 0, version, ""},
        {{"--help"}, 0, "Usage: verantis [--help] [--version]\n", ""},
        {{"--help", "--frobnicate"}, 0, "Usage: verantis [--help] [--version]\n", ""},
        {{"--frobnicate"}, 2, "", "verantis: unrecognized option '--frobnicate'\n" + tryHelp},
        {{"-h"}, 2, "", "verantis: unrecognized option '-h'\n" + tryHelp},
        {{"--version=2"}, 2, "", "verantis: unrecognized option '--version=2'\n" + tryHelp},
        {{"Ann"}, 2, "", "verantis: unexpected argument 'Ann'\n" + tryHelp},
        {{"-"}, 2, "", "verantis: unexpected argument '-'\n" + tryHelp},
        {{""}, 2, "", "verantis: unexpected argument ''\n" + tryHelp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(answerCommandLine(c.arguments, out, err), c.status);
        EXPECT_EQ(out.str().substr(0, c.outPrefix.size()), c.outPrefix);
        EXPECT_EQ(out.str().empty(), c.outPrefix.empty());
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace
}  // namespace verantis

/*
 * Runs the program as a child process that is short of a resource, and judges it from outside by
 * its exit status and, in the first test, its whole output. Each test fills in the options, starts
 * the child, sends the input in one piece and waits for the end. A reply that fails must leave the
 * session usable, with status 0; lost output must end in status 1.
 */
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <system_error>

#include "tests/support/child_process.h"
#include "tests/support/dialogue.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using namespace verantis::testing;

class ResourceFailure : public ::testing::Test {
  protected:
    ScratchDir scratch;
};

// Every thread gets a stack as large as the stack limit; with that limit above
// the address-space limit, no reply worker can be started.
TEST_F(ResourceFailure, ReplyWorkerThatCannotStart) {
#ifdef VERANTIS_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes cannot run under an address-space limit";
#endif
    if (ChildProcess::underWrapper()) {
        GTEST_SKIP() << "the wrapper cannot run under an address-space limit";
    }
    ChildProcess::Options options;
    options.workingDir = scratch.path().string();
    options.beforeExec = [] {
        // A stack of 1 GiB can't be mapped within 512 MiB of address space, whatever else is in
        // use. Both limits outlast an exec.
        const rlimit stack{rlim_t{1} << 30, rlim_t{1} << 30};
        const rlimit addressSpace{rlim_t{512} << 20, rlim_t{512} << 20};
        ::setrlimit(RLIMIT_STACK, &stack);
        ::setrlimit(RLIMIT_AS, &addressSpace);
    };
    ChildProcess program(options);
    // The empty line after "hello" answers the pause that follows the error; 2, 3 and 6 then show
    // that the menu still works.
    program.send("Ann\n1\n1\nhello\n\n2\n\n3\n\n6\n");
    EXPECT_EQ(program.finish(), 0);
    // The message is the standard library's own, and differs between them.
    std::string output = program.output();
    const std::string errorStart = "You: Error: ";
    const std::size_t error = output.find(errorStart);
    ASSERT_NE(error, std::string::npos) << output;
    const std::size_t errorEnd = output.find('\n', error);
    ASSERT_NE(errorEnd, std::string::npos) << output;
    EXPECT_NE(output.find(std::make_error_code(std::errc::resource_unavailable_try_again).message(),
                          error),
              std::string::npos)
        << output;
    // With the error at 100 and its newline at 145, the 12-character start leaves 33 characters to
    // replace, from 112.
    output.replace(error + errorStart.size(), errorEnd - error - errorStart.size(), "<message>");
    EXPECT_EQ(output, opening("Ann") + menu + botChoices + chatHeader("FriendlyBot") +
                          "You: Error: <message>\n" + pausePrompt + menu +
                          "\nCHAT HISTORY:\nYou: hello\n=================\n" + pausePrompt + menu +
                          statistics("Ann", 0, 1, 2) + pausePrompt + menu + thanks);
}

TEST_F(ResourceFailure, LostStandardOutputEndsWithStatusOne) {
    for (const char* sink : {"/dev/full", "-"}) {
        // The first input leaves through the menu, the second runs out inside the chat.
        for (const char* input : {"Ann\n1\n1\nhello\nquit\n\n6\n", "Ann\n1\n1\nhello\n"}) {
            SCOPED_TRACE(std::string(sink) + " <- " + input);
            ChildProcess::Options options;
            options.workingDir = scratch.path().string();
            options.stdoutPath = sink;
            ChildProcess program(options);
            program.send(input);
            EXPECT_EQ(program.finish(), 1);
        }
    }
}

}  // namespace
}  // namespace verantis

#include <sys/resource.h>

#include <gtest/gtest.h>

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
        const rlimit stack{rlim_t{1} << 30, rlim_t{1} << 30};
        const rlimit addressSpace{rlim_t{512} << 20, rlim_t{512} << 20};
        ::setrlimit(RLIMIT_STACK, &stack);
        ::setrlimit(RLIMIT_AS, &addressSpace);
    };
    ChildProcess program(options);
    program.send("Ann\n1\n1\nhello\n\n2\n\n3\n\n6\n");
    EXPECT_EQ(program.finish(), 0);
    EXPECT_EQ(program.output(),
              opening("Ann") + menu + botChoices + chatHeader("FriendlyBot") +
                  "You: Error: Resource temporarily unavailable\n" + pausePrompt + menu +
                  "\nCHAT HISTORY:\nYou: hello\n=================\n" + pausePrompt + menu +
                  "\nSTATISTICS\nUser: Ann\nYour messages: 0\nTotal messages: 1\nTotal words: "
                  "2\nAvailable bots: 2\n" +
                  pausePrompt + menu + thanks);
}

TEST_F(ResourceFailure, LostStandardOutputEndsWithStatusOne) {
    for (const char* sink : {"/dev/full", "-"}) {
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

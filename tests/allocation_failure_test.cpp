// Runs one chat exchange with the N-th allocation failing, for N = 1, 2, ...
// until the exchange completes without reaching the failure. Every run must come
// back to the menu with an "Error: " line and release all it allocated.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <streambuf>

#include "app/chat_application.h"
#include "tests/support/dialogue.h"
#include "tests/support/scratch_dir.h"

namespace {

std::atomic<long> allocationsUntilFailure{-1};
std::atomic<bool> failureInjected{false};
std::atomic<long> liveAllocations{0};

void* allocate(std::size_t size) {
    if (allocationsUntilFailure.load() > 0 && allocationsUntilFailure.fetch_sub(1) == 1) {
        failureInjected = true;
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    ++liveAllocations;
    return memory;
}

void release(void* memory) {
    if (memory != nullptr) {
        --liveAllocations;
        std::free(memory);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* memory) noexcept {
    release(memory);
}
void operator delete[](void* memory) noexcept {
    release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    release(memory);
}

namespace verantis {
namespace {

using namespace verantis::testing;

// Console input served in three parts: the way into the chat, the chat line,
// and a way back out that fits whether or not the exchange failed. Arms the
// failure when the chat line is first asked for.
class ExchangeInput : public std::streambuf {
  public:
    explicit ExchangeInput(long failingAllocation) : failAt(failingAllocation) { serve(way); }

  protected:
    int_type underflow() override {
        ++part;
        if (part == 1) {
            serve(chatLine);
            allocationsUntilFailure = failAt;
        } else if (part == 2) {
            allocationsUntilFailure = -1;
            // After a failure the chat has ended and the menu's pause is waiting.
            serve(failureInjected ? wayOutAfterFailure : wayOut);
        } else {
            return traits_type::eof();
        }
        return traits_type::to_int_type(*gptr());
    }

  private:
    // Serves without allocating, so that only the program's own allocations
    // are counted.
    void serve(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }

    std::string way = "Ann\n1\n1\n";
    std::string chatLine = "hello there, a line long enough to need the heap\n";
    std::string wayOut = "quit\n\n3\n\n6\n";
    std::string wayOutAfterFailure = "\n3\n\n6\n";
    long failAt;
    int part = 0;
};

// The standard library's own text for exhausted memory, which differs between
// libraries ("std::bad_alloc", "bad allocation").
const std::string outOfMemory = std::string(std::bad_alloc().what()) + "\n";

TEST(AllocationFailure, EveryAllocationOfAnExchangeInTurn) {
    ScratchDir scratch;
    long failAt = 1;
    for (;; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt));
        failureInjected = false;
        std::string output;
        const long liveBefore = liveAllocations;
        {
            ExchangeInput input(failAt);
            std::istream in(&input);
            std::ostringstream out;
            {
                ChatApplication app(in, out, std::chrono::milliseconds(0));
                app.run();
            }
            allocationsUntilFailure = -1;
            output = out.str();
        }
        // The captured output is all that may still be allocated.
        EXPECT_EQ(liveAllocations, liveBefore + 1) << output;
        EXPECT_EQ(output.substr(output.size() - thanks.size()), thanks) << output;
        if (!failureInjected) {
            EXPECT_NE(output.find("You: Bot: Hello Ann! Nice to meet you! \n"), std::string::npos);
            break;
        }
        const std::size_t error = output.find("Error: ");
        ASSERT_NE(error, std::string::npos) << output;
        EXPECT_NE(output.find("\nSTATISTICS\n", error), std::string::npos) << output;
        const std::string reported = "Error: " + outOfMemory;
        EXPECT_EQ(output.compare(error, reported.size(), reported), 0) << output;
    }
    // Canary: the exchange reached well past its first allocations.
    EXPECT_GT(failAt, 5);
}

// Start-up has no handler of its own but the user data load: an allocation
// that fails there is reported by the load, one in the menu by the menu, and
// one that fails anywhere else escapes run() as a standard exception, for main to report as
// critical. The output stream's own growth failing loses the output instead, which main reports
// with exit status 1. A failed load never reads as a count of 0, which a later save would write
// over the real one. The long name makes the load's reads allocate (a short one's load may
// allocate nothing).
TEST(AllocationFailure, EveryAllocationOfStartUpInTurn) {
    const std::size_t shortStringCapacity = std::string().capacity();
    int loadFailures = 0;
    for (const std::string& name :
         {std::string("Ann"), std::string(shortStringCapacity + 10, 'n')}) {
        SCOPED_TRACE(name);
        ScratchDir scratch;
        ScratchDir::write(name + "_data.txt", name + "\n4\n");
        const std::string input = name + "\n6\n";
        long failAt = 1;
        for (;; ++failAt) {
            SCOPED_TRACE("allocation " + std::to_string(failAt));
            failureInjected = false;
            bool escaped = false;
            bool outputLost = false;
            std::string output;
            const long liveBefore = liveAllocations;
            {
                std::istringstream in(input);
                std::ostringstream out;
                allocationsUntilFailure = failAt;
                try {
                    ChatApplication app(in, out, std::chrono::milliseconds(0));
                    app.run();
                } catch (const std::bad_alloc&) {
                    escaped = true;
                }
                allocationsUntilFailure = -1;
                outputLost = out.bad();
                output = out.str();
            }
            EXPECT_EQ(liveAllocations, liveBefore + (output.size() > shortStringCapacity ? 1 : 0))
                << output;
            const std::string loaded = "Welcome back! Previous messages: 4\n";
            const std::size_t welcomeBack = output.find("Welcome back!");
            if (welcomeBack != std::string::npos && !outputLost) {
                EXPECT_EQ(output.compare(welcomeBack, loaded.size(), loaded), 0) << output;
            }
            if (!failureInjected) {
                EXPECT_EQ(output, opening(name, loaded) + menu + thanks);
                break;
            }
            if (!escaped && !outputLost) {
                // Reported by the load, or, past start-up, by the menu.
                const bool byLoad =
                    output.find("Error loading: " + outOfMemory) != std::string::npos;
                const bool byMenu =
                    output.find(menu + "Error: " + outOfMemory) != std::string::npos;
                EXPECT_TRUE(byLoad || byMenu) << output;
                EXPECT_EQ(output.substr(output.size() - thanks.size()), thanks) << output;
                loadFailures += byLoad ? 1 : 0;
            }
        }
        EXPECT_GT(failAt, 5);
    }
    // Canary: the load itself was reached by some of the failures.
    EXPECT_GT(loadFailures, 0);
}

}  // namespace
}  // namespace verantis

// File modes exist only on POSIX systems.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <sstream>

#include "records/chat_history.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using testing::ScratchDir;

// Saves an empty history to a new name, then over an owner-only file, and checks the permissions
// each ends with.
TEST(ChatHistory, NewFileTakesTheUmaskAndAReplacedOneKeepsItsMode) {
    namespace fs = std::filesystem;
    ScratchDir scratch;
    ChatHistory<std::string> history;
    std::ostringstream out;
    // 0666 less 027 gives the 0640 expected below; the mask is process-wide, so it is restored
    // straight after the save.
    const mode_t earlierMask = ::umask(027);
    history.saveToFile("fresh", out);
    ::umask(earlierMask);
    EXPECT_EQ(fs::status("fresh.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ScratchDir::write("private.txt", "old\n");
    fs::permissions("private.txt", fs::perms::owner_read | fs::perms::owner_write);
    history.saveToFile("private", out);
    EXPECT_EQ(fs::status("private.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // A failed save would keep the mode too; the old text being gone shows the file was replaced.
    EXPECT_EQ(ScratchDir::read("private.txt"), "");
}

}  // namespace
}  // namespace verantis

// Tab at the file name prompt: the names of one folder that begin with what
// was typed, completed as far as they agree.
#include "console/file_name_completion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using testing::ScratchDir;
using testing::utf8Path;

class CompletionFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"docs", "drafts", "list", "wide"}) {
            std::filesystem::create_directory(folder);
        }
        for (const std::string file :
             {"a.txt", "notes.md", ".hidden", "report1", "report2", "docs/x.txt", "docs/y.txt",
              "caf\xC3\xA9", "caf\xC3\xA8", "list/a", "list/bb", "list/ccc", "list/dddd",
              "list/eeeee", "wide/\xC3\xA9", "wide/ab"}) {
            ScratchDir::write(utf8Path(file), "");
        }
    }

    ScratchDir scratch;
};

TEST_F(CompletionFolder, CompletesAsFarAsTheMatchesAgree) {
    using Names = std::vector<std::string>;
    const struct {
        std::string typed;
        std::string completed;
        Names matches;
    } cases[] = {
        {"n", "notes.md", {"notes.md"}},
        {"do", "docs/", {"docs/"}},  // a folder gets its '/'
        {"d", "d", {"docs/", "drafts/"}},
        {"r", "report", {"report1", "report2"}},
        {"docs/", "docs/", {"x.txt", "y.txt"}},
        {"docs/x", "docs/x.txt", {"x.txt"}},
        {"a.txt", "a.txt", {"a.txt"}},
        // \xC3\xA9 and \xC3\xA8 share their first byte, which is no character.
        {"c", "caf", {"caf\xC3\xA8", "caf\xC3\xA9"}},
        {".", ".hidden", {".hidden"}},
        {"zz", "zz", {}},
        {"missing/a", "missing/a", {}},
        {"notes.md/", "notes.md/", {}},  // a file is no folder to read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const FileNameCompletion completion(c.typed);
        EXPECT_EQ(completion.matches(), c.matches);
        EXPECT_EQ(completion.completed(), c.completed);
    }
    // Nothing typed: every name of the current folder, hidden ones too.
    EXPECT_EQ(FileNameCompletion("").matches(),
              (Names{".hidden", "a.txt", "caf\xC3\xA8", "caf\xC3\xA9", "docs/", "drafts/", "list/",
                     "notes.md", "report1", "report2", "wide/"}));
}

TEST_F(CompletionFolder, ListsInColumnsDownThenAcrossThatFitTheScreen) {
    const FileNameCompletion list("list/");
    // Columns of the longest name and two spaces: 7.
    EXPECT_EQ(list.listing(100), "a      bb     ccc    dddd   eeeee\n");
    EXPECT_EQ(list.listing(15), "a      dddd\nbb     eeeee\nccc\n");
    // Two columns would fill the row exactly, and the screen would wrap it.
    EXPECT_EQ(list.listing(14), "a\nbb\nccc\ndddd\neeeee\n");
    EXPECT_EQ(list.listing(0), "a\nbb\nccc\ndddd\neeeee\n");
    // A two-byte character takes one column.
    EXPECT_EQ(FileNameCompletion("wide/").listing(80), "ab  \xC3\xA9\n");
}

}  // namespace
}  // namespace verantis

// Tab at the file name prompt: the names of one folder that begin with what
// was typed, as the save prompt takes them (without the ".txt" a save adds),
// completed as far as they agree and listed in columns of their width on the
// screen.
#include "console/file_name_completion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using testing::ScratchDir;
using testing::utf8Path;

using Names = std::vector<std::string>;

class CompletionFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"docs", "drafts", "list", "wide", "old.txt"}) {
            std::filesystem::create_directory(folder);
        }
        for (const std::string file : {"a.txt",
                                       "notes.txt",
                                       "notes2.txt",
                                       "notes.md",
                                       "notes.txt.bak",
                                       ".hidden.txt",
                                       ".txt",
                                       "report1.txt",
                                       "report2.txt",
                                       "report.csv",
                                       ".notes.txt.Ab12Cd.tmp",
                                       "docs/x.txt",
                                       "docs/y.txt",
                                       "caf\xC3\xA9.txt",
                                       "caf\xC3\xA8.txt",
                                       "list/a.txt",
                                       "list/bb.txt",
                                       "list/ccc.txt",
                                       "list/dddd.txt",
                                       "list/eeeee.txt"}) {
            ScratchDir::write(utf8Path(file), "");
        }
    }

    ScratchDir scratch;
};

TEST_F(CompletionFolder, OffersNamesAsTypedAndCompletesAsFarAsTheyAgree) {
    const struct {
        std::string typed;
        std::string completed;
        Names matches;
    } cases[] = {
        // A file is offered without the .txt that a save adds again.
        {"a", "a", {"a"}},
        {"notes", "notes", {"notes", "notes2"}},
        {"notes2", "notes2", {"notes2"}},
        // Files of any other ending, a save's temporary ones among them, are
        // none that a save writes.
        {"notes.", "notes.", {}},
        {"report", "report", {"report1", "report2"}},
        {"report.", "report.", {}},
        {"a.txt", "a.txt", {}},
        {"do", "docs/", {"docs/"}},  // a folder gets its '/', whatever its name
        {"d", "d", {"docs/", "drafts/"}},
        {"ol", "old.txt/", {"old.txt/"}},
        {"docs/", "docs/", {"x", "y"}},
        {"docs/x", "docs/x", {"x"}},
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
    // Nothing typed: every name that can be typed, hidden ones too; the file
    // named ".txt" alone has no name to type.
    EXPECT_EQ(FileNameCompletion("").matches(),
              (Names{".hidden", "a", "caf\xC3\xA8", "caf\xC3\xA9", "docs/", "drafts/", "list/",
                     "notes", "notes2", "old.txt/", "report1", "report2", "wide/"}));
}

TEST_F(CompletionFolder, ListsInColumnsDownThenAcrossThatFitTheScreen) {
    const FileNameCompletion list("list/");
    // Columns of the longest name and two spaces: 7.
    EXPECT_EQ(list.listing(100), "a      bb     ccc    dddd   eeeee\n");
    EXPECT_EQ(list.listing(15), "a      dddd\nbb     eeeee\nccc\n");
    // Two columns would fill the row exactly, and the screen would wrap it.
    EXPECT_EQ(list.listing(14), "a\nbb\nccc\ndddd\neeeee\n");
    EXPECT_EQ(list.listing(0), "a\nbb\nccc\ndddd\neeeee\n");
}

// A link is offered as what it leads to, which the listing of a folder does
// not tell: a folder's link with its '/'; one that leads nowhere as a file,
// which a save would write.
TEST_F(CompletionFolder, OffersALinkAsWhatItLeadsTo) {
    try {
        std::filesystem::create_directory_symlink("docs", "linked");
        std::filesystem::create_symlink("a.txt", "linked-file.txt");
        std::filesystem::create_symlink("gone", "linked-nowhere.txt");
    } catch (const std::filesystem::filesystem_error&) {
        GTEST_SKIP() << "this platform makes no link here";
    }
    EXPECT_EQ(FileNameCompletion("linked").matches(),
              (Names{"linked-file", "linked-nowhere", "linked/"}));
    EXPECT_EQ(FileNameCompletion("linked/").matches(), (Names{"x", "y"}));
}

// Columns are as wide as the names are on the screen: two columns for each
// character of Chinese, none for a combining accent.
TEST_F(CompletionFolder, ColumnsAreAsWideAsTheNamesOnTheScreen) {
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";  // 3 characters, 6 columns
    const std::string accented = "cafe\xCC\x81";                         // 5 characters, 4 columns
    for (const std::string& name : {chinese, accented, std::string("ab")}) {
        ScratchDir::write(utf8Path("wide/" + name + ".txt"), "");
    }
    const FileNameCompletion wide("wide/");
    ASSERT_EQ(wide.matches(), (Names{"ab", accented, chinese}));
    // Columns of the widest name, 6, and two spaces.
    EXPECT_EQ(wide.listing(100), "ab      " + accented + "    " + chinese + "\n");
    EXPECT_EQ(wide.listing(20), "ab      " + chinese + "\n" + accented + "\n");
}

// A control character in a name would act on the terminal (an escape
// sequence) or end the line (a newline), so such a name is not offered; a
// byte that is no UTF-8 (0x9B alone starts a control sequence for some
// terminals) is listed as a mark, the one column that the name's width
// counts for it.
TEST(NameListing, OffersNoNameWithAControlCharacterAndMarksBytesThatAreNoText) {
    const ScratchDir scratch;
    for (const std::string file :
         {"a\x1b]0;x\x07.txt", "b\tc.txt", "d\x7f.txt", "e\nf.txt", "g\xC2\x9B.txt",
          "h\x9B"
          "i.txt",
          "ok.txt"}) {
        bool made = false;
        try {
            std::ofstream(utf8Path(file)).put('\n');
            made = std::filesystem::exists(utf8Path(file));
        } catch (const std::exception&) {
            // The platform's names take no such byte.
        }
        if (!made) {
            GTEST_SKIP() << "this file system takes no control character or byte that is no "
                            "UTF-8 in a name";
        }
    }
    const FileNameCompletion all("");
    EXPECT_EQ(all.matches(), (Names{"h\x9B"
                                    "i",
                                    "ok"}));
    EXPECT_EQ(all.listing(100), "h?i  ok\n");
    EXPECT_EQ(FileNameCompletion("e").matches(), Names{});
}

TEST(ListingQuestion, IsAskedForMoreThanAHundredOrMoreRowsThanTheScreenShows) {
    const ScratchDir scratch;
    for (int i = 0; i < 101; ++i) {
        ScratchDir::write(utf8Path(std::string("n").append(std::to_string(1000 + i)) + ".txt"), "");
    }
    // Names of 5 columns, 7 with their spaces: 11 to a row of 80, so 101
    // names take 10 rows, and 100 take 10.
    const FileNameCompletion all("n");
    const FileNameCompletion hundred("n10");
    ASSERT_EQ(all.matches().size(), 101U);
    ASSERT_EQ(hundred.matches().size(), 100U);
    EXPECT_EQ(all.question(), "Display all 101 possibilities? (y or n)");
    const struct {
        const FileNameCompletion& completion;
        std::size_t width;
        std::size_t height;
        bool asks;
    } cases[] = {
        {all, 80, 50, true},       // more than a hundred
        {hundred, 80, 50, false},  // a hundred, in 10 rows
        {hundred, 80, 11, false},  // 10 rows and the line below them fit
        {hundred, 80, 10, true},   // they do not
        {hundred, 7, 50, true},    // a name a row: 100 rows
        {hundred, 7, 0, false},    // a screen of unknown height
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.completion.asksBeforeListing(c.width, c.height), c.asks)
            << c.completion.matches().size() << " names, " << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace verantis

// Text as a reader sees it, by Unicode's data: characters read from UTF-8,
// clusters as Unicode's own test file has them, their columns on a terminal,
// case mappings.
#include "console/unicode_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/unicode_tables.h"

namespace verantis {
namespace {

// Lets a test name its text by code points instead of raw bytes. What it returns is only as right
// as appendUtf8, which the round trip in WritesWhatItReadsBackAtEachLength checks at the edges of
// each length.
std::string utf8(std::u32string_view codePoints) {
    std::string text;
    for (const char32_t codePoint : codePoints) {
        appendUtf8(text, codePoint);
    }
    return text;
}

// Where the clusters of `text` end, one after another.
std::vector<std::size_t> clusterEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    // The end of one cluster is the start of the next, so the loop finishes only because
    // nextClusterEnd returns more than it was given. Empty text gives an empty list.
    for (std::size_t at = 0; at < text.size();) {
        at = nextClusterEnd(text, at);
        ends.push_back(at);
    }
    return ends;
}

TEST(Utf8, DecodesEachValidFormAndReadsAnyOtherAsOneInvalidByte) {
    // The invalid rows are forms whose bits would add up but break a rule: C0 AF carries 0x2F,
    // which fits in one byte, ED A0 80 carries 0xD800, and F4 90 80 80 carries 0x110000, one past
    // the last code point.
    const struct {
        const char* what;
        std::string text;
        char32_t codePoint;
        std::size_t length;
        bool valid;
    } cases[] = {
        {"ASCII", "a", U'a', 1, true},
        {"two bytes", "\xC3\xA9", 0xE9, 2, true},
        {"three bytes", "\xE4\xB8\xAD", 0x4E2D, 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"the last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"a stray continuation byte", "\x80", 0, 1, false},
        {"an overlong two-byte form of '/'", "\xC0\xAF", 0, 1, false},
        {"an overlong three-byte form", "\xE0\x80\xAF", 0, 1, false},
        {"an overlong four-byte form", "\xF0\x82\x82\xAC", 0, 1, false},
        {"a surrogate", "\xED\xA0\x80", 0, 1, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 1, false},
        {"a form cut by the text's end", "\xE4\xB8", 0, 1, false},
        {"a form cut by another character", "\xE4\xB8z", 0, 1, false},
        {"a byte that starts no form", "\xFF", 0, 1, false},
    };
    for (const auto& c : cases) {
        const Utf8Character read = decodeUtf8(c.text, 0);
        EXPECT_EQ(read.valid, c.valid) << c.what;
        // An invalid form has length 1 even when more of its bytes follow: E4 B8 at the end of the
        // text counts as E4 alone, and the caller meets B8 at the next offset.
        EXPECT_EQ(read.length, c.length) << c.what;
        // The 0 in the invalid rows only fills the column; what codePoint holds after a failed
        // read is left open here.
        if (c.valid) {
            EXPECT_EQ(read.codePoint, c.codePoint) << c.what;
        }
    }
}

TEST(Utf8, WritesWhatItReadsBackAtEachLength) {
    // The values pair up as the first and last code point of each length: one byte to U+007F, two
    // to U+07FF, three to U+FFFF, four to U+10FFFF.
    for (const char32_t codePoint :
         {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
        // The leading letter makes the read start at offset 1 and shows that appendUtf8 adds to
        // the text and does not replace it. For U+0800 the text is 4 bytes long and the length
        // read must be 3.
        std::string text = "a";
        appendUtf8(text, codePoint);
        const Utf8Character read = decodeUtf8(text, 1);
        EXPECT_TRUE(read.valid) << static_cast<std::uint32_t>(codePoint);
        EXPECT_EQ(read.codePoint, codePoint);
        EXPECT_EQ(read.length, text.size() - 1);
    }
}

// Unicode's own test of cluster breaks: each line a sequence of code points
// with ÷ (a break) or × (none) between them.
TEST(GraphemeClusters, BreakAsUnicodesTestFileSays) {
    std::ifstream file;
    for (const char* path : {"/usr/share/unicode/auxiliary/GraphemeBreakTest.txt",
                             "Z:/usr/share/unicode/auxiliary/GraphemeBreakTest.txt"}) {
        file.open(path);
        if (file) {
            break;
        }
        file.clear();
    }
    if (!file) {
        GTEST_SKIP() << "Unicode's GraphemeBreakTest.txt is not installed (Debian's "
                        "unicode-data package has it)";
    }
    std::string line;
    std::getline(file, line);
    const std::string version(unicode_tables::unicodeVersion);
    // The first line of the file carries its name with the version. Break rules and character
    // properties change between versions, so a file of another one could differ from the tables
    // without an error in either. The "-" and ".txt" make the version match whole: 5.0.0 is not
    // found in 15.0.0.
    if (line.find("-" + version + ".txt") == std::string::npos) {
        GTEST_SKIP() << "the installed test file is not of the tables' Unicode " << version << ": "
                     << line;
    }
    int cases = 0;
    int failures = 0;
    while (std::getline(file, line)) {
        // Without a '#', find gives npos and substr keeps the whole line. A line that is only a
        // comment leaves no fields, so its text stays empty and it is passed over below.
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string text;
        std::vector<std::size_t> expectedEnds;
        for (std::string field; fields >> field;) {
            if (field == "\xC3\xB7") {  // ÷
                // Each case opens with a ÷ before its first character, which ends no cluster. "÷
                // 0020 × 0308 ÷ 0020 ÷" grows the text to 1, 3 and 4 bytes and records the ends 3
                // and 4.
                if (!text.empty()) {
                    expectedEnds.push_back(text.size());
                }
            } else if (field != "\xC3\x97") {  // ×
                appendUtf8(text, static_cast<char32_t>(std::stoul(field, nullptr, 16)));
            }
        }
        if (text.empty()) {
            continue;
        }
        ++cases;
        std::vector<std::size_t> previousStarts;
        previousStarts.reserve(expectedEnds.size());
        for (const std::size_t end : expectedEnds) {
            previousStarts.push_back(previousClusterStart(text, end));
        }
        // Clusters leave no gaps, so they start at 0 and at each end but the last: ends 3 and 4
        // give starts 0 and 3. Taking one off the end of the list needs at least one entry, which
        // the ÷ closing each case provides.
        std::vector<std::size_t> expectedStarts{0};
        expectedStarts.insert(expectedStarts.end(), expectedEnds.begin(), expectedEnds.end() - 1);
        if (clusterEnds(text) != expectedEnds || previousStarts != expectedStarts) {
            // Only the first ten failing lines are printed, but counting goes on so that the total
            // below is complete.
            if (++failures <= 10) {
                ADD_FAILURE() << line;
            }
        }
    }
    EXPECT_EQ(failures, 0) << "of " << cases << " cases";
    // No failures among no cases would also pass, so this makes sure that the file was really
    // parsed.
    EXPECT_GT(cases, 500);  // all of the file's 602 lines of cases in Unicode 15.0
}

TEST(GraphemeClusters, MakeEachInvalidByteOneAndAlwaysMoveOn) {
    const std::string text = "e\xCC\x81\xCC\xFF\x80\xF0\x9F\x98";
    // The accent CC 81 joins the e, ending at 3. The next CC is cut by FF, and F0 9F 98 by the end
    // of the text, so those bytes stand alone, as do FF and 80.
    EXPECT_EQ(clusterEnds(text), (std::vector<std::size_t>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(previousClusterStart(text, 9), 8U);
    EXPECT_EQ(previousClusterStart(text, 3), 0U);
    // At either limit of the text there is nowhere to go, and the offset comes back unchanged.
    EXPECT_EQ(previousClusterStart(text, 0), 0U);
    EXPECT_EQ(nextClusterEnd(text, text.size()), text.size());
    // From the middle of a cluster: the rest of its marks are a cluster.
    EXPECT_EQ(nextClusterEnd(text, 1), 3U);
    // From the middle of a character: each of its bytes alone.
    EXPECT_EQ(nextClusterEnd(text, 2), 3U);
    // Every byte value at every place: clusters move on and stay inside.
    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte) {
        allBytes.push_back(static_cast<char>(byte));
        // A zero-width joiner and a regional indicator follow each byte, code points that can join
        // their neighbours. Each round adds 8 bytes, and the loop below also starts in the middle
        // of these characters.
        allBytes += "\xE2\x80\x8D\xF0\x9F\x87\xA6";
    }
    for (std::size_t at = 0; at < allBytes.size(); ++at) {
        const std::size_t end = nextClusterEnd(allBytes, at);
        // A cluster that did not advance would hang a caller that loops as clusterEnds does.
        ASSERT_GT(end, at);
        ASSERT_LE(end, allBytes.size());
        const std::size_t start = previousClusterStart(allBytes, at + 1);
        ASSERT_LE(start, at);
    }
}

TEST(GraphemeClusters, StartWhereCountingFromTheTextsStartSays) {
    // previousClusterStart looks back only to a boundary nothing before it
    // can move; in mixes of every kind of code point that the rules treat
    // apart, and of invalid bytes, it agrees with a count from the start.
    const std::string pieces[] = {
        "a",
        " ",
        "\r",
        "\n",
        utf8(U"\u0301"),      // Extend
        utf8(U"\u200D"),      // ZWJ
        utf8(U"\U0001F600"),  // Extended_Pictographic
        utf8(U"\u2764"),
        utf8(U"\uFE0F"),
        utf8(U"\U0001F1E6"),  // Regional_Indicator
        utf8(U"\u1100"),      // Hangul L, V, T, LV
        utf8(U"\u1161"),
        utf8(U"\u11A8"),
        utf8(U"\uAC00"),
        utf8(U"\u0600"),  // Prepend
        utf8(U"\u0903"),  // SpacingMark
        "\xFF",
        "\x80",
        "\xF0\x9F",
    };
    // The fixed seed repeats the same texts on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(29);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int count = 0; count < 24; ++count) {
            // Pieces are joined as bytes, so broken ones can complete each other: F0 9F followed
            // by 80 and 80 is the valid U+1F000.
            text += pieces[piece(random)];
        }
        std::size_t start = 0;
        std::size_t end = nextClusterEnd(text, 0);
        for (std::size_t offset = 1; offset <= text.size(); ++offset) {
            // The cluster from start to end answers for the offsets after start up to and
            // including end, even those inside a character. With "a", U+0301, "a", offsets 1 to 3
            // expect 0 and offset 4 expects 3. Clusters are at least one byte long and offset
            // grows by one, so a single step catches up.
            if (offset > end) {
                start = end;
                end = nextClusterEnd(text, end);
            }
            ASSERT_EQ(previousClusterStart(text, offset), start)
                << "at " << offset << " of " << ::testing::PrintToString(text);
        }
    }
}

TEST(ClusterWidth, CountsTheColumnsATerminalGivesEachCluster) {
    const struct {
        const char* what;
        std::string text;
        std::size_t columns;
    } cases[] = {
        {"ASCII", "notes", 5},
        {"Latin with a precomposed accent", utf8(U"caf\u00E9"), 4},
        {"a combining accent takes none", utf8(U"cafe\u0301"), 4},
        // Four clusters: na, ma, sa with its virama, ta with its vowel sign.
        {"Devanagari, its signs in the clusters", utf8(U"\u0928\u092E\u0938\u094D\u0924\u0947"), 4},
        {"Chinese", utf8(U"\u4E2D\u6587"), 4},
        {"Japanese kana", utf8(U"\u3042\u30A2"), 4},
        {"a Hangul syllable", utf8(U"\uD55C"), 2},
        {"Hangul made of jamo", utf8(U"\u1112\u1161\u11AB"), 2},
        {"fullwidth Latin", utf8(U"\uFF21"), 2},
        {"an emoji", utf8(U"\U0001F600"), 2},
        {"transport and map emoji", utf8(U"\U0001F680\U0001F6F4\U0001F6EB\U0001F6D5"), 8},
        {"a text-style symbol", utf8(U"\u2764"), 1},
        {"the same asked for as emoji", utf8(U"\u2764\uFE0F"), 2},
        {"a world map, text style", utf8(U"\U0001F5FA"), 1},
        {"a world map as emoji", utf8(U"\U0001F5FA\uFE0F"), 2},
        {"a keycap", utf8(U"1\uFE0F\u20E3"), 2},
        {"a family joined by ZWJ", utf8(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"), 2},
        {"a flag", utf8(U"\U0001F1EB\U0001F1F7"), 2},
        {"two flags", utf8(U"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"), 4},
        {"a skin-tone modifier", utf8(U"\U0001F44B\U0001F3FD"), 2},
        {"an Arabic number sign, prepended to its digit", utf8(U"\u060012"), 2},
        {"a control character", "a\tb", 3},
        {"a zero-width space", utf8(U"a\u200Bb"), 2},
        {"a soft hyphen", utf8(U"a\u00ADb"), 3},
        {"a combining mark with nothing to combine with", utf8(U"\u0301"), 0},
        {"a byte that is no UTF-8",
         "a\xFF"
         "b",
         3},
        {"a character cut short", "a\xE4\xB8", 3},
        {"an overlong encoding", "\xC0\xAF", 2},
        {"nothing", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayWidth(c.text), c.columns) << c.what;
    }
    EXPECT_EQ(clusterWidth(""), 0U);
    EXPECT_EQ(clusterWidth(utf8(U"\U0001F44B\U0001F3FD")), 2U);
    EXPECT_EQ(clusterWidth(utf8(U"e\u0301")), 1U);
}

TEST(CaseMapping, FollowsUnicodesSimpleMappings) {
    // A simple mapping gives one code point for one, so a character without such a partner maps to
    // itself. Both σ and final ς have Σ as their capital, so raising and then lowering a letter
    // need not bring it back.
    const struct {
        char32_t codePoint;
        char32_t upper;
        char32_t lower;
    } cases[] = {
        {U'a', U'A', U'a'},
        {U'Z', U'Z', U'z'},
        {U'1', U'1', U'1'},
        {U'\u00E9', U'\u00C9', U'\u00E9'},  // é
        {U'\u00DF', U'\u00DF', U'\u00DF'},  // ß: SS only by the full mappings
        {U'\u0101', U'\u0100', U'\u0101'},  // ā: capitals and small letters alternate
        {U'\u0102', U'\u0102', U'\u0103'},  // Ă
        {U'\u0103', U'\u0102', U'\u0103'},
        {U'\u03C3', U'\u03A3', U'\u03C3'},  // σ
        {U'\u03C2', U'\u03A3', U'\u03C2'},  // final ς
        {U'\u0391', U'\u0391', U'\u03B1'},  // Α
        {U'\u0436', U'\u0416', U'\u0436'},  // ж
        {U'\u4E2D', U'\u4E2D', U'\u4E2D'},
        {U'\U00010428', U'\U00010400', U'\U00010428'},  // Deseret
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upperCase(c.codePoint), c.upper) << static_cast<std::uint32_t>(c.codePoint);
        EXPECT_EQ(lowerCase(c.codePoint), c.lower) << static_cast<std::uint32_t>(c.codePoint);
    }
}

TEST(LetterOrDigit, TakesLettersAndNumbersOfAnyScript) {
    // Numbers reach beyond decimal digits: the superscript two U+00B2 counts, as does the
    // Arabic-Indic digit U+0661. U+20000 checks a letter that does not fit in 16 bits.
    for (const char32_t yes :
         {U'a', U'Z', U'0', U'\u00E9', U'\u4E2D', U'\u0661', U'\u00B2', U'\u0928', U'\U00020000'}) {
        EXPECT_TRUE(isLetterOrDigit(yes)) << static_cast<std::uint32_t>(yes);
    }
    // A combining mark alone is not a letter, although it may belong to a letter's cluster, and
    // the underscore is refused too, unlike in the word characters of many regular expressions.
    for (const char32_t no :
         {U' ', U'_', U'-', U'.', U'\u0301', U'\u3000', U'\U0001F600', U'\uFFFF'}) {
        EXPECT_FALSE(isLetterOrDigit(no)) << static_cast<std::uint32_t>(no);
    }
}

}  // namespace
}  // namespace verantis

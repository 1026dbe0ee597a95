#include "console/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "console/unicode_tables.h"

namespace verantis {

namespace {

using unicode_tables::GraphemeBreak;

// The range of a sorted table that holds `codePoint`, or null.
template <typename Range>
const Range* find(std::span<const Range> table, char32_t codePoint) {
    const auto after =
        std::upper_bound(table.begin(), table.end(), codePoint,
                         [](char32_t wanted, const Range& range) { return wanted < range.first; });
    if (after == table.begin() || std::prev(after)->last < codePoint) {
        return nullptr;
    }
    return &*std::prev(after);
}

bool isIn(std::span<const unicode_tables::CodePointRange> table, char32_t codePoint) {
    return find(table, codePoint) != nullptr;
}

GraphemeBreak graphemeBreak(char32_t codePoint) {
    const auto* range = find(unicode_tables::graphemeBreaks, codePoint);
    return range == nullptr ? GraphemeBreak::other : range->value;
}

char32_t mapCase(std::span<const unicode_tables::CaseRange> table, char32_t codePoint) {
    const auto* range = find(table, codePoint);
    if (range == nullptr || (codePoint - range->first) % range->step != 0) {
        return codePoint;
    }
    return static_cast<char32_t>(static_cast<std::int32_t>(codePoint) + range->delta);
}

bool isControlBreak(GraphemeBreak value) {
    return value == GraphemeBreak::control || value == GraphemeBreak::carriageReturn ||
           value == GraphemeBreak::lineFeed;
}

// What the rules of UAX #29 need to know of the cluster so far, beyond its
// last code point.
struct ClusterState {
    GraphemeBreak last = GraphemeBreak::other;
    // The regional indicators at the cluster's end, when it ends in them.
    std::size_t regionalIndicators = 0;
    // The cluster ends in Extended_Pictographic Extend* (GB11's first part),
    // and then perhaps a ZWJ.
    bool afterPictographic = false;
};

// Whether the cluster goes on with a code point of `next`, by rules GB3 to
// GB999 (GB1 and GB2, the text's ends, are the callers').
bool continuesWith(const ClusterState& state, GraphemeBreak next) {
    const GraphemeBreak last = state.last;
    if (last == GraphemeBreak::carriageReturn && next == GraphemeBreak::lineFeed) {
        return true;  // GB3
    }
    if (isControlBreak(last) || isControlBreak(next)) {
        return false;  // GB4, GB5
    }
    switch (last) {
        case GraphemeBreak::hangulL:  // GB6
            if (next == GraphemeBreak::hangulL || next == GraphemeBreak::hangulV ||
                next == GraphemeBreak::hangulLV || next == GraphemeBreak::hangulLVT) {
                return true;
            }
            break;
        case GraphemeBreak::hangulLV:  // GB7
        case GraphemeBreak::hangulV:
            if (next == GraphemeBreak::hangulV || next == GraphemeBreak::hangulT) {
                return true;
            }
            break;
        case GraphemeBreak::hangulLVT:  // GB8
        case GraphemeBreak::hangulT:
            if (next == GraphemeBreak::hangulT) {
                return true;
            }
            break;
        default:
            break;
    }
    if (next == GraphemeBreak::extend || next == GraphemeBreak::zeroWidthJoiner ||
        next == GraphemeBreak::spacingMark || last == GraphemeBreak::prepend) {
        return true;  // GB9, GB9a, GB9b
    }
    if (last == GraphemeBreak::zeroWidthJoiner && state.afterPictographic &&
        next == GraphemeBreak::extendedPictographic) {
        return true;  // GB11
    }
    // GB12, GB13: regional indicators pair, from the cluster's start.
    return last == GraphemeBreak::regionalIndicator && next == GraphemeBreak::regionalIndicator &&
           state.regionalIndicators % 2 == 1;
}

ClusterState afterCodePoint(const ClusterState& state, GraphemeBreak next) {
    ClusterState after;
    after.last = next;
    after.regionalIndicators =
        next == GraphemeBreak::regionalIndicator ? state.regionalIndicators + 1 : 0;
    after.afterPictographic =
        next == GraphemeBreak::extendedPictographic ||
        (state.afterPictographic && state.last != GraphemeBreak::zeroWidthJoiner &&
         (next == GraphemeBreak::extend || next == GraphemeBreak::zeroWidthJoiner));
    return after;
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// Whether a cluster ends before byte `at` whatever the text before the code
// point that precedes it: reading forward from any earlier boundary stops
// there. Only GB11 (a ZWJ in an emoji sequence) and GB12/GB13 (pairs of
// regional indicators) look further back than that code point.
bool alwaysBreaksBefore(std::string_view text, std::size_t at) {
    if (isContinuationByte(text[at])) {
        return false;
    }
    const Utf8Character next = decodeUtf8(text, at);
    std::size_t before = at - 1;
    while (before > 0 && at - before < 4 && isContinuationByte(text[before])) {
        --before;
    }
    const Utf8Character last = decodeUtf8(text, before);
    if (!next.valid || !last.valid || before + last.length != at) {
        return true;  // an invalid byte is a cluster of its own
    }
    const GraphemeBreak lastBreak = graphemeBreak(last.codePoint);
    const GraphemeBreak nextBreak = graphemeBreak(next.codePoint);
    if ((lastBreak == GraphemeBreak::zeroWidthJoiner &&
         nextBreak == GraphemeBreak::extendedPictographic) ||
        (lastBreak == GraphemeBreak::regionalIndicator &&
         nextBreak == GraphemeBreak::regionalIndicator)) {
        return false;
    }
    return !continuesWith(ClusterState{lastBreak}, nextBreak);
}

}  // namespace

Utf8Character decodeUtf8(std::string_view text, std::size_t offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;  // below it, the encoding is an overlong one
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        codePoint = lead & 0x1FU;
        smallest = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        codePoint = lead & 0x0FU;
        smallest = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        codePoint = lead & 0x07U;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() - offset < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[offset + i]);
        if ((next & 0xC0U) != 0x80U) {
            return {};
        }
        codePoint = (codePoint << 6U) | (next & 0x3FU);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return {};
    }
    return {codePoint, length, true};
}

void appendUtf8(std::string& text, char32_t codePoint) {
    const auto byte = [&text](char32_t value) { text.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        byte(0xC0U | (codePoint >> 6U));
        byte(0x80U | (codePoint & 0x3FU));
    } else if (codePoint < 0x10000) {
        byte(0xE0U | (codePoint >> 12U));
        byte(0x80U | ((codePoint >> 6U) & 0x3FU));
        byte(0x80U | (codePoint & 0x3FU));
    } else {
        byte(0xF0U | (codePoint >> 18U));
        byte(0x80U | ((codePoint >> 12U) & 0x3FU));
        byte(0x80U | ((codePoint >> 6U) & 0x3FU));
        byte(0x80U | (codePoint & 0x3FU));
    }
}

std::size_t nextClusterEnd(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) {
        return text.size();
    }
    const Utf8Character first = decodeUtf8(text, offset);
    std::size_t end = offset + first.length;
    if (!first.valid) {
        return end;
    }
    ClusterState state = afterCodePoint({}, graphemeBreak(first.codePoint));
    while (end < text.size()) {
        const Utf8Character next = decodeUtf8(text, end);
        if (!next.valid) {
            break;
        }
        const GraphemeBreak value = graphemeBreak(next.codePoint);
        if (!continuesWith(state, value)) {
            break;
        }
        state = afterCodePoint(state, value);
        end += next.length;
    }
    return end;
}

std::size_t previousClusterStart(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) {
        return 0;
    }
    // Back to the nearest boundary that the text before it cannot move, then
    // the clusters are counted forward from there.
    std::size_t from = offset - 1;
    while (from > 0 && !alwaysBreaksBefore(text, from)) {
        --from;
    }
    std::size_t start = from;
    for (std::size_t end = nextClusterEnd(text, from); end < offset;
         end = nextClusterEnd(text, end)) {
        start = end;
    }
    return start;
}

std::size_t clusterWidth(std::string_view cluster) {
    if (cluster.empty()) {
        return 0;
    }
    // The code point that shows: the first after any Prepend ones.
    std::size_t at = 0;
    Utf8Character base = decodeUtf8(cluster, 0);
    while (base.valid && graphemeBreak(base.codePoint) == GraphemeBreak::prepend &&
           at + base.length < cluster.size()) {
        at += base.length;
        base = decodeUtf8(cluster, at);
    }
    if (!base.valid) {
        return 1;
    }
    if (isIn(unicode_tables::wide, base.codePoint)) {
        return 2;
    }
    // An emoji asked for in its emoji presentation.
    char32_t previous = base.codePoint;
    for (at += base.length; at < cluster.size();) {
        const Utf8Character next = decodeUtf8(cluster, at);
        if (next.valid && next.codePoint == 0xFE0F && isIn(unicode_tables::emoji, previous)) {
            return 2;
        }
        previous = next.valid ? next.codePoint : 0;
        at += next.length;
    }
    return isIn(unicode_tables::zeroWidth, base.codePoint) ? 0 : 1;
}

std::size_t displayWidth(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = nextClusterEnd(text, start);
        columns += clusterWidth(text.substr(start, end - start));
        start = end;
    }
    return columns;
}

char32_t upperCase(char32_t codePoint) {
    return mapCase(unicode_tables::upperCases, codePoint);
}

char32_t lowerCase(char32_t codePoint) {
    return mapCase(unicode_tables::lowerCases, codePoint);
}

bool isLetterOrDigit(char32_t codePoint) {
    return isIn(unicode_tables::lettersAndDigits, codePoint);
}

}  // namespace verantis

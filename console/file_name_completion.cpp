#include "console/file_name_completion.h"

#include <algorithm>

#include "console/folder_names.h"
#include "console/unicode_text.h"

namespace verantis {

namespace {

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// What a save adds to the name typed.
constexpr std::string_view savedEnding = ".txt";

// Whether a name holds a control character (C0, DEL or, in UTF-8, C1): a
// newline or an escape sequence, which a line cannot hold or a screen show.
bool holdsControl(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Character character = decodeUtf8(name, at);
        if (character.valid && (character.codePoint < 0x20 ||
                                (character.codePoint >= 0x7F && character.codePoint < 0xA0))) {
            return true;
        }
        at += character.length;
    }
    return false;
}

// A name as the listing writes it: a byte that is no UTF-8 (0x9B alone is a
// control sequence's start to some terminals) shows as '?'.
std::string shownName(std::string_view name) {
    std::string shown;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Character character = decodeUtf8(name, at);
        if (character.valid) {
            shown.append(name.substr(at, character.length));
        } else {
            shown += '?';
        }
        at += character.length;
    }
    return shown;
}

}  // namespace

FileNameCompletion::FileNameCompletion(std::string_view typed) {
    const std::size_t slash = typed.rfind('/');
    const std::size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
    folder = typed.substr(0, nameAt);
    start = typed.substr(nameAt);
    // Each name is compared with the start before anything else: of a folder
    // of 100,000 names, only the few that match are looked at further.
    FolderNames entries(folder);
    while (entries.next()) {
        const std::string_view entryName = entries.name();
        if (!entryName.starts_with(start) || holdsControl(entryName)) {
            continue;
        }
        std::string name(entryName);
        if (entries.isFolder()) {
            name += '/';
        } else if (name.size() > savedEnding.size() && name.ends_with(savedEnding)) {
            name.resize(name.size() - savedEnding.size());
            // A start that reaches into the ending ("a.t" of "a.txt") does
            // not match the name offered ("a").
            if (!std::string_view(name).starts_with(start)) {
                continue;
            }
        } else {
            continue;
        }
        names.push_back(std::move(name));
    }
    // Names read before a failure are not all the folder's: one of them
    // completed as the only match might not be.
    if (entries.failed()) {
        names.clear();
    }
    std::sort(names.begin(), names.end());
}

std::string FileNameCompletion::completed() const {
    if (names.empty()) {
        return folder + start;
    }
    const std::string& first = names.front();
    std::size_t common = first.size();
    for (const std::string& name : names) {
        // `common` can only shrink, and a name shorter than it ends the comparison at its own end.
        common = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(common),
                          name.begin(), name.end())
                .first -
            first.begin());
    }
    // Names that differ only in the second byte of a character share its first: C3 A9 and C3 A8
    // agree on C3, so one step back drops it. The typed start is never shortened, and a whole name
    // needs no step.
    while (common > start.size() && common < first.size() && continuesCharacter(first[common])) {
        --common;
    }
    return folder + first.substr(0, common);
}

FileNameCompletion::Layout FileNameCompletion::layout(std::size_t width) const {
    std::size_t columnWidth = 0;
    for (const std::string& name : names) {
        columnWidth = std::max(columnWidth, displayWidth(shownName(name)) + 2);
    }
    std::size_t columns = columnWidth == 0 ? 1 : width / columnWidth;
    // A row that fills the screen exactly would wrap onto the next line.
    if (columns > 1 && columns * columnWidth == width) {
        --columns;
    }
    columns = std::max<std::size_t>(columns, 1);
    return {columnWidth, (names.size() + columns - 1) / columns};
}

bool FileNameCompletion::asksBeforeListing(std::size_t width, std::size_t height) const {
    // The added 1 is the line drawn again: at a height of 24, 23 rows are listed at once and 24
    // rows ask first.
    return names.size() > listedUnasked || (height > 0 && layout(width).rows + 1 > height);
}

std::string FileNameCompletion::question() const {
    return "Display all " + std::to_string(names.size()) + " possibilities? (y or n)";
}

bool FileNameCompletion::listsAfter(char32_t answer) {
    return answer == U'y' || answer == U'Y';
}

std::string FileNameCompletion::listing(std::size_t width) const {
    const auto [columnWidth, rows] = layout(width);
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t at = row; at < names.size(); at += rows) {
            const std::string shown = shownName(names[at]);
            text += shown;
            if (at + rows < names.size()) {
                text.append(columnWidth - displayWidth(shown), ' ');
            }
        }
        text += '\n';
    }
    return text;
}

}  // namespace verantis

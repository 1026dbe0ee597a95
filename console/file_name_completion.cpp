#include "console/file_name_completion.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "console/unicode_text.h"

namespace verantis {

namespace {

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// What a save adds to the name typed.
constexpr std::string_view savedEnding = ".txt";

// Paths are built from UTF-8 on every platform: a narrow path is the ANSI
// code page's on Windows.
std::filesystem::path pathOf(std::string_view utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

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

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
}

}  // namespace

FileNameCompletion::FileNameCompletion(std::string_view typed) {
    const std::size_t slash = typed.rfind('/');
    const std::size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
    folder = typed.substr(0, nameAt);
    start = typed.substr(nameAt);
    // Each entry's name is compared with the start in the platform's own
    // form first, without a path or a string made for it: a folder of
    // 100,000 names is read fast, and only the names that begin with the
    // start are converted and looked at.
    using Native = std::filesystem::path::string_type;
    const Native nativeStart = pathOf(start).native();
    const Native separators = std::filesystem::path(u8"/").native() +
                              std::filesystem::path(u8"/").make_preferred().native();
    std::error_code error;
    std::filesystem::directory_iterator entry(pathOf(folder.empty() ? "." : folder), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const Native& native = entry->path().native();
        const std::size_t separator = native.find_last_of(separators);
        const std::size_t nameStart = separator == Native::npos ? 0 : separator + 1;
        if (native.compare(nameStart, nativeStart.size(), nativeStart) != 0) {
            continue;
        }
        std::string name = utf8Of(entry->path().filename());
        if (holdsControl(name)) {
            continue;
        }
        // A folder that cannot be looked at (a broken link) is taken as a
        // file.
        std::error_code notKnown;
        if (entry->is_directory(notKnown)) {
            name += '/';
        } else if (name.size() > savedEnding.size() && name.ends_with(savedEnding)) {
            name.resize(name.size() - savedEnding.size());
        } else {
            continue;
        }
        if (name.compare(0, start.size(), start) == 0) {
            names.push_back(std::move(name));
        }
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
        common = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(common),
                          name.begin(), name.end())
                .first -
            first.begin());
    }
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

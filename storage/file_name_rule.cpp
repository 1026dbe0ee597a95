#include "storage/file_name_rule.h"

#include <array>
#include <string>

namespace verantis {

namespace {

bool isWindowsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Whether `bytes` are UTF-8 as Windows converts it to UTF-16: no overlong
// form, no encoded surrogate, nothing past U+10FFFF, no sequence cut short.
bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        // The range of the byte after the lead: it excludes the overlong
        // forms, the surrogates and what lies past U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (bytes.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string_view withoutTrailingDotsAndSpaces(std::string_view text) {
    const std::size_t end = text.find_last_not_of(". ");
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// A part of a path that Windows takes for a device wherever it stands, with
// or without an extension ("nul.txt", "com1."), in any case. Trailing dots
// and spaces are dropped, as Windows drops them, and so are spaces before
// the extension.
bool isDeviceName(std::string_view part) {
    const std::string_view trimmed = withoutTrailingDotsAndSpaces(part);
    const std::string_view stem =
        withoutTrailingDotsAndSpaces(trimmed.substr(0, trimmed.find('.')));
    std::string upper(stem);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (upper == device) {
            return true;
        }
    }
    // COM0 to COM9 and LPT0 to LPT9, and with the superscripts 1, 2 and 3.
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) {
        return false;
    }
    const std::string_view number = std::string_view(upper).substr(3);
    constexpr std::array<std::string_view, 3> superscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
           (number == superscripts[0] || number == superscripts[1] || number == superscripts[2]);
}

bool isInDeviceNamespace(std::string_view path) {
    return path.size() >= 3 && isWindowsSeparator(path[0]) &&
           ((isWindowsSeparator(path[1]) && (path[2] == '.' || path[2] == '?')) ||
            (path[1] == '?' && path[2] == '?')) &&
           (path.size() == 3 || isWindowsSeparator(path[3]));
}

}  // namespace

bool FileNameRule::isPlainFileName(std::string_view name) const {
    if (!windowsRule) {
        return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
    }
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
           isUtf8(name);
}

bool FileNameRule::isFilePath(std::string_view path) const {
    if (!windowsRule) {
        return path.find('\0') == std::string_view::npos;
    }
    if (!isUtf8(path) || isInDeviceNamespace(path)) {
        return false;
    }
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const std::string_view rest = path.substr(drive ? 2 : 0);
    if (rest.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !isWindowsSeparator(rest[end])) {
            ++end;
        }
        if (isDeviceName(rest.substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace verantis

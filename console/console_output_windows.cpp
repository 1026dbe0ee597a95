// Standard output and standard error at a Windows console: the C runtime's
// console writes convert from the ANSI code page on some runtimes, whatever
// the console's output code page, so the UTF-8 is converted here and written
// as UTF-16.
#include <windows.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console_output.h"
#include "console/whole_console_write.h"

namespace verantis {

namespace {

// How many bytes of `bytes` end with a whole UTF-8 character: a character cut
// off by a full buffer waits for the rest of its bytes.
std::size_t wholeCharacters(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0U) == 0x80U) {
            continue;  // a continuation byte: the lead is further back
        }
        std::size_t length = 1;
        if ((byte & 0xE0U) == 0xC0U) {
            length = 2;
        } else if ((byte & 0xF0U) == 0xE0U) {
            length = 3;
        } else if ((byte & 0xF8U) == 0xF0U) {
            length = 4;
        }
        return length > back ? size - back : size;
    }
    return size;
}

class ConsoleBuffer : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE output) : console(output) {
        setp(bytes.data(), bytes.data() + bytes.size());
    }

  protected:
    int_type overflow(int_type ch) override {
        if (!writeOut(wholeCharacters(pending()))) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    // A flush writes everything: bytes that are not UTF-8 show as U+FFFD.
    int sync() override { return writeOut(pending().size()) ? 0 : -1; }

  private:
    std::string_view pending() const {
        return {pbase(), static_cast<std::size_t>(pptr() - pbase())};
    }

    // Writes the first `count` bytes buffered and keeps the rest.
    bool writeOut(std::size_t count) {
        const std::string_view all = pending();
        const bool written = writeWide(all.substr(0, count));
        const std::size_t kept = all.size() - count;
        std::memmove(bytes.data(), bytes.data() + count, kept);
        setp(bytes.data(), bytes.data() + bytes.size());
        pbump(static_cast<int>(kept));
        return written;
    }

    bool writeWide(std::string_view text) {
        if (text.empty()) {
            return true;
        }
        const int length = static_cast<int>(text.size());
        const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
        if (size <= 0) {
            return false;
        }
        wide.resize(static_cast<std::size_t>(size));
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
        return writeWholeToConsole(console, wide);
    }

    HANDLE console;
    std::array<char, 4096> bytes{};
    std::wstring wide;
};

}  // namespace

std::unique_ptr<std::streambuf> ConsoleOutput::openConsoleBuffer(Stream stream) {
    HANDLE output = ::GetStdHandle(stream == Stream::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Only a console handle has a console mode; pipes and files get the
    // program's bytes unchanged.
    if (output == INVALID_HANDLE_VALUE || output == nullptr ||
        ::GetConsoleMode(output, &mode) == 0) {
        return nullptr;
    }
    return std::make_unique<ConsoleBuffer>(output);
}

}  // namespace verantis

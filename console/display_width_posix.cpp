// The C library's wcwidth, under a UTF-8 character type of its own, so that
// the program's locale (C until the editor chooses one) does not matter.
#include <locale.h>
#include <wchar.h>

#include "console/display_width.h"

namespace verantis {

namespace {

// The UTF-8 character type, by the names that glibc and macOS give it; none
// where neither is installed, and then the program's own.
class Utf8Type {
  public:
    Utf8Type() {
        for (const char* name : {"C.UTF-8", "UTF-8"}) {
            type = ::newlocale(LC_CTYPE_MASK, name, nullptr);
            if (type != nullptr) {
                return;
            }
        }
    }
    ~Utf8Type() {
        if (type != nullptr) {
            ::freelocale(type);
        }
    }

    Utf8Type(const Utf8Type&) = delete;
    Utf8Type& operator=(const Utf8Type&) = delete;

    locale_t type = nullptr;
};

}  // namespace

int characterWidth(char32_t character) {
    static const Utf8Type utf8;
    if (utf8.type == nullptr) {
        return ::wcwidth(static_cast<wchar_t>(character));
    }
    // For this thread only, and back at once.
    const locale_t earlier = ::uselocale(utf8.type);
    const int width = ::wcwidth(static_cast<wchar_t>(character));
    ::uselocale(earlier);
    return width;
}

}  // namespace verantis

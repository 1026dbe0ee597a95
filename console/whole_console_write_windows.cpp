/*
 * Drains the text from its front through repeated WriteConsoleW calls; empty text succeeds without
 * one.
 */
#include <windows.h>

#include "console/whole_console_write.h"

namespace verantis {

bool writeWholeToConsole(void* console, std::wstring_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        // A call that succeeds but writes nothing must also end the loop, or it would repeat
        // forever.
        if (::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written,
                            nullptr) == 0 ||
            written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

}  // namespace verantis

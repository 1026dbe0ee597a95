#pragma once

#include <string_view>

namespace verantis {

// Writes all of `text` to the Windows console `console` (a HANDLE), as
// often as WriteConsoleW takes only part of it; false where a write fails or
// takes nothing, with the rest unwritten. Windows only.
bool writeWholeToConsole(void* console, std::wstring_view text);

}  // namespace verantis

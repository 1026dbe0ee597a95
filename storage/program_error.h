#pragma once

#include <cstddef>
#include <system_error>
#include <type_traits>

namespace verantis {

// The program's own failures, which no system call reports: codes of their
// own, so that no system error is taken for one, and each prints its own
// message after the load's or the save's error prefix.
enum class ProgramError {
    // Another save held the file's lock for all of FileSystem::lockWait().
    lockBusy = 1,
    // A symbolic link that another user owns, in a sticky folder that every
    // user may write, and whose owner does not own the folder (LinkChain).
    othersLink,
    // A data file larger than dataFileLimit, read no further.
    dataFileTooLarge,
};

// The most of a data file that is read (User::maxDataSize); its message
// names it.
inline constexpr std::size_t dataFileLimit = std::size_t{64} << 10;

const std::error_category& programErrorCategory();

// The name std::error_code looks for, beside the enumeration.
// NOLINTNEXTLINE(readability-identifier-naming)
std::error_code make_error_code(ProgramError error);

}  // namespace verantis

template <>
struct std::is_error_code_enum<verantis::ProgramError> : std::true_type {};

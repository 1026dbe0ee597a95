#pragma once

#include <system_error>
#include <type_traits>

namespace verantis {

// The outcomes of a save that no system call reports, as codes of their own,
// so that no system error can be taken for one.
enum class SaveError {
    // Another save held the folder's lock for all of FileSystem::lockWait().
    folderBusy = 1,
};

const std::error_category& saveErrorCategory();

// The name std::error_code looks for, beside the enumeration.
// NOLINTNEXTLINE(readability-identifier-naming)
std::error_code make_error_code(SaveError error);

}  // namespace verantis

template <>
struct std::is_error_code_enum<verantis::SaveError> : std::true_type {};

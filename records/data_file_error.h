#pragma once

#include <system_error>
#include <type_traits>

namespace verantis {

// What a reading of a data file finds wrong that no system call reports.
enum class DataFileError {
    // The file is larger than User::maxDataSize, and is read no further.
    tooLarge = 1,
};

const std::error_category& dataFileCategory();

// The name std::error_code looks for, beside the enumeration.
// NOLINTNEXTLINE(readability-identifier-naming)
std::error_code make_error_code(DataFileError error);

}  // namespace verantis

template <>
struct std::is_error_code_enum<verantis::DataFileError> : std::true_type {};

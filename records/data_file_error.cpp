/*
 * Gives DataFileError a std::error_category of its own, so that its values travel as
 * std::error_code and yield readable text through message().
 */
#include "records/data_file_error.h"

#include <string>

#include "records/user.h"

namespace verantis {

namespace {

class DataFileCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "data file"; }

    // What the load and the save print after their error prefix.
    std::string message(int value) const override {
        switch (static_cast<DataFileError>(value)) {
            case DataFileError::tooLarge:
                return "The file is larger than " + std::to_string(User::maxDataSize >> 10) +
                       " KiB";
        }
        // Reached by an int that names no enumerator, such as 0.
        return "Unknown data file error";
    }
};

}  // namespace

const std::error_category& dataFileCategory() {
    // One shared instance, since error categories are compared by address.
    static const DataFileCategory category;
    return category;
}

std::error_code make_error_code(DataFileError error) {
    return {static_cast<int>(error), dataFileCategory()};
}

}  // namespace verantis

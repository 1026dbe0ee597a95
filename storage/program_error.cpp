/*
 * Gives the program's own failures a std::error_category, so that a ProgramError travels as a
 * std::error_code and yields its text through message().
 */
#include "storage/program_error.h"

#include <string>

namespace verantis {

namespace {

class ProgramErrorCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "verantis"; }

    std::string message(int value) const override {
        switch (static_cast<ProgramError>(value)) {
            case ProgramError::lockBusy:
                return "Another save in the same folder has not finished";
            case ProgramError::othersLink:
                return "Not following another user's link in a shared folder";
            case ProgramError::dataFileTooLarge:
                // The limit is in bytes: 64 << 10 is 65536, and shifting back by 10 prints 64.
                return "The file is larger than " + std::to_string(dataFileLimit >> 10) + " KiB";
        }
        return "Unknown error";
    }
};

}  // namespace

const std::error_category& programErrorCategory() {
    // Categories compare by address, so every code must refer to this one object.
    static const ProgramErrorCategory category;
    return category;
}

std::error_code make_error_code(ProgramError error) {
    return {static_cast<int>(error), programErrorCategory()};
}

}  // namespace verantis

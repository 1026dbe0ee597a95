/*
 * Turns a SaveError into a std::error_code by pairing its number with one shared category, which
 * supplies the printed text.
 */
#include "storage/save_error.h"

#include <string>

namespace verantis {

namespace {

class SaveErrorCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "save"; }

    // What a save prints after its error prefix.
    std::string message(int value) const override {
        switch (static_cast<SaveError>(value)) {
            case SaveError::folderBusy:
                return "Another save in the same folder has not finished";
        }
        return "Unknown save error";
    }
};

}  // namespace

const std::error_category& saveErrorCategory() {
    // Two error categories are equal only if they are the same object, so each code must refer to
    // this one instance.
    static const SaveErrorCategory category;
    return category;
}

std::error_code make_error_code(SaveError error) {
    return {static_cast<int>(error), saveErrorCategory()};
}

}  // namespace verantis

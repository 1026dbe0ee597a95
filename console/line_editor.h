#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/prompt_drawer.h"

namespace verantis {

// Reads one line at a time where a person types with line editing.
class LineEditor {
  public:
    virtual ~LineEditor() = default;

    // Draws `prompt` and returns the line typed, without its line end, or
    // nullopt when the input has ended.
    virtual std::optional<std::string> readLine(const std::string& prompt, PromptKind kind) = 0;
};

// Opens the platform's terminal editor, or returns null where there is none to
// use. Implemented once per kind of build.
std::unique_ptr<LineEditor> openTerminalEditor();

}  // namespace verantis

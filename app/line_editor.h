#pragma once

#include <memory>
#include <optional>
#include <string>

namespace verantis {

// What a prompt asks for. Chat lines and file names each have a list of
// earlier lines to recall; the other kinds have none.
enum class PromptKind { Name, MenuChoice, BotChoice, ChatLine, FileName, Pause };

// Reads one line at a time where a person types with line editing.
class LineEditor {
  public:
    virtual ~LineEditor() = default;

    // Draws `prompt` and returns the line typed, without its line end, or
    // nullopt when the input has ended.
    virtual std::optional<std::string> readLine(const std::string& prompt, PromptKind kind) = 0;
};

// Opens the platform's terminal editor, or returns null where there is none
// to use. Implemented once per kind of build.
std::unique_ptr<LineEditor> openTerminalEditor();

}  // namespace verantis

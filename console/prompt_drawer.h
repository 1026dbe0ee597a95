#pragma once

#include <string>

namespace verantis {

// What a prompt asks for. Chat lines and file names each have a list of
// earlier lines to recall; the other kinds have none.
enum class PromptKind { Name, MenuChoice, BotChoice, ChatLine, FileName, Pause };

// Draws the last line of a prompt where a line editor reads the console. The
// editor shows it itself when it is next asked for a line, so that editing
// starts after it and a redrawn line keeps it.
class PromptDrawer {
  public:
    virtual ~PromptDrawer() = default;

    // The prompt the editor draws when it is next asked for a line, and the
    // kind of that line.
    virtual void setPrompt(std::string prompt, PromptKind kind) = 0;
};

}  // namespace verantis

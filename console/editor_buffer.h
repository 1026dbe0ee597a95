#pragma once

#include <streambuf>
#include <string>

#include "console/line_editor.h"
#include "console/prompt_drawer.h"

namespace verantis {

// A stream buffer that asks a line editor for each line and hands it on with
// a '\n', so that getline, formatted extraction and get() read it exactly as
// they read a pipe. What a read leaves of a line is read first; the editor is
// asked again only when nothing is left.
class EditorBuffer : public std::streambuf, public PromptDrawer {
  public:
    explicit EditorBuffer(LineEditor& lineEditor) : editor(lineEditor) {}

    // Further lines of the same read (the blank lines skipped before a
    // number) get an empty prompt.
    void setPrompt(std::string nextPrompt, PromptKind nextKind) override;

  protected:
    int_type underflow() override;

  private:
    LineEditor& editor;
    std::string prompt;
    PromptKind kind = PromptKind::Name;
    std::string line;
};

}  // namespace verantis

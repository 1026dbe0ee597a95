#pragma once

#include <filesystem>
#include <string>

namespace verantis::testing {

// A fresh folder that is the working directory for its lifetime; the earlier
// working directory is restored and the folder removed afterwards.
// The path named by the UTF-8 bytes of `name` on every platform: a narrow
// path is the ANSI code page's on Windows.
std::filesystem::path utf8Path(const std::string& name);

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();

    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return root; }

    static std::string read(const std::filesystem::path& file);
    static void write(const std::filesystem::path& file, const std::string& content);
    // Paths of everything below the folder, sorted, to spot stray files.
    std::string listing() const;

  private:
    std::filesystem::path root;
    std::filesystem::path previous;
};

}  // namespace verantis::testing

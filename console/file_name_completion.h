#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verantis {

// Tab at the file-name prompt, as the shells complete a file name. What was
// typed is a folder, up to its last '/' (the current folder where there is
// none), and the start of a name in that folder.
class FileNameCompletion {
  public:
    // Reads the folder now; one that cannot be read has no matches.
    explicit FileNameCompletion(std::string_view typed);

    // The names in the folder that begin with the start typed, in byte order,
    // each folder's with a '/' after it. Hidden names are matched too.
    const std::vector<std::string>& matches() const { return names; }

    // What the typed text becomes: the one match whole; the longest common
    // start of several, never cut inside a UTF-8 character; the typed text
    // itself where nothing matches.
    std::string completed() const;

    // The matches in columns, down then across, for a screen `width`
    // characters wide: each column as wide as the longest name and two
    // spaces, as the shells list them. Every row ends with '\n'.
    std::string listing(std::size_t width) const;

  private:
    std::string folder;
    std::string start;
    std::vector<std::string> names;
};

}  // namespace verantis

/*
 * Gives a test a new folder of its own, makes it the current folder and removes it with its
 * content at the end. The current folder belongs to the whole process, so relative paths
 * everywhere in the test lead into the scratch folder while the object lives, and nested objects
 * must end in reverse order.
 */
#include "tests/support/scratch_dir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace verantis::testing {

// A path built from char8_t text is read as UTF-8 on every platform, whereas plain char follows
// the native encoding.
std::filesystem::path utf8Path(const std::string& name) {
    return {std::u8string(name.begin(), name.end())};
}

ScratchDir::ScratchDir() : previous(std::filesystem::current_path()) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // root stays empty until a folder is really created, so a name already taken leads to another
    // random number.
    for (int attempt = 0; attempt < 100 && root.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("verantis-test-" + std::to_string(random()));
        // Fails on an existing folder, so that no two tests share one.
        if (std::filesystem::create_directory(candidate)) {
            root = candidate;
        }
    }
    if (root.empty()) {
        throw std::runtime_error("cannot create a scratch folder");
    }
    std::filesystem::permissions(root, std::filesystem::perms::owner_all);
    std::filesystem::current_path(root);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Leaves the folder first, since some platforms refuse to remove the current one.
    std::filesystem::current_path(previous, ignored);
    // Tests may leave read-only folders behind; make them removable first.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ignored)) {
        if (entry.is_directory(ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(root, ignored);
}

std::string ScratchDir::read(const std::filesystem::path& file) {
    // Binary mode keeps line ends as they are stored, so tests compare exact bytes.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void ScratchDir::write(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing here brings out a failed write, which the stream's destructor would swallow.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string ScratchDir::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        names.push_back(entry.path().lexically_relative(root).generic_string());
    }
    // Directory iteration has no fixed order. A folder a holding b.txt gives "a\na/b.txt\n", with
    // forward slashes on every platform; an empty scratch folder gives "".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) {
        joined += name + "\n";
    }
    return joined;
}

}  // namespace verantis::testing

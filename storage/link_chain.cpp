#include "storage/link_chain.h"

#include "storage/program_error.h"

namespace verantis {

namespace {

// As many links as Linux follows in one path.
constexpr int linkLimit = 40;
// The permission bits of the rule, as POSIX numbers them.
constexpr std::uint32_t stickyBit = 01000;
constexpr std::uint32_t othersWrite = 0002;

// Whether the link at `path` is one the rule refuses. Only another user's
// link costs a call: its folder's status, through "." so that a folder
// reached through a link (as /tmp on macOS) is described itself.
std::error_code refusedLink(FileSystem& files, const std::string& path,
                            const FileSystem::Status& link) {
    if (link.owner == files.user()) {
        return {};
    }
    FileSystem::Status folder;
    try {
        if (const std::error_code unknown =
                files.status(utf8Of(pathOf(path).parent_path() / "."), folder)) {
            return unknown;
        }
    } catch (const std::system_error& e) {
        return e.code();
    }
    const bool shared = (folder.mode & stickyBit) != 0 && (folder.mode & othersWrite) != 0;
    return shared && link.owner != folder.owner ? make_error_code(ProgramError::othersLink)
                                                : std::error_code();
}

}  // namespace

std::filesystem::path pathOf(const std::string& utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
}

std::error_code followLinks(FileSystem& files, std::string& path, FileSystem::Status link,
                            const FileSystem::Status* opened) {
    if (opened == nullptr) {
        std::string reached = path;
        FileSystem::Status any;
        const std::error_code found = followLinks(files, reached, link, &any);
        return found == ProgramError::othersLink ? found : std::error_code();
    }
    std::string reached = path;
    for (int links = 0; link.isLink; ++links) {
        if (links == linkLimit) {
            return std::make_error_code(std::errc::too_many_symbolic_link_levels);
        }
        if (const std::error_code refused = refusedLink(files, reached, link)) {
            return refused;
        }
        std::string content;
        if (const std::error_code unread = files.readLink(reached, content)) {
            return unread;
        }
        try {
            // A relative link names a path from its own folder; an absolute
            // one replaces the path.
            reached = utf8Of(pathOf(reached).parent_path() / pathOf(content));
        } catch (const std::system_error& e) {
            return e.code();
        }
        if (const std::error_code unknown = files.status(reached, link)) {
            return unknown;
        }
    }
    if (link.device != opened->device || link.node != opened->node) {
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    }
    path = reached;
    return {};
}

}  // namespace verantis

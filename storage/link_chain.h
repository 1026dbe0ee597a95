#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "storage/file_system.h"

namespace verantis {

// Paths are UTF-8 on every platform. The narrow std::filesystem::path calls
// would read them in another encoding on Windows (mingw's widens byte by
// byte and narrows to UTF-8), so they go through the UTF-8 ones.
std::filesystem::path pathOf(const std::string& utf8);
std::string utf8Of(const std::filesystem::path& path);

// Follows the symbolic link at `path`, whose own status is `link`, and each
// link of the chain it starts, and puts the path of the file reached in
// `path`: the one reading of a link, for the load and both saves. Each link
// is read in turn, a relative one against the folder of the link, so that no
// full path of the working folder is needed (it may be longer than the
// system can give); after 40 links it fails with
// too_many_symbolic_link_levels. The file reached must be `opened` (device
// and inode), the file an open of the path reached, or the chain changed in
// between: resource_unavailable_try_again.
//
// Where the open itself was refused (no `opened`), only the rule below is
// looked for, so that a refusal by the kernel's own rule is told as this
// one, the same on every system: its error, or none.
//
// A link that another user owns, in a sticky folder that every user may
// write (as /tmp), is not followed unless the folder's owner owns the link:
// ProgramError::othersLink. Linux's fs.protected_symlinks has the kernel
// keep that rule; here it holds on every POSIX system whatever the setting,
// since such a link would have the program read, and replace, any file its
// user may write. Windows reports no owner, and no folder of its is sticky.
std::error_code followLinks(FileSystem& files, std::string& path, FileSystem::Status link,
                            const FileSystem::Status* opened);

}  // namespace verantis

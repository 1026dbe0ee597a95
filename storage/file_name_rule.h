#pragma once

#include <string_view>

namespace verantis {

// Which names and paths reach only plain files and folders, by the rule of
// one platform. Plain code over the UTF-8 bytes, with no system call, so that
// every platform's rule is built and tested everywhere; each FileSystem
// applies its own platform's rule, so that "CON" stays a good name on POSIX.
class FileNameRule {
  public:
    // `/` separates folders and a NUL byte ends a path.
    static FileNameRule posix() { return FileNameRule(false); }
    // `\` separates folders as `/` does; a colon names a drive or an
    // alternate stream; device names reach a device in any folder; names are
    // UTF-16, so bytes that are not UTF-8 name nothing.
    static FileNameRule windows() { return FileNameRule(true); }

    // Whether `name` can be part of a file name in the current folder without
    // naming another folder, a drive or a stream.
    bool isPlainFileName(std::string_view name) const;

    // Whether `path` names only files and folders. On Windows: valid UTF-8,
    // outside the device namespaces (`\\.\`, `\\?\`, `\??\`), which reach
    // pipes and volumes; no colon but a drive's ("C:"), so no alternate
    // stream; and no part of it a device's name (CON, PRN, AUX, NUL, COM0 to
    // COM9 and LPT0 to LPT9, also with the digits ¹ ² ³, CONIN$, CONOUT$), in
    // any case, alone or with an extension, with trailing dots and spaces
    // ignored as Windows ignores them. On POSIX any path without a NUL byte.
    bool isFilePath(std::string_view path) const;

  private:
    explicit FileNameRule(bool isWindows) : windowsRule(isWindows) {}

    bool windowsRule;
};

}  // namespace verantis

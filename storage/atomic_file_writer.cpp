#include "storage/atomic_file_writer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace verantis {

namespace {

constexpr int creationAttempts = 100;

// Repeats `call` while it is interrupted by a signal.
template <typename Call>
std::error_code retryingInterrupts(Call call) {
    std::error_code error;
    do {
        error = call();
    } while (error == std::errc::interrupted);
    return error;
}

// Paths are UTF-8 on every platform. The narrow std::filesystem::path calls
// would read them in another encoding on Windows (mingw's widens byte by
// byte and narrows to UTF-8), so they go through the UTF-8 ones.
std::filesystem::path pathOf(const std::string& utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath, FileSystem& fileSystem)
    : files(fileSystem), finalPath(std::move(targetPath)), temp(fileSystem) {
    if (finalPath.find('\0') != std::string::npos) {
        error = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    FileSystem::Status existing;
    bool exists = false;
    error = checkTarget(existing, exists);
    if (!error) {
        error = createTemporary();
    }
    if (!error && exists) {
        // The replaced file keeps its owner where the user may set it (root
        // saving another user's file), and always its mode, so that a save
        // never widens who may read it. The owner goes first, as a change of
        // owner may clear set-id bits.
        const std::error_code owner = files.setOwner(temp.handle(), existing);
        error = owner && owner != std::errc::operation_not_permitted
                    ? owner
                    : files.setMode(temp.handle(), existing);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

std::error_code AtomicFileWriter::checkTarget(FileSystem::Status& existing, bool& exists) {
    exists = false;
    if (const std::error_code missing = files.status(finalPath, existing)) {
        // Only a name that is not there is a new file; any other error says
        // nothing about what is there, so nothing may be replaced.
        return isOneOf(missing, {std::errc::no_such_file_or_directory, std::errc::not_a_directory})
                   ? std::error_code()
                   : missing;
    }
    exists = true;
    const bool isLink = existing.isLink;
    {
        // The open a truncating write makes, without the truncation: the
        // system applies the same permission and link-protection rules, so
        // that a file the user may not write is never replaced. A dangling
        // link fails here. Nothing is written through the probe, so its
        // close, on leaving this block, cannot lose data.
        OpenFile probe(files);
        if (const std::error_code refused = files.openForWriting(finalPath, probe.slot())) {
            return refused;
        }
        if (const std::error_code unknown = files.status(probe.handle(), existing)) {
            return unknown;
        }
    }
    // Only a regular file is replaced; a device or a pipe would become a
    // plain file.
    if (!existing.isRegular) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    // Windows refuses to write a read-only file, but wine running as root
    // lets it open; the mark of the file opened (a link's target) decides.
    if (existing.isReadOnly) {
        return std::make_error_code(std::errc::permission_denied);
    }
    if (isLink) {
        // Written through the link. The file resolved must be the one the
        // probe opened, or the link changed in between.
        std::string resolved;
        FileSystem::Status named;
        if (const std::error_code unresolved = files.resolve(finalPath, resolved)) {
            return unresolved;
        }
        if (const std::error_code unknown = files.status(resolved, named)) {
            return unknown;
        }
        if (named.device != existing.device || named.node != existing.node) {
            return std::make_error_code(std::errc::resource_unavailable_try_again);
        }
        finalPath = resolved;
    }
    return {};
}

std::error_code AtomicFileWriter::createTemporary() {
    // A short name, so that a target whose own name is at the file system's
    // length limit still gets a temporary file and fails only at the move.
    std::filesystem::path folder;
    try {
        folder = pathOf(finalPath).parent_path();
    } catch (const std::system_error& e) {
        // Bytes that are not UTF-8 name no file where paths are UTF-16.
        // libstdc++ throws a filesystem_error, MSVC's library the
        // system_error it derives from.
        return e.code();
    }
    folderPath = utf8Of(folder);
    std::error_code taken;
    for (int attempt = 0; attempt < creationAttempts; ++attempt) {
        tempPath = utf8Of(folder / (".verantis-" + std::to_string(attempt) + ".tmp"));
        taken = files.createNew(tempPath, temp.slot());
        if (taken != std::errc::file_exists) {
            break;
        }
    }
    if (taken) {
        tempPath.clear();
    }
    return taken;
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (!temp.isOpen() || error) {
        return;
    }
    if (buffer.size() + bytes.size() > bufferSize) {
        writeOut(buffer);
        buffer.clear();
        if (error) {
            return;
        }
    }
    if (bytes.size() < bufferSize) {
        buffer.append(bytes);
    } else {
        writeOut(bytes);
    }
}

void AtomicFileWriter::writeOut(std::string_view bytes) {
    while (!bytes.empty() && !error) {
        std::size_t written = 0;
        const std::error_code failed = files.write(temp.handle(), bytes, written);
        if (failed == std::errc::interrupted) {
            continue;
        }
        // A write that makes no progress would never end.
        error = failed || written > 0 ? failed : std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(std::min(written, bytes.size()));
    }
}

std::error_code AtomicFileWriter::commit() {
    if (!temp.isOpen()) {
        return error;
    }
    writeOut(buffer);
    buffer.clear();
    if (!error) {
        error = retryingInterrupts([&] { return files.sync(temp.handle()); });
    }
    // A failure that shows only at close (as on some network file systems)
    // still means the content may not be there.
    const std::error_code closed = temp.close();
    if (!error) {
        error = closed;
    }
    if (!error) {
        error = files.rename(tempPath, finalPath);
    }
    if (error) {
        discard();
        return error;
    }
    tempPath.clear();
    return syncFolder();
}

// Makes the move itself survive a power cut.
std::error_code AtomicFileWriter::syncFolder() {
    // File systems that cannot sync a folder, or a folder the user may not
    // open, as PostgreSQL's durable_rename accepts them.
    const auto cannotSyncFolders = [](const std::error_code& failure) {
        return isOneOf(failure, {std::errc::invalid_argument, std::errc::not_supported,
                                 std::errc::bad_file_descriptor});
    };
    // Only read from, so its close cannot lose anything.
    OpenFile folder(files);
    if (const std::error_code opened = files.openFolder(folderPath, folder.slot())) {
        return cannotSyncFolders(opened) || opened == std::errc::permission_denied
                   ? std::error_code()
                   : opened;
    }
    const std::error_code synced = retryingInterrupts([&] { return files.sync(folder.handle()); });
    return cannotSyncFolders(synced) ? std::error_code() : synced;
}

void AtomicFileWriter::discard() {
    // Closed first: Windows does not remove an open file.
    static_cast<void>(temp.close());
    if (!tempPath.empty()) {
        // Nothing more can be done if the removal fails; the save has
        // already failed.
        static_cast<void>(files.remove(tempPath));
        tempPath.clear();
    }
}

}  // namespace verantis

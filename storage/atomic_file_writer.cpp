#include "storage/atomic_file_writer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "storage/link_chain.h"
#include "storage/program_error.h"

namespace verantis {

namespace {

// A clash of two random parts is as good as impossible; the bound keeps a
// file system that reports one for every name from looping for ever.
constexpr int creationAttempts = 100;
// Temporary names are ".<target>.<random part>.tmp" or ".<target>.new.tmp",
// at most the length of a name's component on common file systems (255
// bytes, and so at most 255 UTF-16 units on Windows).
constexpr std::size_t nameLimit = 255;
constexpr std::string_view randomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t randomLength = 6;
// Shorter than a random part, so that no random name has its form.
constexpr std::string_view lockedPart = "new";
constexpr std::string_view temporaryEnd = ".tmp";
constexpr std::size_t nameRoom = nameLimit - 2 - randomLength - temporaryEnd.size();
constexpr auto lockRetry = std::chrono::milliseconds(10);
// The lock file's name after the prefix: shorter than a random part, and
// without the temporary files' end.
constexpr std::string_view lockEnd = "lock";

std::string randomPart() {
    thread_local std::mt19937_64 generator = [] {
        std::seed_seq seed{
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
            static_cast<std::uint64_t>(std::random_device()())};
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> pick(0, randomAlphabet.size() - 1);
    std::string part(randomLength, ' ');
    for (char& c : part) {
        c = randomAlphabet[pick(generator)];
    }
    return part;
}

// File systems that cannot sync a folder, as PostgreSQL's durable_rename
// accepts them.
bool cannotSyncFolders(const std::error_code& failure) {
    return isOneOf(failure, {std::errc::invalid_argument, std::errc::not_supported,
                             std::errc::bad_file_descriptor});
}

// Only a regular file is replaced (a device or a pipe would become a plain
// file), and none marked read-only: Windows refuses to write one, but wine
// running as root lets it open.
std::error_code refusedKind(const FileSystem::Status& status) {
    if (!status.isRegular) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    if (status.isReadOnly) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return {};
}

}  // namespace

std::string AtomicFileWriter::temporaryPrefix(std::string_view targetName) {
    if (targetName.size() > nameRoom) {
        std::size_t end = nameRoom;
        // Never inside a UTF-8 character, so that the name still converts.
        while (end > 0 && (static_cast<unsigned char>(targetName[end]) & 0xC0) == 0x80) {
            --end;
        }
        targetName = targetName.substr(0, end);
    }
    std::string prefix(1, '.');
    prefix.append(targetName).push_back('.');
    return prefix;
}

AtomicFileWriter::AtomicFileWriter(std::string targetPath, FileSystem& fileSystem)
    : files(fileSystem), finalPath(std::move(targetPath)), temp(fileSystem), folder(fileSystem) {
    if (finalPath.find('\0') != std::string::npos) {
        error = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    FileSystem::Status existing;
    bool exists = false;
    error = checkTarget(existing, exists);
    std::string prefix;
    if (!error) {
        error = namesOfTemporary(prefix);
    }
    if (!error) {
        error = openFolder();
    }
    if (!error) {
        error = lockTarget(prefix);
    }
    if (error) {
        return;
    }
    try {
        error = createTemporary(prefix);
    } catch (...) {
        // No destructor runs for a constructor that throws (memory running
        // out): what it holds is given back here.
        discard();
        release();
        throw;
    }
    if (!error && exists) {
        const std::error_code owner = files.setOwner(temp.handle(), existing);
        error = owner && owner != std::errc::operation_not_permitted
                    ? owner
                    : files.setMode(temp.handle(), existing);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
    release();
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
    const FileSystem::Status link = existing;
    const bool isLink = link.isLink;
    // What a link names is known only from the probe.
    if (!isLink) {
        if (const std::error_code refused = refusedKind(existing)) {
            return refused;
        }
    }
    {
        // Closed on leaving this block. A dangling link fails here.
        OpenFile probe(files);
        if (const std::error_code refused = files.openForWriting(finalPath, probe.slot())) {
            const std::error_code why = isLink && refused == std::errc::permission_denied
                                            ? followLinks(files, finalPath, link, nullptr)
                                            : std::error_code();
            return why ? why : refused;
        }
        if (isLink) {
            if (const std::error_code unknown = files.status(probe.handle(), existing)) {
                return unknown;
            }
        }
    }
    if (!isLink) {
        return {};
    }
    if (const std::error_code refused = refusedKind(existing)) {
        return refused;
    }
    return followLinks(files, finalPath, link, &existing);
}

std::error_code AtomicFileWriter::namesOfTemporary(std::string& prefix) {
    try {
        const std::filesystem::path target = pathOf(finalPath);
        folderPath = utf8Of(target.parent_path());
        prefix = temporaryPrefix(utf8Of(target.filename()));
    } catch (const std::system_error& e) {
        // Bytes that are not UTF-8 name no file where paths are UTF-16.
        // libstdc++ throws a filesystem_error, MSVC's library the
        // system_error it derives from.
        return e.code();
    }
    return {};
}

std::error_code AtomicFileWriter::openFolder() {
    const std::error_code opened = files.openFolder(folderPath, folder.slot());
    return !opened || cannotSyncFolders(opened) || opened == std::errc::permission_denied
               ? std::error_code()
               : opened;
}

std::error_code AtomicFileWriter::lockTarget(const std::string& prefix) {
    try {
        lockPath = utf8Of(pathOf(folderPath) / pathOf(prefix + std::string(lockEnd)));
    } catch (const std::system_error& e) {
        return e.code();
    }
    const auto deadline = std::chrono::steady_clock::now() + files.lockWait();
    for (;;) {
        // Each try is held, so that a signal never ends the program between
        // the lock file's creation and its lock; between tries the signals
        // act as ever.
        files.holdSignals();
        holdingSignals = true;
        const std::error_code refused = files.lock(lockPath, lock);
        if (!refused) {
            return {};
        }
        lock = FileSystem::noHandle;
        if (refused != std::errc::resource_unavailable_try_again) {
            // The file cannot be locked: saved unlocked.
            return {};
        }
        holdingSignals = false;
        files.releaseSignals();
        if (std::chrono::steady_clock::now() >= deadline) {
            return ProgramError::lockBusy;
        }
        std::this_thread::sleep_for(lockRetry);
    }
}

void AtomicFileWriter::release() {
    if (lock != FileSystem::noHandle) {
        files.unlock(lockPath, lock);
        lock = FileSystem::noHandle;
    }
    // Only read from, so its close cannot lose anything.
    static_cast<void>(folder.close());
    if (holdingSignals) {
        holdingSignals = false;
        files.releaseSignals();
    }
}

std::error_code AtomicFileWriter::createTemporary(const std::string& prefix) {
    const std::filesystem::path folderName = pathOf(folderPath);
    std::error_code taken = std::make_error_code(std::errc::file_exists);
    if (lock != FileSystem::noHandle) {
        tempPath = utf8Of(folderName /
                          pathOf(prefix + std::string(lockedPart) + std::string(temporaryEnd)));
        taken = files.createNew(tempPath, temp.slot());
        if (taken == std::errc::file_exists) {
            // What a killed save left: with the lock held, no live save is
            // writing it.
            static_cast<void>(files.remove(tempPath));
            taken = files.createNew(tempPath, temp.slot());
        }
    }
    for (int attempt = 0; attempt < creationAttempts && taken == std::errc::file_exists;
         ++attempt) {
        tempPath = utf8Of(folderName / pathOf(prefix + randomPart() + std::string(temporaryEnd)));
        taken = files.createNew(tempPath, temp.slot());
    }
    if (taken) {
        tempPath.clear();
    }
    return taken;
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (!isWriting()) {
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
        const std::error_code failed =
            retryingInterrupts([&] { return files.write(temp.handle(), bytes, written); });
        // A write that makes no progress would never end.
        error = failed || written > 0 ? failed : std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(std::min(written, bytes.size()));
    }
}

std::error_code AtomicFileWriter::commit(const Content& content) {
    if (isWriting()) {
        const std::error_code unmade = content(*this);
        if (!error) {
            error = unmade;
        }
    }
    if (isWriting()) {
        writeOut(buffer);
        buffer.clear();
    }
    if (isWriting()) {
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
        release();
        return error;
    }
    tempPath.clear();
    moved = true;
    const std::error_code unsynced = syncFolder();
    release();
    return unsynced;
}

// Makes the move itself survive a power cut.
std::error_code AtomicFileWriter::syncFolder() {
    if (!folder.isOpen()) {
        return {};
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

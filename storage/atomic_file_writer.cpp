#include "storage/atomic_file_writer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

namespace verantis {

namespace {

// A clash of two random parts is as good as impossible; the bound keeps a
// file system that reports one for every name from looping for ever.
constexpr int creationAttempts = 100;
// Temporary names are ".<target>.<random part>.tmp", at most the length of
// a name's component on common file systems (255 bytes, and so at most 255
// UTF-16 units on Windows).
constexpr std::size_t nameLimit = 255;
constexpr std::string_view randomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t randomLength = 6;
constexpr std::string_view temporaryEnd = ".tmp";
constexpr std::size_t nameRoom = nameLimit - 2 - randomLength - temporaryEnd.size();
constexpr auto lockRetry = std::chrono::milliseconds(10);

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

// Whether `name` is a temporary name made from `prefix` by this writer.
bool isTemporaryOf(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + randomLength + temporaryEnd.size() ||
        !name.starts_with(prefix) || !name.ends_with(temporaryEnd)) {
        return false;
    }
    const std::string_view random = name.substr(prefix.size(), randomLength);
    return random.find_first_not_of(randomAlphabet) == std::string_view::npos;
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
    : files(fileSystem), finalPath(std::move(targetPath)), temp(fileSystem) {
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
    if (error) {
        return;
    }
    // The wait for the lock may still be ended by a signal: nothing of this
    // save is on the disk yet, and the lock goes with the process.
    error = lockFolder();
    if (error) {
        return;
    }
    // From here until the temporary file is gone, a signal that would end
    // the program waits, so that the file never stays behind.
    files.holdSignals();
    holdingSignals = true;
    try {
        if (lock != FileSystem::noHandle) {
            removeStale(prefix);
        }
        error = createTemporary(prefix);
    } catch (...) {
        // No destructor runs for a constructor that throws (memory running
        // out): what it holds is given back here.
        discard();
        release();
        throw;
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

std::error_code AtomicFileWriter::lockFolder() {
    const auto deadline = std::chrono::steady_clock::now() + files.lockWait();
    for (;;) {
        const std::error_code refused = files.lockFolder(folderPath, lock);
        if (!refused) {
            return {};
        }
        lock = FileSystem::noHandle;
        if (refused != std::errc::resource_unavailable_try_again) {
            // A folder the user may not read (as a drop box), or a file
            // system with no locks: saved unlocked, as ever, but no stale
            // file can be told from a live one there.
            return isOneOf(refused, {std::errc::permission_denied, std::errc::no_lock_available,
                                     std::errc::not_supported})
                       ? std::error_code()
                       : refused;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            folderBusy = true;
            return refused;
        }
        std::this_thread::sleep_for(lockRetry);
    }
}

// With the lock held, no other save is writing in the folder, so every
// temporary file of this target is what a save that was killed left.
void AtomicFileWriter::removeStale(const std::string& prefix) {
    std::error_code unlisted;
    std::filesystem::directory_iterator entry(pathOf(folderPath.empty() ? "." : folderPath),
                                              unlisted);
    // A folder that cannot be listed keeps its debris; the save goes on.
    for (; !unlisted && entry != std::filesystem::directory_iterator(); entry.increment(unlisted)) {
        try {
            const std::string name = utf8Of(entry->path().filename());
            if (isTemporaryOf(name, prefix)) {
                static_cast<void>(files.remove(utf8Of(pathOf(folderPath) / pathOf(name))));
            }
        } catch (const std::system_error&) {
            // A name with no UTF-8 form is no name of this program's.
        }
    }
}

void AtomicFileWriter::release() {
    if (lock != FileSystem::noHandle) {
        files.unlockFolder(lock);
        lock = FileSystem::noHandle;
    }
    if (holdingSignals) {
        holdingSignals = false;
        files.releaseSignals();
    }
}

std::error_code AtomicFileWriter::createTemporary(const std::string& prefix) {
    const std::filesystem::path folder = pathOf(folderPath);
    std::error_code taken;
    for (int attempt = 0; attempt < creationAttempts; ++attempt) {
        tempPath = utf8Of(folder / pathOf(prefix + randomPart() + std::string(temporaryEnd)));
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
    const std::error_code unsynced = syncFolder();
    release();
    return unsynced;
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

#include "storage/atomic_file_writer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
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
    : files(fileSystem), finalPath(std::move(targetPath)) {
    if (finalPath.find('\0') != std::string::npos) {
        return;
    }
    FileSystem::Status existing;
    bool exists = false;
    if (!checkTarget(existing, exists)) {
        return;
    }
    std::string prefix;
    try {
        const std::filesystem::path target = pathOf(finalPath);
        folderPath = utf8Of(target.parent_path());
        prefix = temporaryPrefix(utf8Of(target.filename()));
    } catch (const std::filesystem::filesystem_error&) {
        // Bytes that are not UTF-8 name no file where paths are UTF-16.
        return;
    }
    // From here until the temporary file is gone, a signal that would end
    // the program waits, so that the file never stays behind.
    files.holdSignals();
    holdingSignals = true;
    try {
        if (!lockFolder()) {
            return;
        }
        if (lock != FileSystem::noHandle) {
            removeStale(prefix);
        }
        if (!createTemporary(prefix)) {
            return;
        }
    } catch (...) {
        // No destructor runs for a constructor that throws (memory running
        // out): what it holds is given back here.
        discard();
        release();
        throw;
    }
    if (exists) {
        // The replaced file keeps its owner where the user may set it (root
        // saving another user's file), and always its mode, so that a save
        // never widens who may read it. The owner goes first, as a change of
        // owner may clear set-id bits.
        const std::error_code owner = files.setOwner(temp, existing);
        if ((owner && owner != std::errc::operation_not_permitted) ||
            files.setMode(temp, existing)) {
            failed = true;
        }
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
    release();
}

bool AtomicFileWriter::lockFolder() {
    const auto deadline = std::chrono::steady_clock::now() + files.lockWait();
    for (;;) {
        const std::error_code error = files.lockFolder(folderPath, lock);
        if (!error) {
            return true;
        }
        if (error != std::errc::resource_unavailable_try_again) {
            lock = FileSystem::noHandle;
            // A folder the user may not read (as a drop box), or a file
            // system with no locks: saved unlocked, as ever, but no stale
            // file can be told from a live one there.
            return isOneOf(error, {std::errc::permission_denied, std::errc::no_lock_available,
                                   std::errc::not_supported});
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            lock = FileSystem::noHandle;
            lockBusy = true;
            return false;
        }
        std::this_thread::sleep_for(lockRetry);
    }
}

// With the lock held, no other save is writing in the folder, so every
// temporary file of this target is what a save that was killed left.
void AtomicFileWriter::removeStale(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path folder = pathOf(folderPath.empty() ? "." : folderPath);
    std::filesystem::directory_iterator entry(folder, error);
    // A folder that cannot be listed keeps its debris; the save goes on.
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        try {
            const std::string name = utf8Of(entry->path().filename());
            if (isTemporaryOf(name, prefix)) {
                static_cast<void>(files.remove(utf8Of(pathOf(folderPath) / pathOf(name))));
            }
        } catch (const std::filesystem::filesystem_error&) {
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

bool AtomicFileWriter::checkTarget(FileSystem::Status& existing, bool& exists) {
    const std::error_code error = files.status(finalPath, existing);
    if (error) {
        // Only a name that is not there is a new file; any other error says
        // nothing about what is there, so nothing may be replaced.
        exists = false;
        return isOneOf(error, {std::errc::no_such_file_or_directory, std::errc::not_a_directory});
    }
    exists = true;
    const bool isLink = existing.isLink;
    // The open a truncating write makes, without the truncation: the system
    // applies the same permission and link-protection rules, so that a file
    // the user may not write is never replaced. A dangling link fails here.
    FileSystem::Handle probe = FileSystem::noHandle;
    if (files.openForWriting(finalPath, probe)) {
        return false;
    }
    const std::error_code known = files.status(probe, existing);
    // Nothing was written through the probe, so its close cannot lose data.
    static_cast<void>(files.close(probe));
    // Only a regular file is replaced; a device or a pipe would become a
    // plain file.
    if (known || !existing.isRegular) {
        return false;
    }
    if (isLink) {
        // Written through the link. The file resolved must be the one the
        // probe opened, or the link changed in between.
        std::string resolved;
        FileSystem::Status named;
        if (files.resolve(finalPath, resolved) || files.status(resolved, named) ||
            named.device != existing.device || named.node != existing.node) {
            return false;
        }
        finalPath = resolved;
    }
    return true;
}

bool AtomicFileWriter::createTemporary(const std::string& prefix) {
    const std::filesystem::path folder = pathOf(folderPath);
    for (int attempt = 0; attempt < creationAttempts; ++attempt) {
        tempPath = utf8Of(folder / pathOf(prefix + randomPart() + std::string(temporaryEnd)));
        const std::error_code error = files.createNew(tempPath, temp);
        if (!error) {
            return true;
        }
        if (error != std::errc::file_exists) {
            break;
        }
    }
    temp = FileSystem::noHandle;
    tempPath.clear();
    return false;
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (!isOpen() || failed) {
        return;
    }
    if (buffer.size() + bytes.size() > bufferSize && !flushBuffer()) {
        return;
    }
    if (bytes.size() < bufferSize) {
        buffer.append(bytes);
    } else {
        writeOut(bytes);
    }
}

bool AtomicFileWriter::flushBuffer() {
    writeOut(buffer);
    buffer.clear();
    return !failed;
}

void AtomicFileWriter::writeOut(std::string_view bytes) {
    while (!bytes.empty() && !failed) {
        std::size_t written = 0;
        const std::error_code error = files.write(temp, bytes, written);
        if (error == std::errc::interrupted) {
            continue;
        }
        // A write that makes no progress would never end.
        failed = error || written == 0;
        bytes.remove_prefix(std::min(written, bytes.size()));
    }
}

bool AtomicFileWriter::commit() {
    if (!isOpen()) {
        return false;
    }
    bool ok = !failed && flushBuffer() && !retryingInterrupts([&] { return files.sync(temp); });
    // A failure that shows only at close (as on some network file systems)
    // still means the content may not be there.
    ok = !files.close(temp) && ok;
    temp = FileSystem::noHandle;
    if (!ok || files.rename(tempPath, finalPath)) {
        discard();
        return false;
    }
    tempPath.clear();
    const bool synced = syncFolder();
    release();
    return synced;
}

// Makes the move itself survive a power cut.
bool AtomicFileWriter::syncFolder() {
    // File systems that cannot sync a folder, or a folder the user may not
    // open, as PostgreSQL's durable_rename accepts them.
    const auto cannotSyncFolders = [](const std::error_code& error) {
        return isOneOf(error, {std::errc::invalid_argument, std::errc::not_supported,
                               std::errc::bad_file_descriptor});
    };
    FileSystem::Handle folder = FileSystem::noHandle;
    const std::error_code opened = files.openFolder(folderPath, folder);
    if (opened) {
        return cannotSyncFolders(opened) || opened == std::errc::permission_denied;
    }
    const std::error_code synced = retryingInterrupts([&] { return files.sync(folder); });
    // Only read from, so its close cannot lose anything.
    static_cast<void>(files.close(folder));
    return !synced || cannotSyncFolders(synced);
}

void AtomicFileWriter::discard() {
    if (isOpen()) {
        static_cast<void>(files.close(temp));
        temp = FileSystem::noHandle;
    }
    if (!tempPath.empty()) {
        // Nothing more can be done if the removal fails; the save has
        // already failed.
        static_cast<void>(files.remove(tempPath));
        tempPath.clear();
    }
}

}  // namespace verantis

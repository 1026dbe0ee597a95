/*
 * Wraps the platform's file system so that a test can make chosen calls fail, follow their order
 * and alter what status reports. A call that can fail, other than close, goes through
 * unlessFailing: fails records its name, runs the hook, counts the occurrence and looks for a
 * planned fault, and the real call runs if none matches. Opening a file gives its handle a role,
 * which later calls on the handle use in their names until close forgets it. Faults and status
 * changes share one count per name, so a change is looked up after fails has counted the call.
 */
#include "tests/support/failing_file_system.h"

namespace verantis::testing {

FailingFileSystem::FailingFileSystem(std::vector<Fault> planned, std::vector<Change> changes)
    : faults(std::move(planned)), statusChanges(std::move(changes)) {}

// These calls go through fails to be recorded and counted, but its error is dropped and the real
// call is made, so a fault planned for one would add to injected() without stopping anything.
bool FailingFileSystem::cannotFail(const std::string& call) {
    return call == "unlock" || call == "hold signals" || call == "release signals";
}

void FailingFileSystem::showAsLink(std::string path, std::string named) {
    shownLinks[std::move(path)] = std::move(named);
}

std::error_code FailingFileSystem::fails(const std::string& call) {
    made.push_back(call);
    // The name is already in the record when the hook runs but is not counted yet, so a hook that
    // calls this same object has its own calls counted first.
    if (beforeCall) {
        beforeCall(call);
    }
    const int occurrence = ++occurrences[call];
    for (const Fault& fault : faults) {
        // With occurrence 2 and times 3, the second, third and fourth calls fail and the fifth is
        // real again. The first matching fault in the plan decides the error.
        if (fault.call == call && occurrence >= fault.occurrence &&
            occurrence < fault.occurrence + fault.times) {
            ++failures;
            return std::make_error_code(fault.error);
        }
    }
    return {};
}

std::error_code FailingFileSystem::opening(const std::string& role, Handle& result,
                                           std::error_code error) {
    if (!error) {
        // The open call among the arguments has filled in the handle by now, as result is a
        // reference to it. A failed open leaves no role behind.
        roles[result] = role;
    }
    return error;
}

void FailingFileSystem::change(const std::string& call, Status& result) {
    for (const Change& planned : statusChanges) {
        // fails has just raised this count for the same call, so occurrence 1 is the first. An
        // occurrence made to fail is counted too, but no change is applied to it.
        if (planned.call == call && planned.occurrence == occurrences[call]) {
            planned.apply(result);
        }
    }
}

std::string FailingFileSystem::roleOf(Handle file) const {
    const auto role = roles.find(file);
    return role == roles.end() ? "unknown" : role->second;
}

bool FailingFileSystem::isPlainFileName(std::string_view name) const {
    return real.isPlainFileName(name);
}

std::string_view FailingFileSystem::textLineEnd() const {
    return textLineEndUsed ? std::string_view(*textLineEndUsed) : real.textLineEnd();
}

std::error_code FailingFileSystem::status(const std::string& path, Status& result) {
    return unlessFailing("status", [&] {
        const std::error_code error = real.status(path, result);
        // The real status must succeed, so a shown link needs something at its path. Planned
        // changes come afterwards and can still alter isLink.
        if (!error && shownLinks.contains(path)) {
            result.isLink = true;
        }
        change("status", result);
        return error;
    });
}

std::error_code FailingFileSystem::status(Handle file, Status& result) {
    // Built once, since the same name must both count the call and find its planned changes.
    const std::string call = "status of " + roleOf(file);
    return unlessFailing(call, [&] {
        const std::error_code error = real.status(file, result);
        change(call, result);
        return error;
    });
}

std::error_code FailingFileSystem::readLink(const std::string& path, std::string& result) {
    return unlessFailing("read link", [&] {
        const auto shown = shownLinks.find(path);
        if (shown == shownLinks.end()) {
            return real.readLink(path, result);
        }
        result = shown->second;
        return std::error_code();
    });
}

std::error_code FailingFileSystem::openForWriting(const std::string& path, Handle& result) {
    return unlessFailing(
        "open probe", [&] { return opening("probe", result, real.openForWriting(path, result)); });
}

std::error_code FailingFileSystem::openForReading(const std::string& path, Handle& result) {
    return unlessFailing("open for reading", [&] {
        return opening("reading", result, real.openForReading(path, result));
    });
}

std::error_code FailingFileSystem::createNew(const std::string& path, Handle& result) {
    return unlessFailing("create temporary", [&] {
        return opening("temporary", result, real.createNew(path, result));
    });
}

std::error_code FailingFileSystem::openFolder(const std::string& path, Handle& result) {
    return unlessFailing("open folder",
                         [&] { return opening("folder", result, real.openFolder(path, result)); });
}

std::error_code FailingFileSystem::setOwner(Handle file, const Status& like) {
    return unlessFailing("set owner", [&] { return real.setOwner(file, like); });
}

std::error_code FailingFileSystem::setMode(Handle file, const Status& like) {
    return unlessFailing("set mode", [&] { return real.setMode(file, like); });
}

std::error_code FailingFileSystem::write(Handle file, std::string_view bytes,
                                         std::size_t& written) {
    // Set before the call, so that an injected failure, which skips the real write, reports
    // nothing written rather than an old count.
    written = 0;
    return unlessFailing("write", [&] { return real.write(file, bytes, written); });
}

std::error_code FailingFileSystem::read(Handle file, char* into, std::size_t size,
                                        std::size_t& got) {
    got = 0;
    return unlessFailing("read", [&] { return real.read(file, into, size, got); });
}

std::error_code FailingFileSystem::sync(Handle file) {
    return unlessFailing("sync " + roleOf(file), [&] { return real.sync(file); });
}

// Does not use unlessFailing, which would skip the real close and leave the handle open. The name
// is built before the role is erased, and the role has to go because the platform may give the
// same handle to a later open. An injected error takes precedence over the real one.
std::error_code FailingFileSystem::close(Handle file) {
    const std::error_code error = fails("close " + roleOf(file));
    roles.erase(file);
    const std::error_code closed = real.close(file);
    return error ? error : closed;
}

std::error_code FailingFileSystem::rename(const std::string& from, const std::string& to) {
    return unlessFailing("rename", [&] { return real.rename(from, to); });
}

std::error_code FailingFileSystem::remove(const std::string& path) {
    return unlessFailing("remove", [&] { return real.remove(path); });
}

std::error_code FailingFileSystem::lock(const std::string& path, Handle& result) {
    // A lock that is made to fail leaves noHandle here, not what the caller's variable held
    // before.
    result = noHandle;
    return unlessFailing("lock", [&] { return real.lock(path, result); });
}

void FailingFileSystem::unlock(const std::string& path, Handle lock) {
    static_cast<void>(fails("unlock"));
    real.unlock(path, lock);
}

void FailingFileSystem::holdSignals() {
    static_cast<void>(fails("hold signals"));
    real.holdSignals();
}

void FailingFileSystem::releaseSignals() {
    static_cast<void>(fails("release signals"));
    real.releaseSignals();
}

}  // namespace verantis::testing

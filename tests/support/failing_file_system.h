#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "storage/file_system.h"

namespace verantis::testing {

// The real file system, except that chosen calls fail. Calls are named by
// what they do and, for a handle, by what it was opened as: "status",
// "status of probe", "read link", "open probe", "open for reading", "create
// temporary", "open folder", "set owner", "set mode", "write", "read",
// "sync temporary", "sync folder", "close probe", "close temporary", "close
// folder", "close reading", "rename", "remove", "lock", and the
// three that cannot fail (cannotFail). A failed close still closes, as a
// real one does; every other failing call does nothing.
class FailingFileSystem : public FileSystem {
  public:
    struct Fault {
        std::string call;
        std::errc error;
        // The first occurrence of the call that fails (1 for the first), and
        // how many in a row fail from there.
        int occurrence = 1;
        int times = 1;
    };

    // What a status call reports changed, as when another process switches
    // a link or a file between two calls.
    struct Change {
        std::string call;
        int occurrence = 1;
        std::function<void(Status&)> apply;
    };

    explicit FailingFileSystem(std::vector<Fault> planned = {}, std::vector<Change> changes = {});

    // The calls that are recorded but return nothing to fail.
    static bool cannotFail(const std::string& call);

    // Shows `path` as a symbolic link that names `named`, on every platform:
    // its status reports a link, and reading the link gives `named`.
    void showAsLink(std::string path, std::string named);

    // Text is formatted with `lineEnd` instead of the platform's line end.
    void endLinesWith(std::string lineEnd) { textLineEndUsed = std::move(lineEnd); }

    // Every call made, in order.
    const std::vector<std::string>& calls() const { return made; }
    // How many calls were made to fail.
    int injected() const { return failures; }

    // Runs as each call is made, before it, e.g. to let another session save
    // at that point.
    std::function<void(const std::string& call)> beforeCall;
    // The wait for a lock that another save holds.
    std::chrono::milliseconds wait{0};
    std::chrono::milliseconds lockWait() const override { return wait; }

    bool isPlainFileName(std::string_view name) const override;
    std::string_view textLineEnd() const override;
    std::error_code status(const std::string& path, Status& result) override;
    std::error_code status(Handle file, Status& result) override;
    std::error_code readLink(const std::string& path, std::string& result) override;
    std::error_code openForWriting(const std::string& path, Handle& result) override;
    std::error_code openForReading(const std::string& path, Handle& result) override;
    std::error_code createNew(const std::string& path, Handle& result) override;
    std::error_code openFolder(const std::string& path, Handle& result) override;
    std::error_code setOwner(Handle file, const Status& like) override;
    std::error_code setMode(Handle file, const Status& like) override;
    std::error_code write(Handle file, std::string_view bytes, std::size_t& written) override;
    std::error_code read(Handle file, char* into, std::size_t size, std::size_t& got) override;
    std::error_code sync(Handle file) override;
    std::error_code close(Handle file) override;
    std::error_code rename(const std::string& from, const std::string& to) override;
    std::error_code remove(const std::string& path) override;
    std::error_code lock(const std::string& path, Handle& result) override;
    void unlock(const std::string& path, Handle lock) override;
    std::uint32_t user() const override { return real.user(); }
    void holdSignals() override;
    void releaseSignals() override;

  private:
    // Records the call and tells whether it is to fail, with which error.
    std::error_code fails(const std::string& call);
    // The real call, unless this one is to fail.
    template <typename Call>
    std::error_code unlessFailing(const std::string& call, Call realCall) {
        const std::error_code error = fails(call);
        return error ? error : realCall();
    }
    std::error_code opening(const std::string& role, Handle& result, std::error_code error);
    // Applies the planned changes to what the latest `call` reported.
    void change(const std::string& call, Status& result);
    std::string roleOf(Handle file) const;

    FileSystem& real = FileSystem::platform();
    std::vector<Fault> faults;
    std::vector<Change> statusChanges;
    std::optional<std::string> textLineEndUsed;
    std::map<std::string, std::string> shownLinks;
    std::vector<std::string> made;
    std::map<std::string, int> occurrences;
    std::map<Handle, std::string> roles;
    int failures = 0;
};

}  // namespace verantis::testing

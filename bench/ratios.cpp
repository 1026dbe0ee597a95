// Times what a user of a long session feels, each against a baseline measured
// in the same run, and prints the ratios with their goals:
//   statistics at a million entries    against the same at a thousand, and
//                                      against one plain pass over the entries
//   memory per entry, and while counting, listing and saving
//   a save of a million entries        against one write and one fsync of the
//                                      same bytes
//   a save in a folder of 100,000      against the same save in an empty one
//   other files
//   a conversation save on tmpfs, at   against a minimal durable write of the
//   1,000 and 100,000 entries          same bytes (open, write, fsync, rename,
//                                      fsync of the folder), in /dev/shm
//   the history view of 100,000        against cat's loop (128 KiB reads and
//   entries into a pipe                writes) of the same bytes, same pipe
//   reply latency                      against the 500 ms pause
//   start-up (start, name, Exit)       against a minimal console program
//   start-up to the first prompt at a  against the same program at the same
//   terminal                           terminal
//   Tab among 100,000 files at a       against bash's read -e completing in
//   terminal                           the same folder
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <thread>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/history_entries.h"
#include "bench/terminal_session.h"
#include "records/chat_history.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using verantis::ChatHistory;
using verantis::bench::TerminalSession;
using verantis::testing::ChildProcess;
using verantis::testing::ScratchDir;

constexpr int entryCount = 1'000'000;
// Starts true and is only ever cleared, so one missed goal anywhere in the run decides the exit
// status.
bool allMet = true;

void report(const std::string& what, double ratio, double goal, const std::string& note = "") {
    // A ratio equal to the goal is met, while a NaN ratio, such as 0 / 0, compares false and so
    // counts as missed.
    const bool met = ratio <= goal;
    allMet = allMet && met;
    std::cout << std::left << std::setw(58) << what << std::right << std::setw(9) << std::fixed
              << std::setprecision(3) << ratio << "   goal <= " << goal << "  "
              << (met ? "met" : "NOT MET") << (note.empty() ? "" : "  (" + note + ")") << "\n";
}

// Takes its samples by value, so sorting leaves the caller's order alone. The list must not be
// empty; the callers pass odd counts, so the middle index is the true median: 5 samples give index
// 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// A memory figure of this process from /proc/self/status, in bytes: VmRSS is
// the resident size, VmHWM its peak since the last resetPeak().
std::size_t memoryFigure(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon makes the whole field name match. For a line such as "VmRSS: 2048 kB", stoul
        // skips the blanks, stops at the unit and yields 2048, which becomes 2097152 bytes.
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoul(line.substr(field.size() + 1)) * 1024;
        }
    }
    return 0;
}

void resetPeak() {
    // On Linux, writing 5 here sets the peak resident size back to the current one. The temporary
    // stream is destroyed at the end of the statement, so the write has gone out before the
    // measured work begins.
    std::ofstream("/proc/self/clear_refs") << "5";
}

template <typename Work>
double secondsOf(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double runToEnd(ChildProcess::Options options, const std::string& input) {
    // The child lives inside the timed block, so its start, its input, its end and its destruction
    // all count.
    return secondsOf([&] {
        ChildProcess program(options);
        program.send(input);
        program.finish();
    });
}

ChatHistory<std::string> filledHistory(int entries) {
    ChatHistory<std::string> history;
    for (int i = 0; i < entries; ++i) {
        history.addMessage(verantis::bench::historyEntry(i));
    }
    return history;
}

// Seconds per call of the statistics' word count, over many calls.
double secondsPerTotal(const ChatHistory<std::string>& history) {
    constexpr int calls = 10'000'000;
    // The volatile store keeps the compiler from dropping the loop. One call is too short for the
    // clock, hence the average, which includes the loop's own small cost.
    volatile std::int32_t sink = 0;
    const double seconds = secondsOf([&] {
        for (int i = 0; i < calls; ++i) {
            sink = history.getTotalWords();
        }
    });
    return seconds / calls;
}

// Writes `bytes` to `path` the plainest durable way: one write, one fsync.
void writeAndSync(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Tested left to right, so nothing is written after a failed open; a short write counts as a
    // failure too.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0) {
        std::cerr << "baseline write failed\n";
    }
    ::close(fd);
}

void historyFigures(const ScratchDir& scratch) {
    // Read before the history exists, so that the later difference is the growth from filling it.
    const std::size_t heapBefore = heapInUse();
    const ChatHistory<std::string> history = filledHistory(entryCount);
    const double bytesPerEntry =
        static_cast<double>(heapInUse() - heapBefore) / static_cast<double>(entryCount);
    report("memory per 40-byte entry / 100 bytes", bytesPerEntry / 100.0, 1.0,
           std::to_string(static_cast<int>(bytesPerEntry)) + " bytes");

    // Taken once the history is full and before any operation runs; it is the denominator for all
    // three peaks.
    const std::size_t residentFilled = memoryFigure("VmRSS");
    const struct {
        const char* name;
        std::function<void()> run;
    } operations[] = {
        {"statistics", [&] { (void)history.getTotalWords(); }},
        {"listing",
         [&] {
             // Sending the listing to the null device keeps its text from piling up in this
             // process and counting towards the peak.
             std::ofstream sink("/dev/null");
             history.displayHistory(sink);
         }},
        {"save",
         [&] {
             std::ostringstream messages;
             history.saveToFile((scratch.path() / "long").string(), messages);
         }},
    };
    for (const auto& operation : operations) {
        // Without a reset, a higher peak left by filling or by an earlier operation would be
        // charged to this one.
        resetPeak();
        operation.run();
        report(std::string("peak memory during the ") + operation.name + " / before",
               static_cast<double>(memoryFigure("VmHWM")) / static_cast<double>(residentFilled),
               1.10);
    }

    const ChatHistory<std::string> small = filledHistory(1'000);
    std::vector<double> large;
    std::vector<double> thousand;
    std::vector<double> plainPass;
    // The three measurements alternate within each round, so a slow spell of the machine tends to
    // touch all of them.
    for (int round = 0; round < 5; ++round) {
        large.push_back(secondsPerTotal(history));
        thousand.push_back(secondsPerTotal(small));
        // The fresh count starts at zero each round; comparing it below also gives the timed pass
        // a result that is used.
        std::int64_t words = 0;
        plainPass.push_back(secondsOf([&] {
            for (const std::string& entry : history.entries()) {
                words += verantis::countWordsIn(entry);
            }
        }));
        if (words != history.getTotalWords()) {
            std::cerr << "the running total differs from a fresh count\n";
            allMet = false;
        }
    }
    report("statistics at 1,000,000 entries / at 1,000", median(large) / median(thousand), 3.0,
           std::to_string(median(large) * 1e9).substr(0, 5) + " ns against " +
               std::to_string(median(thousand) * 1e9).substr(0, 5) + " ns");
    // Scaled by 1000, the goal of 1 means a lookup may take a thousandth of a pass: 2 ns against 5
    // ms gives 0.0004, printed as 0.000.
    report("statistics at 1,000,000 entries / plain pass, times 1000",
           median(large) / median(plainPass) * 1000.0, 1.0,
           std::to_string(median(plainPass) * 1000).substr(0, 5) + " ms a pass");

    // The same bytes as the save writes, one entry per line.
    std::string bytes;
    // Assembled before the timing starts, so the baseline measures the write and the sync, not the
    // joining of the entries.
    for (const std::string& entry : history.entries()) {
        bytes += entry;
        bytes += '\n';
    }
    std::vector<double> saves;
    std::vector<double> plainWrites;
    for (int round = 0; round < 5; ++round) {
        std::ostringstream messages;
        saves.push_back(
            secondsOf([&] { history.saveToFile((scratch.path() / "saved").string(), messages); }));
        plainWrites.push_back(
            secondsOf([&] { writeAndSync((scratch.path() / "plain.txt").string(), bytes); }));
    }
    report("save of 1,000,000 entries / one write and one fsync",
           median(saves) / median(plainWrites), 1.5,
           std::to_string(median(saves) * 1000).substr(0, 5) + " ms against " +
               std::to_string(median(plainWrites) * 1000).substr(0, 5) + " ms");
}

// Replaces `path` the plainest durable way: a temporary file written in one
// call, synced, moved over it, and the folder synced.
void replaceDurably(const std::filesystem::path& folder, const std::string& bytes) {
    const std::string temporary = (folder / "plain.tmp").string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written =
        fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!written || ::rename(temporary.c_str(), (folder / "plain.txt").c_str()) != 0 ||
        folderFd < 0 || ::fsync(folderFd) != 0) {
        std::cerr << "baseline replace failed\n";
        allMet = false;
    }
    ::close(folderFd);
}

std::string linesOf(const ChatHistory<std::string>& history) {
    std::string bytes;
    for (const std::string& entry : history.entries()) {
        bytes += entry;
        bytes += '\n';
    }
    return bytes;
}

// The conversation's save where the disk costs nothing (tmpfs, whose fsync
// returns at once), so that what is left is the save's own work.
void tmpfsSaves() {
    const std::filesystem::path folder = "/dev/shm/verantis-bench-" + std::to_string(::getpid());
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error)) {
        std::cout << "conversation save on tmpfs: skipped, no /dev/shm here\n";
        return;
    }
    for (const int entries : {1'000, 100'000}) {
        const ChatHistory<std::string> history = filledHistory(entries);
        const std::string bytes = linesOf(history);
        const int rounds = entries > 1'000 ? 21 : 201;
        std::vector<double> saves;
        std::vector<double> plain;
        for (int round = 0; round < rounds; ++round) {
            std::ostringstream messages;
            saves.push_back(
                secondsOf([&] { history.saveToFile((folder / "log").string(), messages); }));
            plain.push_back(secondsOf([&] { replaceDurably(folder, bytes); }));
        }
        report("conversation save of " + std::to_string(entries) +
                   " entries on tmpfs / minimal durable write",
               median(saves) / median(plain), 1.5,
               std::to_string(median(saves) * 1e6).substr(0, 6) + " us against " +
                   std::to_string(median(plain) * 1e6).substr(0, 6) + " us");
    }
    std::filesystem::remove_all(folder, error);
}

// Runs `write` with standard output sent into a pipe that a thread drains,
// and returns its seconds.
double intoPipe(const std::function<void()>& write) {
    int ends[2];
    if (::pipe(ends) != 0) {
        return 0;
    }
    std::thread drain([reader = ends[0]] {
        std::vector<char> chunk(1 << 20);
        while (::read(reader, chunk.data(), chunk.size()) > 0) {
        }
        ::close(reader);
    });
    std::cout.flush();
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    const double seconds = secondsOf(write);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    drain.join();
    return seconds;
}

// The history view, as menu 2 prints it to standard output, against cat's
// loop over a file of the same bytes into the same kind of pipe.
void historyView(const ScratchDir& scratch) {
    const ChatHistory<std::string> history = filledHistory(100'000);
    const std::string file = (scratch.path() / "view.txt").string();
    {
        std::ostringstream view;
        history.displayHistory(view);
        std::ofstream(file, std::ios::binary) << view.str();
    }
    std::vector<double> views;
    std::vector<double> cats;
    for (int round = 0; round < 21; ++round) {
        views.push_back(intoPipe([&] { history.displayHistory(std::cout); }));
        cats.push_back(intoPipe([&] {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<char> block(128 << 10);
            for (ssize_t got = 0; (got = ::read(fd, block.data(), block.size())) > 0;) {
                if (::write(STDOUT_FILENO, block.data(), static_cast<std::size_t>(got)) != got) {
                    break;
                }
            }
            ::close(fd);
        }));
    }
    report("history view of 100,000 entries into a pipe / cat", median(views) / median(cats), 2.0,
           std::to_string(median(views) * 1e3).substr(0, 5) + " ms against " +
               std::to_string(median(cats) * 1e3).substr(0, 5) + " ms");
}

// Puts 100,000 empty files other-N.txt into `folder`; false, and the goals
// not met, where it cannot.
bool fillWithOtherFiles(const std::filesystem::path& folder) {
    for (int i = 0; i < 100'000; ++i) {
        const std::string name = (folder / ("other-" + std::to_string(i) + ".txt")).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::cerr << "cannot fill the crowded folder\n";
            allMet = false;
            return false;
        }
        ::close(fd);
    }
    return true;
}

// A short conversation saved, in turn, beside 100,000 other files and in an
// empty folder: a save's cost must not grow with its folder.
void crowdedFolder(const ScratchDir& scratch) {
    const std::filesystem::path empty = scratch.path() / "empty";
    const std::filesystem::path crowded = scratch.path() / "crowded";
    std::filesystem::create_directory(empty);
    std::filesystem::create_directory(crowded);
    if (!fillWithOtherFiles(crowded)) {
        return;
    }
    const ChatHistory<std::string> history = filledHistory(20);
    std::vector<double> inCrowded;
    std::vector<double> inEmpty;
    for (int round = 0; round < 51; ++round) {
        std::ostringstream messages;
        inCrowded.push_back(
            secondsOf([&] { history.saveToFile((crowded / "log").string(), messages); }));
        inEmpty.push_back(
            secondsOf([&] { history.saveToFile((empty / "log").string(), messages); }));
    }
    report("save beside 100,000 files / in an empty folder", median(inCrowded) / median(inEmpty),
           1.5,
           std::to_string(median(inCrowded) * 1000).substr(0, 5) + " ms against " +
               std::to_string(median(inEmpty) * 1000).substr(0, 5) + " ms");
    std::filesystem::remove_all(crowded);
}

void replyLatency(const ScratchDir& scratch) {
    ChildProcess::Options options;
    options.workingDir = scratch.path().string();
    ChildProcess program(options);
    program.send("Ann\n1\n1\n");
    std::vector<double> latencies;
    for (int i = 0; i < 21; ++i) {
        // The search starts five bytes back, the length of the prompt, because the prompt may
        // already have arrived: with 120 bytes of output it starts at 115. The size test keeps the
        // unsigned subtraction from wrapping while the output is shorter.
        program.waitFor("You: ", 10s,
                        program.output().size() > 5 ? program.output().size() - 5 : 0);
        // Marks the end of the output before sending, so an earlier newline cannot end the
        // measurement.
        const std::size_t before = program.output().size();
        const auto sent = Clock::now();
        program.send("hello\n");
        program.waitFor("\n", 10s, before);
        latencies.push_back(std::chrono::duration<double>(Clock::now() - sent).count());
    }
    program.send("quit\n\n6\n");
    program.finish();
    const double medianLatency = median(latencies);
    // The 505 ms are the 500 ms pause and 5 ms for everything else, so a 502 ms median gives
    // 0.994.
    report("reply latency (median) / 505 ms", medianLatency / 0.505, 1.0,
           std::to_string(medianLatency * 1000).substr(0, 6) + " ms");
}

void startup(const ScratchDir& scratch, const std::string& baselineProgram) {
    ChildProcess::Options verantis;
    verantis.workingDir = scratch.path().string();
    // Copied so that both programs run with the same options apart from the command.
    ChildProcess::Options baseline = verantis;
    baseline.command = {baselineProgram};
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < 101; ++round) {
        ours.push_back(runToEnd(verantis, "Ann\n6\n"));
        theirs.push_back(runToEnd(baseline, "line\n"));
    }
    report("start-up, name, Exit / minimal program", median(ours) / median(theirs), 1.5,
           std::to_string(median(ours) * 1000).substr(0, 5) + " ms against " +
               std::to_string(median(theirs) * 1000).substr(0, 5) + " ms");
}

// Seconds from the start of `command` at a terminal to `prompt` on it.
double secondsToPrompt(const std::vector<std::string>& command, const std::string& workingDir,
                       const std::string& prompt) {
    return secondsOf([&] {
        TerminalSession session(command, workingDir);
        if (!session.waitFor(prompt, 10s)) {
            std::cerr << command[0] << " showed no prompt at its terminal\n";
            allMet = false;
        }
    });
}

void startupAtATerminal(const ScratchDir& scratch, const std::string& baselineProgram) {
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < 51; ++round) {
        ours.push_back(secondsToPrompt({ChildProcess::programPath()}, scratch.path().string(),
                                       "Enter your name: "));
        theirs.push_back(
            secondsToPrompt({baselineProgram}, scratch.path().string(), "Enter your name: "));
    }
    report("start-up to the first prompt at a terminal / minimal", median(ours) / median(theirs),
           1.5,
           std::to_string(median(ours) * 1000).substr(0, 5) + " ms against " +
               std::to_string(median(theirs) * 1000).substr(0, 5) + " ms");
}

// Seconds from Tab to the completion on the screen, in a session that waits
// at a prompt with "uni" typed.
double secondsOfTab(TerminalSession& session) {
    session.send("uni");
    if (!session.waitFor("uni", 10s)) {
        return 0;
    }
    return secondsOf([&] {
        session.send("\t");
        if (!session.waitFor("que-name", 30s)) {
            std::cerr << "Tab completed nothing\n";
            allMet = false;
        }
    });
}

// Tab completing the one name that begins "uni" beside 100,000 others, in
// the program at its file name prompt and in bash's read -e, each at a
// terminal of its own in the same folder.
void tabInACrowdedFolder(const ScratchDir& scratch) {
    const std::filesystem::path crowded = scratch.path() / "crowded-tab";
    std::filesystem::create_directory(crowded);
    if (!fillWithOtherFiles(crowded)) {
        return;
    }
    ScratchDir::write(crowded / "unique-name.txt", "");
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < 11; ++round) {
        TerminalSession program({ChildProcess::programPath()}, crowded.string());
        program.send("Ann\r");
        program.waitFor("Choose (1-6): ", 10s);
        program.send("4\r");
        if (!program.waitFor("Enter filename: ", 10s)) {
            std::cerr << "no file name prompt\n";
            allMet = false;
            return;
        }
        ours.push_back(secondsOfTab(program));
        TerminalSession bash({"bash", "--norc", "--noprofile", "-c", "read -e -p 'name: ' line"},
                             crowded.string());
        bash.waitFor("name: ", 10s);
        theirs.push_back(secondsOfTab(bash));
    }
    report("Tab among 100,000 files / bash's read -e", median(ours) / median(theirs), 1.0,
           std::to_string(median(ours) * 1000).substr(0, 5) + " ms against " +
               std::to_string(median(theirs) * 1000).substr(0, 5) + " ms");
    std::filesystem::remove_all(crowded);
}

}  // namespace

int main(int argc, char** argv) {
    // "tab" after the baseline times Tab alone, and --tmpfs-saves the saves
    // on tmpfs alone, while working on them.
    const bool tabOnly = argc == 3 && std::string_view(argv[2]) == "tab";
    if (argc != 2 && !tabOnly) {
        std::cerr << "usage: ratios <startup baseline program> [tab] | ratios --tmpfs-saves\n";
        return 2;
    }
    if (std::string_view(argv[1]) == "--tmpfs-saves") {
        tmpfsSaves();
        return allMet ? 0 : 1;
    }
    // Found before the scratch folder becomes the current one.
    const std::string baseline = std::filesystem::absolute(argv[1]).string();
    ScratchDir scratch;
    std::cout << "ratio against its baseline, measured in this run\n";
    if (!tabOnly) {
        historyFigures(scratch);
        crowdedFolder(scratch);
        tmpfsSaves();
        historyView(scratch);
        replyLatency(scratch);
        startup(scratch, baseline);
        startupAtATerminal(scratch, baseline);
    }
    tabInACrowdedFolder(scratch);
    std::cout << (allMet ? "all goals met\n" : "some goals NOT MET\n");
    return allMet ? 0 : 1;
}

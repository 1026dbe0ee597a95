// Microbenchmarks of the work behind one chat line and the statistics. The
// statistics' word count runs at a thousand and at a million entries, beside a
// plain pass over the million, and the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>

#include "bench/history_entries.h"
#include "bots/friendly_bot.h"
#include "bots/smart_bot.h"
#include "records/chat_history.h"

namespace {

using verantis::ChatHistory;

// main looks the result up by a name ending in this number; after a change here alone, the ratios
// would no longer be printed.
constexpr int historyEntries = 1'000'000;

// Fills a history once per size and keeps it, so wordCount and plainLoop share the million entries
// and the library's repeated calls do not rebuild them. The returned reference stays valid when
// another size is added, because a std::map does not move its elements.
const ChatHistory<std::string>& history(int entries) {
    static std::map<int, ChatHistory<std::string>> filled;
    ChatHistory<std::string>& h = filled[entries];
    if (h.getMessageCount() == 0) {
        for (int i = 0; i < entries; ++i) {
            h.addMessage(verantis::bench::historyEntry(i));
        }
    }
    return h;
}

void wordCount(benchmark::State& state) {
    // Taken before the timed loop, so that filling is not measured.
    const ChatHistory<std::string>& h = history(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.getTotalWords());
    }
}
// Each argument is appended to the name, giving the "/1000" and "/1000000" that main searches for.
// With no unit set, times are in nanoseconds.
BENCHMARK(wordCount)->Name("word count: getTotalWords")->Arg(1'000)->Arg(historyEntries);

// The baseline: the plain loop over the same entries, read where they are.
void plainLoop(benchmark::State& state) {
    const ChatHistory<std::string>::List& entries = history(historyEntries).entries();
    for (auto _ : state) {
        std::int64_t words = 0;
        for (const std::string& text : entries) {
            words += verantis::countWordsIn(text);
        }
        benchmark::DoNotOptimize(words);
    }
    // iterations() is 64 bits wide, so the product is not limited to the range of int.
    state.SetItemsProcessed(state.iterations() * historyEntries);
}
BENCHMARK(plainLoop)->Name("word count: plain loop (baseline)")->Unit(benchmark::kMillisecond);

void reply(benchmark::State& state) {
    verantis::FriendlyBot bot;
    verantis::User user("Ann");
    const char* const lines[] = {"hello", "what a great day", "I feel awful", "where is it?",
                                 "plain words"};
    int i = 0;
    for (auto _ : state) {
        // Cycles through the five lines, so the time is an average over different inputs; bot and
        // user are kept across iterations.
        benchmark::DoNotOptimize(bot.generateResponse(lines[i++ % 5], user)->format());
    }
}
BENCHMARK(reply)->Name("one reply, no pause")->Unit(benchmark::kMicrosecond);

void keywordTest(benchmark::State& state) {
    verantis::SmartBot bot;
    const std::string line = "I was wondering about the weather in the mountains";
    for (auto _ : state) {
        benchmark::DoNotOptimize(bot.containsKeyword(line, "question"));
    }
}
BENCHMARK(keywordTest)->Name("keyword test")->Unit(benchmark::kMicrosecond);

void randomReply(benchmark::State& state) {
    verantis::SmartBot bot;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bot.getRandomResponse());
    }
}
BENCHMARK(randomReply)->Name("random general reply")->Unit(benchmark::kMicrosecond);

// Prints as usual and also keeps each run's time per iteration under its full name, for the ratios
// in main. A later run of the same name overwrites the earlier one.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto thousand = reporter.seconds.find("word count: getTotalWords/1000");
    const auto million = reporter.seconds.find("word count: getTotalWords/1000000");
    const auto baseline = reporter.seconds.find("word count: plain loop (baseline)");
    // A filter on the command line can leave out some of the three; then no ratio is printed.
    if (thousand != reporter.seconds.end() && million != reporter.seconds.end() &&
        baseline != reporter.seconds.end()) {
        // Real time is reported in each benchmark's own unit: nanoseconds
        // here, milliseconds for the plain pass.
        const double atScale = million->second / thousand->second;
        // Brings the pass from milliseconds to nanoseconds: 2 ms becomes 2,000,000 ns, so a 20 ns
        // call gives 0.00001.
        const double againstPass = million->second / (baseline->second * 1e6);
        std::cout << "\nratio getTotalWords at 1,000,000 / at 1,000 entries: " << atScale
                  << " (goal: at most 3) " << (atScale <= 3.0 ? "met" : "NOT MET") << "\n"
                  << "ratio getTotalWords at 1,000,000 entries / one plain pass: " << againstPass
                  << " (goal: at most 0.001) " << (againstPass <= 0.001 ? "met" : "NOT MET")
                  << "\n";
    }
    benchmark::Shutdown();
    // A missed goal is only printed; the status stays 0.
    return 0;
}

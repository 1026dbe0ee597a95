// Microbenchmarks of the work behind one chat line and the statistics. The
// word count runs beside a plain loop over the same entries, and the ratio of
// the two is printed at the end.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>

#include "bench/history_entries.h"
#include "bots/friendly_bot.h"
#include "bots/smart_bot.h"
#include "records/chat_history.h"
#include "tests/support/plain_word_count.h"

namespace {

using verantis::ChatHistory;

constexpr int historyEntries = 1'000'000;

const ChatHistory<std::string>& history() {
    static const ChatHistory<std::string> filled = [] {
        ChatHistory<std::string> h;
        for (int i = 0; i < historyEntries; ++i) {
            h.addMessage(verantis::bench::historyEntry(i));
        }
        return h;
    }();
    return filled;
}

void wordCount(benchmark::State& state) {
    const ChatHistory<std::string>& h = history();
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.getTotalWords());
    }
    state.SetItemsProcessed(state.iterations() * historyEntries);
}
BENCHMARK(wordCount)->Name("word count: getTotalWords")->Unit(benchmark::kMillisecond);

// The baseline: the plain loop over the same entries, read where they are.
void plainLoop(benchmark::State& state) {
    const ChatHistory<std::string>::List& entries = history().entries();
    for (auto _ : state) {
        std::int64_t words = 0;
        for (const std::string& text : entries) {
            words += verantis::testing::countWordsPlainly(text);
        }
        benchmark::DoNotOptimize(words);
    }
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
    const auto ours = reporter.seconds.find("word count: getTotalWords");
    const auto baseline = reporter.seconds.find("word count: plain loop (baseline)");
    if (ours != reporter.seconds.end() && baseline != reporter.seconds.end()) {
        const double ratio = ours->second / baseline->second;
        std::cout << "\nratio getTotalWords / plain loop over the same entries: " << ratio
                  << " (goal: at most 1.0) " << (ratio <= 1.0 ? "met" : "NOT MET") << "\n";
    }
    benchmark::Shutdown();
    return 0;
}

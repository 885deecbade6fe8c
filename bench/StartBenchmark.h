#pragma once
// The main loop of the start benchmarks: under an X server of the
// benchmark's own, with a desktop session's runtime folder, the home is
// prepared, the program is started once untimed (which must succeed), then
// started once a repetition and timed from the process's start to its
// window being shown (CStartWatcher), and the median, minimum and maximum
// are printed against the goal. Further runs time the same program on a
// home changed for each (a larger data file, say), each after one untimed
// start of its own, and print their median against the first run's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/ProgramStartWatcher.h"
#include "testing/IsolatedRun.h"
#include "testing/XvfbServer.h"

namespace kvxbench {

// A further run: its home is changed before its starts and changed back
// after them. Each gives an empty text or what went wrong. A reference run
// starts another program (a comparable one) on the same home instead; the
// goal is then the first run's median over its median.
struct StartRun {
    std::string name;     // the benchmark's name
    std::string summary;  // what its figures measure
    double goalRatio = 0; // the goal for its median over the first run's
    std::function<std::string()> enter;
    std::function<std::string()> leave;
    std::string program;     // a reference run's program
    std::string titlePrefix; // how the title of its window begins
};

struct StartBenchmark {
    std::string name;        // the benchmark's name
    std::string program;     // the program's path
    std::string titlePrefix; // how the title of its window begins
    std::string summary;     // what the printed figures measure
    int goalMs = 0;          // the goal for the median
    int starts = 10;         // timed starts
    // Prepares the home before the first start.
    std::function<void()> prepareHome;
    // After the first start: what it failed to make, empty when all is there.
    std::function<std::string()> checkFirstStart;
    // Runs on changed homes, timed like the first (their starts take turns
    // with the first run's when the benchmarks are interleaved).
    std::vector<StartRun> furtherRuns;
};

inline int RunStarts(int argc, char** argv, const StartBenchmark& run) {
    kvxtest::XvfbServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A desktop session has its own runtime folder.
    const char* tmp = std::getenv("TMPDIR");
    const std::string runtime = std::string(tmp && *tmp ? tmp : "/tmp") + "/runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    CStartWatcher watcher(run.titlePrefix);
    if (!watcher.Open()) {
        std::fprintf(stderr, "no connection to the X server, or it has no damage extension\n");
        return 1;
    }

    if (run.prepareHome) run.prepareHome();
    const StartResult first = watcher.StartOnce(run.program);
    const std::string missing = first.error.empty() && run.checkFirstStart ? run.checkFirstStart() : "";
    if (!first.error.empty() || !missing.empty()) {
        std::fprintf(stderr, "the first start failed: %s\n", first.error.empty() ? missing.c_str() : first.error.c_str());
        return 1;
    }

    // The run whose home is in place: 0 the first, i the further run i - 1.
    size_t current = 0;
    auto programOf = [&](size_t index) -> const std::string& {
        return index && !run.furtherRuns[index - 1].program.empty() ? run.furtherRuns[index - 1].program : run.program;
    };
    auto enter = [&](size_t index) -> std::string {
        if (index == current) return "";
        const StartRun* left = current ? &run.furtherRuns[current - 1] : nullptr;
        std::string error = left && left->leave ? left->leave() : "";
        current = 0;
        const StartRun* entered = index ? &run.furtherRuns[index - 1] : nullptr;
        if (error.empty() && entered && entered->enter) error = entered->enter();
        if (!error.empty()) return error;
        current = index;
        watcher.SetTitlePrefix(entered && !entered->program.empty() ? entered->titlePrefix : run.titlePrefix);
        // A start of its own first, so that no run times the first reading
        // of its files.
        return watcher.StartOnce(programOf(index), !entered || entered->program.empty()).error;
    };
    std::vector<std::vector<double>> times(run.furtherRuns.size() + 1);
    auto timed = [&](size_t index) {
        return [&, index](benchmark::State& state) {
            const std::string error = enter(index);
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                for (auto _ : state) {
                }
                return;
            }
            for (auto _ : state) {
                const bool reference = index && !run.furtherRuns[index - 1].program.empty();
                const StartResult result = watcher.StartOnce(programOf(index), !reference);
                if (!result.error.empty()) {
                    state.SkipWithError(result.error.c_str());
                    break;
                }
                state.SetIterationTime(result.painted);
                state.counters["mapped_ms"] = result.mapped * 1000;
                times[index].push_back(result.painted);
            }
        };
    };
    for (size_t index = 0; index < times.size(); ++index)
        benchmark::RegisterBenchmark(index ? run.furtherRuns[index - 1].name.c_str() : run.name.c_str(), timed(index))
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(run.starts)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min",
                                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ComputeStatistics("max",
                                [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::string left = enter(0);
    if (!left.empty()) std::fprintf(stderr, "%s\n", left.c_str());

    if (times[0].empty()) return 1;
    PrintStartSummary(run.summary.c_str(), times[0], run.goalMs);
    for (size_t index = 1; index < times.size(); ++index) {
        const StartRun& further = run.furtherRuns[index - 1];
        if (times[index].empty()) continue;
        const bool reference = !further.program.empty();
        PrintStartSummary(further.summary.c_str(), times[index], reference ? 0 : run.goalMs);
        const std::string& over = reference ? further.summary : run.summary;
        const double ratio =
            reference ? MedianOf(times[0]) / MedianOf(times[index]) : MedianOf(times[index]) / MedianOf(times[0]);
        std::printf("%s over %s: %.3f (goal: at most %.2f: %s)\n", (reference ? run.summary : further.summary).c_str(),
                    over.c_str(), ratio, further.goalRatio, ratio <= further.goalRatio ? "met" : "missed");
    }
    return 0;
}

// Runs the start benchmark in an isolated environment (a home of its own).
inline int RunStartBenchmark(int argc, char** argv, const StartBenchmark& run) {
    return kvxtest::RunInIsolatedEnvironment([&] { return RunStarts(argc, argv, run); });
}

} // namespace kvxbench

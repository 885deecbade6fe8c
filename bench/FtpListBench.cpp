// Parsing an FTP listing: 100,000 Unix long-listing lines per iteration,
// parsed alone and parsed into the finder's ordered set. Goal: at least
// 500,000 lines per second. Five repetitions taken in turns, as in the other
// benchmarks; the lines per second of the "_median" rows are the figures.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OnlineServices/Sendrix/FtpEntryOrder.h"
#include "OnlineServices/Sendrix/FtpListParser.h"
#include "bench/RatioReporter.h"
#include "bench/SameOutput.h"
#include "utility/BasicFileFindInfo.h"

namespace {

// Builds 100,000 made-up Unix long-listing lines once, then times ParseFtpListLine alone and
// ParseFtpListLine feeding a std::set ordered by FtpEntryOrder. Before timing, main runs
// CheckSameOutputs: it hashes each parsed record's name, size and folder flag, compares that hash
// with one of the values the lines were made from, and checks that the set kept every record.
// After the run, each benchmark's median milliseconds per iteration are turned into lines per
// second and checked against the goal.
constexpr int kLines = 100000;
constexpr int64_t kNow = 1796904000;  // 2026-12-10 12:00 UTC

const std::vector<std::string>& Lines() {
    // The lambda runs on the first call only, so both benchmarks and the check share one vector of
    // lines.
    static const std::vector<std::string> lines = [] {
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::vector<std::string> out;
        out.reserve(kLines);
        for (int i = 0; i < kLines; ++i) {
            // Two lines in three (i % 3 nonzero) get an hour:minute time, the rest a year; for
            // example, i = 1 gives "1:11" and i = 3 gives " 2019".
            std::string when = i % 3 ? std::to_string(i % 24) + ":" + std::to_string(10 + i % 50) : " 2019";
            // Every tenth line is a folder, and the size is 1000 + 37i; for example, i = 2 gives
            // "-rw-r--r--   1 owner  group  1074 Mar 3 2:12 file_2.dat".
            out.push_back(std::string(i % 10 ? "-rw-r--r--" : "drwxr-xr-x") + "   1 owner  group  " +
                          std::to_string(1000 + i * 37) + " " + months[i % 12] + " " + std::to_string(1 + i % 28) +
                          " " + when + " file_" + std::to_string(i) + ".dat");
        }
        return out;
    }();
    return lines;
}

void BM_ParseUnixLines(benchmark::State& state) {
    const std::vector<std::string>& lines = Lines();
    for (auto _ : state) {
        int parsed = 0;
        for (const std::string& line : lines) {
            CBasicFileFindInfo record;
            // The return values are summed, so the check below expects a return of 1 from each
            // line.
            parsed += ParseFtpListLine(line.data(), line.size(), record, kNow);
        }
        if (parsed != kLines) state.SkipWithError("a line did not parse");
        // DoNotOptimize keeps the parsing from being dropped as unused work.
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ParseUnixLines)->Unit(benchmark::kMillisecond);

void BM_ListingIntoOrderedSet(benchmark::State& state) {
    const std::vector<std::string>& lines = Lines();
    for (auto _ : state) {
        // The set is rebuilt in each iteration, so each insertion is timed; it drops records that
        // FtpEntryOrder ranks as equal, which the size check would catch.
        std::set<CBasicFileFindInfo, FtpEntryOrder> records;
        for (const std::string& line : lines) {
            CBasicFileFindInfo record;
            if (ParseFtpListLine(line.data(), line.size(), record, kNow)) records.insert(record);
        }
        if (records.size() != (size_t)kLines) state.SkipWithError("entries were lost");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ListingIntoOrderedSet)->Unit(benchmark::kMillisecond);

// Before timing: with no other parser to compare with, the records must be
// what the lines were made from (name, size, folder or file), and the
// ordered set must get every one of them.
void CheckSameOutputs() {
    const std::vector<std::string>& lines = Lines();
    COutputHash parsed, made;
    std::set<CBasicFileFindInfo, FtpEntryOrder> records;
    for (int i = 0; i < kLines; ++i) {
        CBasicFileFindInfo record;
        // A failed line adds to neither hash, so only the set-size check below can catch it.
        if (!ParseFtpListLine(lines[i].data(), lines[i].size(), record, kNow)) continue;
        parsed.AddText(std::wstring(record.GetFileName()));
        const ULONGLONG size = record.GetFileSize();
        const bool folder = (record.GetAttributes() & FILE_ATTRIBUTE_DIRECTORY) != 0;
        parsed.Add(&size, sizeof(size));
        parsed.Add(&folder, sizeof(folder));
        records.insert(record);

        made.AddText(L"file_" + std::to_wstring(i) + L".dat");
        // Same formula as in Lines(); for example, i = 2 gives 1074.
        const ULONGLONG madeSize = 1000 + static_cast<ULONGLONG>(i) * 37;
        const bool madeFolder = i % 10 == 0;
        made.Add(&madeSize, sizeof(madeSize));
        made.Add(&madeFolder, sizeof(madeFolder));
    }
    RequireSameOutput("names, sizes and kinds parsed from 100,000 lines", parsed.Value(), made.Value());
    RequireSameOutput("records in the ordered set", records.size(), static_cast<uint64_t>(kLines));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments = KVXBenchmarkArguments(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    CheckSameOutputs();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians' time per iteration is in milliseconds.
    for (const auto& [what, name] : {std::pair<const char*, const char*>{"parsed", "BM_ParseUnixLines"},
                                     {"parsed into the ordered set", "BM_ListingIntoOrderedSet"}}) {
        const double ms = reporter.Median(name);
        // A median that is not positive is skipped rather than divided by.
        if (ms <= 0) continue;
        // For example, a median of 150 ms gives 100000 / 0.15, about 666,667 lines a second, so
        // the goal is met.
        const double perSecond = kLines / (ms / 1000);
        std::printf("%s: %.0f lines a second (median of the repetitions); goal >= 500000: %s\n", what, perSecond,
                    perSecond >= 500000 ? "met" : "missed");
    }
    benchmark::Shutdown();
    return 0;
}

// Downloads 256 MiB over loopback from lighttpd with our HTTP file and with
// libcurl in this process (bench/CurlDownload.h), plain and over TLS, and
// prints our throughput as a share of curl's (goal: at least 0.9) and our
// CPU time over curl's. Skips itself when lighttpd is missing.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OnlineServices/Sendrix/BasicHttpFile.h"
#include "bench/CurlDownload.h"
#include "bench/DownloadCheck.h"
#include "bench/RatioReporter.h"
#include "testing/CertFactory.h"
#include "testing/Online/LighttpdServer.h"
#include "testing/RecordingLog.h"
#include "testing/TempFolder.h"
#include "utility/LibraryLog.h"

namespace {

// 256 MiB = 268,435,456 bytes; every download must return exactly this many.
constexpr size_t kBodySize = 256u << 20;

// State shared by all benchmarks through g_setup; a non-empty skipReason makes each benchmark
// skip.
struct Setup {
    kvxtest::TempFolder folder;
    kvxtest::RecordingLog log;
    sendrixtest::CLighttpdServer server;
    std::string caFile;
    std::string skipReason;
};

// Set in main before StartServer and before any benchmark runs; the Setup is owned by main.
Setup* g_setup = nullptr;

// Ports come from the running server, so this is only meaningful after a successful Start.
std::string Url(bool tls) {
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" +
           std::to_string(tls ? g_setup->server.TlsPort() : g_setup->server.Port()) + "/data.bin";
}

// lighttpd with a 256 MiB file; our HTTP file trusts its certificate
// through the trusted-certificate store beside the log, curl through the
// authority file.
void StartServer(Setup& setup) {
    if (sendrixtest::CLighttpdServer::FindProgram().empty()) {
        setup.skipReason = "lighttpd is not installed";
        return;
    }
    // Filled 8 bytes at a time from a fixed-seed generator, so the file is the same on every run;
    // 256 MiB is a multiple of 8, so every byte is written.
    std::string body(kBodySize, '\0');
    std::mt19937_64 random(5);
    for (size_t i = 0; i + 8 <= body.size(); i += 8) {
        uint64_t value = random();
        memcpy(&body[i], &value, 8);
    }
    std::filesystem::create_directory(setup.folder.Sub("www"));
    setup.folder.WriteFile("www/data.bin", body);
    const kvxtest::CertFactory& factory = kvxtest::CertFactory::Shared();
    kvxtest::TestCertificate leaf = factory.Leaf();
    setup.caFile = setup.folder.WriteFile("ca.pem", factory.CaPem());
    // The trust store holds the raw SHA-1 bytes of the leaf certificate.
    setup.folder.WriteFile("TrustedCerts.dat", std::string(leaf.sha1.begin(), leaf.sha1.end()));
    setup.log.SetLogFilePath(setup.folder.WSub("kvx.log"));
    // The log stays installed until main clears it after the benchmarks.
    SetLibraryLog(&setup.log);
    if (!setup.server.Start(setup.folder.Sub("www"), setup.folder.WriteFile("server.pem", leaf.chainPem),
                            setup.folder.WriteFile("server.key", leaf.keyPem), setup.folder.Path()))
        setup.skipReason = "lighttpd did not start: " + setup.server.Error();
}

void Ours(benchmark::State& state, bool tls) {
    if (!g_setup->skipReason.empty()) return state.SkipWithError(g_setup->skipReason.c_str());
    std::wstring url = kvxtest::Widen(Url(tls));
    // One 64 KiB read buffer reused across iterations, so allocation stays out of the timing.
    std::vector<char> buffer(64 << 10);
    for (auto _ : state) {
        CBasicHttpFile file;
        // A non-zero result from Open means failure.
        if (file.Open(url.c_str(), GENERIC_READ, 0, 0, 0) != 0) return state.SkipWithError("open failed");
        const size_t total = ReadToEnd(file, buffer, nullptr);
        file.Close();
        // A body of any other size stops the benchmark rather than reporting a false speed.
        if (total != kBodySize) return state.SkipWithError("short download");
    }
    // Bytes per iteration times iterations gives the reported throughput.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBodySize);
}

CurlDownloadOptions CurlOptions(bool tls) {
    CurlDownloadOptions options;
    // The authority file is only needed for TLS.
    if (tls) options.caFile = g_setup->caFile;
    return options;
}

void Curl(benchmark::State& state, bool tls) {
    if (!g_setup->skipReason.empty()) return state.SkipWithError(g_setup->skipReason.c_str());
    const std::string url = Url(tls);
    const CurlDownloadOptions options = CurlOptions(tls);
    for (auto _ : state) {
        // CurlDownload returns the byte count received; anything other than the full body counts
        // as failure.
        if (CurlDownload(url, options, nullptr) != (long long)kBodySize) return state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBodySize);
}

// Before timing: the bytes each side receives must be the served file's.
void CheckSameOutputs(bool tls) {
    // Reference hash of the file lighttpd serves.
    const uint64_t served = HashFile(g_setup->folder.Sub("www/data.bin"));
    const std::string what = tls ? "HTTPS download, bytes received by " : "HTTP download, bytes received by ";
    const std::wstring url = kvxtest::Widen(Url(tls));
    std::vector<char> buffer(64 << 10);
    COutputHash ours;
    CBasicHttpFile file;
    // Reads only if Open succeeded; otherwise ours keeps its empty hash and the check below
    // reports the difference.
    if (file.Open(url.c_str(), GENERIC_READ, 0, 0, 0) == 0) ReadToEnd(file, buffer, &ours);
    file.Close();
    RequireSameOutput((what + "ours").c_str(), ours.Value(), served);
    COutputHash curl;
    CurlDownload(Url(tls), CurlOptions(tls), &curl);
    RequireSameOutput((what + "curl").c_str(), curl.Value(), served);
}

void BM_OursHttp(benchmark::State& state) { Ours(state, false); }
void BM_CurlHttp(benchmark::State& state) { Curl(state, false); }
void BM_OursHttps(benchmark::State& state) { Ours(state, true); }
void BM_CurlHttps(benchmark::State& state) { Curl(state, true); }

// Wall-clock time (the server works meanwhile) and the CPU time of this
// process, where both sides do all their work.
BENCHMARK(BM_OursHttp)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);
// Five fixed iterations per benchmark, as each moves 256 MiB.
BENCHMARK(BM_CurlHttp)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_OursHttps)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_CurlHttps)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments = KVXBenchmarkArguments(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    // The Setup outlives RunSpecifiedBenchmarks, since g_setup points into it.
    auto setup = std::make_unique<Setup>();
    g_setup = setup.get();
    StartServer(*setup);
    // Without a running server there is nothing to compare, and the benchmarks skip themselves.
    if (setup->skipReason.empty()) {
        CheckSameOutputs(false);
        CheckSameOutputs(true);
    }
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Time of curl over ours: our throughput as a share of curl's.
    for (const char* scheme : {"Http", "Https"}) {
        // Google Benchmark appends these suffixes for Iterations, MeasureProcessCPUTime and
        // UseRealTime; they must match the registration.
        const std::string ours = std::string("BM_Ours") + scheme + "/iterations:5/process_time/real_time";
        const std::string curl = std::string("BM_Curl") + scheme + "/iterations:5/process_time/real_time";
        const std::string name = scheme == std::string("Http") ? "HTTP" : "HTTPS";
        // curl's time over ours equals our throughput as a share of curl's; 0.9 is the goal.
        reporter.PrintRatio((name + " throughput, ours as a share of curl's").c_str(), curl, ours, 0.9, true);
        reporter.PrintCpuRatio((name + " CPU time, ours over curl's").c_str(), ours, curl);
    }
    // Removed before the Setup holding the log is destroyed.
    SetLibraryLog(nullptr);
    benchmark::Shutdown();
    return 0;
}

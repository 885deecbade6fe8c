// Downloads 64 MiB over loopback from vsftpd with our FTP file and with
// libcurl in this process (bench/CurlDownload.h), and prints our throughput
// as a share of curl's and our CPU time over curl's (goal: at most 1.3).
// Each side logs on for every download (a new connection each time). Skips
// itself when vsftpd is missing.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OnlineServices/Sendrix/FtpConnection.h"
#include "OnlineServices/Sendrix/FtpFile.h"
#include "OnlineServices/Sendrix/OnlineProfile.h"
#include "bench/CurlDownload.h"
#include "bench/DownloadCheck.h"
#include "bench/RatioReporter.h"
#include "testing/Online/VsftpdServer.h"
#include "testing/TempFolder.h"

namespace {

constexpr size_t kFileSize = 64u << 20;

struct Setup {
    kvxtest::TempFolder folder;
    sendrixtest::CVsftpdServer server;
    std::string root;
    std::string skipReason;
};

Setup* g_setup = nullptr;

void StartServer(Setup& setup) {
    if (sendrixtest::CVsftpdServer::FindProgram().empty()) {
        setup.skipReason = "vsftpd is not installed";
        return;
    }
    setup.root = setup.folder.Sub("root");
    mkdir(setup.root.c_str(), 0755);
    std::string body(kFileSize, '\0');
    std::mt19937_64 random(7);
    for (size_t i = 0; i + 8 <= body.size(); i += 8) {
        uint64_t value = random();
        memcpy(&body[i], &value, 8);
    }
    setup.folder.WriteFile("root/data.bin", body);
    if (!setup.server.Start(setup.root, setup.folder.Path()))
        setup.skipReason = "vsftpd did not start: " + setup.server.Error();
}

// Anonymous, passive, on the test server.
void SetUpProfile(COnlineProfile& profile) {
    profile.SetHost(L"127.0.0.1");
    profile.SetPort(g_setup->server.Port());
    profile.SetUserName(L"anonymous");
    profile.SetPassive(1);
}

std::string Url() {
    return "ftp://127.0.0.1:" + std::to_string(g_setup->server.Port()) + "/data.bin";
}

// Before timing: the bytes each side receives must be the served file's.
void CheckSameOutputs() {
    const std::string served = g_setup->root + "/data.bin";
    COnlineProfile profile;
    SetUpProfile(profile);
    const std::wstring path = kvxtest::Widen(served);
    std::vector<char> buffer(64 << 10);
    COutputHash ours;
    {
        CFtpConnection connection(&profile, nullptr, nullptr, nullptr);
        CFtpFile file(&connection, GENERIC_READ, nullptr);
        if (file.Open(path.c_str(), GENERIC_READ, 0, 0, 0) >= 0) ReadToEnd(file, buffer, &ours);
        file.Close();
    }
    RequireSameOutput("FTP download, bytes received by ours", ours.Value(), HashFile(served));
    COutputHash curl;
    CurlDownload(Url(), {}, &curl);
    RequireSameOutput("FTP download, bytes received by curl", curl.Value(), HashFile(served));
}

void BM_OursFtp(benchmark::State& state) {
    if (!g_setup->skipReason.empty()) return state.SkipWithError(g_setup->skipReason.c_str());
    COnlineProfile profile;
    SetUpProfile(profile);
    std::wstring path = kvxtest::Widen(g_setup->root + "/data.bin");
    std::vector<char> buffer(64 << 10);
    for (auto _ : state) {
        CFtpConnection connection(&profile, nullptr, nullptr, nullptr);
        CFtpFile file(&connection, GENERIC_READ, nullptr);
        if (file.Open(path.c_str(), GENERIC_READ, 0, 0, 0) < 0) return state.SkipWithError("open failed");
        const size_t total = ReadToEnd(file, buffer, nullptr);
        file.Close();
        if (total != kFileSize) return state.SkipWithError("short download");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}

void BM_CurlFtp(benchmark::State& state) {
    if (!g_setup->skipReason.empty()) return state.SkipWithError(g_setup->skipReason.c_str());
    const std::string url = Url();
    for (auto _ : state) {
        if (CurlDownload(url, {}, nullptr) != (long long)kFileSize) return state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}

// Wall-clock time (the server works meanwhile) and the CPU time of this
// process, where both sides do all their work.
BENCHMARK(BM_OursFtp)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);
BENCHMARK(BM_CurlFtp)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments = KVXBenchmarkArguments(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    auto setup = std::make_unique<Setup>();
    g_setup = setup.get();
    StartServer(*setup);
    if (setup->skipReason.empty()) CheckSameOutputs();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string ours = "BM_OursFtp/iterations:5/process_time/real_time";
    const std::string curl = "BM_CurlFtp/iterations:5/process_time/real_time";
    reporter.PrintRatio("FTP throughput, ours as a share of curl's", curl, ours);
    reporter.PrintCpuRatio("FTP CPU time, ours over curl's", ours, curl, 1.3);
    benchmark::Shutdown();
    return 0;
}

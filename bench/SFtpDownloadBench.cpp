// Downloads 256 MiB over loopback with our SFTP client (through the agent
// program SFtp) and with libcurl in this process (bench/CurlDownload.h),
// ten times each, from two servers: the tests' SFTP server (asyncssh with
// an account of its own) and the system's sshd (OpenSSH, with an account
// that only its own mount namespace knows: root only). Each server is
// measured on idle cores and with two busy loops beside the downloads
// (processes that only spin, started for every run and sharing its cores).
// For each server and load it prints our time and CPU time (this process
// and its reaped children: our agent) as ratios of curl's medians, and how
// far our slowest run is from our fastest. Each side logs on with a new
// connection for every download. A server that cannot run here is left
// out with the reason.
// The goals on two cores (taskset -c 0,1, which the busy loops inherit):
// idle, time <= 1.5, CPU <= 2, slowest <= 1.5 x fastest; with two busy
// loops, time <= 2.
// KVX_SFTP_BENCH_RUNS asks for fewer runs while tuning,
// KVX_SFTP_BENCH_SERVERS for one server ("test" or "sshd") and
// KVX_SFTP_BENCH_BUSY for one load (0 or 2 busy loops).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OnlineServices/Sendrix/AbstractCertificateHandler.h"
#include "OnlineServices/Sendrix/OnlineProfile.h"
#include "OnlineServices/Sendrix/SFtpConnection.h"
#include "OnlineServices/Sendrix/SFtpFile.h"
#include "bench/CurlDownload.h"
#include "bench/DownloadCheck.h"
#include "bench/RatioReporter.h"
#include "testing/Online/OpenSshServer.h"
#include "testing/Online/TestSshServer.h"
#include "testing/RecordingLog.h"
#include "testing/TempFolder.h"

namespace {

constexpr size_t kFileSize = 256u << 20;
constexpr int kBusyLoops = 2;
const wchar_t kSshdUser[] = L"kvxbench";
const wchar_t kSshdPassword[] = L"Kvx-Bench-Sshd-0815";

// Runs of each side (KVX_SFTP_BENCH_RUNS may ask for fewer while tuning).
int Runs() {
    const char* runs = getenv("KVX_SFTP_BENCH_RUNS");
    return runs && atoi(runs) > 0 ? atoi(runs) : 10;
}

// Whether the environment variable, a list separated by commas, names the
// value (an unset variable names every value).
bool Chosen(const char* variable, const std::string& value) {
    const char* list = getenv(variable);
    if (!list || !*list) return true;
    std::string text = std::string(",") + list + ",";
    return text.find("," + value + ",") != std::string::npos;
}

// Wall-clock and CPU seconds of every run, by side, server and load.
struct RunTimes {
    std::vector<double> wall;
    std::vector<double> cpu;
};
std::map<std::string, RunTimes> g_runs;

double CpuSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Busy loops on the cores this process may use, for one run: started
// before it, ended and reaped after it was measured, so that their CPU
// time (counted for reaped children) never falls into a run's figure.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            pid_t child = fork();
            if (child == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (child > 0) m_children.push_back(child);
        }
    }
    ~BusyLoops() {
        for (pid_t child : m_children) kill(child, SIGKILL);
        for (pid_t child : m_children) waitpid(child, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> m_children;
};

// Measures one run of the body under key.
template <typename Body>
bool Measure(const std::string& key, Body body) {
    const double wall = WallSeconds(), cpu = CpuSeconds();
    if (!body()) return false;
    g_runs[key].wall.push_back(WallSeconds() - wall);
    g_runs[key].cpu.push_back(CpuSeconds() - cpu);
    return true;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string LoadName(int busy) { return busy ? std::to_string(busy) + " busy loops" : "idle"; }

void PrintFigures(const std::string& server, int busy) {
    const std::string at = server + "/" + LoadName(busy);
    const RunTimes& ours = g_runs["ours/" + at];
    const RunTimes& curl = g_runs["curl/" + at];
    if (ours.wall.empty() || curl.wall.empty()) return;
    const double oursWall = MedianOf(ours.wall), curlWall = MedianOf(curl.wall);
    const double oursCpu = MedianOf(ours.cpu), curlCpu = MedianOf(curl.cpu);
    const auto [fastest, slowest] = std::minmax_element(ours.wall.begin(), ours.wall.end());
    std::printf("SFTP 256 MiB from %s, %s, medians of %zu runs: ours %.2f s (CPU %.2f s), curl %.2f s (CPU %.2f s)\n",
                server.c_str(), LoadName(busy).c_str(), ours.wall.size(), oursWall, oursCpu, curlWall, curlCpu);
    const double time = oursWall / curlWall, cpu = oursCpu / curlCpu, spread = *slowest / *fastest;
    const auto verdict = [](double figure, double goal) { return figure <= goal ? "met" : "missed"; };
    if (busy) {
        std::printf("  time ratio ours/curl %.2f (goal <= 2: %s), CPU ratio %.2f, our slowest/fastest %.2f "
                    "(%.2f / %.2f s)\n",
                    time, verdict(time, 2), cpu, spread, *slowest, *fastest);
    } else {
        std::printf("  time ratio ours/curl %.2f (goal <= 1.5: %s), CPU ratio %.2f (goal <= 2: %s), "
                    "our slowest/fastest %.2f (%.2f / %.2f s, goal <= 1.5: %s)\n",
                    time, verdict(time, 1.5), cpu, verdict(cpu, 2), spread, *slowest, *fastest,
                    verdict(spread, 1.5));
    }
}

class TrustOnce : public CAbstractCertificateHandler {
public:
    int Ask(int question, const void* record) override { return kTrustCertificateOnce; }
};

// One server with the served file and a profile for it.
struct Server {
    std::string name;
    kvxtest::TempFolder folder;
    sendrixtest::CTestSshServer test;
    sendrixtest::COpenSshServer sshd;
    COnlineProfile profile;
    std::wstring user, password;
    std::string path;
    std::string skipReason;
};

struct Setup {
    kvxtest::RecordingLog log;
    TrustOnce handler;
    std::vector<std::unique_ptr<Server>> servers;
};

Setup* g_setup = nullptr;

bool WriteServedFile(const std::string& path) {
    std::string body(kFileSize, '\0');
    std::mt19937_64 random(7);
    for (size_t i = 0; i + 8 <= body.size(); i += 8) {
        uint64_t value = random();
        memcpy(&body[i], &value, 8);
    }
    FILE* file = fopen(path.c_str(), "wb");
    bool written = file && fwrite(body.data(), 1, body.size(), file) == body.size();
    if (file && fclose(file) != 0) written = false;
    return written;
}

void StartServer(Server& server) {
    std::string problem;
    std::string dataFolder;
    if (server.name == "test") {
        problem = server.test.Start(server.folder.Path());
        server.user = sendrixtest::CTestSshServer::User();
        server.password = sendrixtest::CTestSshServer::Password();
        dataFolder = server.test.DataFolder();
    } else {
        problem = server.sshd.StartWithAccount(server.folder.Path(), kvxtest::Narrow(kSshdUser),
                                               kvxtest::Narrow(kSshdPassword));
        server.user = kSshdUser;
        server.password = kSshdPassword;
        dataFolder = server.folder.Path();
    }
    if (!problem.empty()) {
        server.skipReason = problem;
        return;
    }
    server.path = dataFolder + "/data.bin";
    server.profile.SetHost(L"127.0.0.1");
    server.profile.SetPort(server.name == "test" ? server.test.Port() : server.sshd.Port());
    server.profile.SetUserName(server.user.c_str());
    server.profile.SetPassword(server.password.c_str());
    server.profile.SetProtocol(4);
    CSFtpConnection connection(&server.profile, nullptr, &g_setup->log, &g_setup->handler);
    if (!WriteServedFile(server.path) || !connection.IsConnected())
        server.skipReason = "the SFTP client could not log on to " + server.name;
}

void OursSftp(benchmark::State& state, Server* server, int busy) {
    if (!server->skipReason.empty()) return state.SkipWithError(server->skipReason.c_str());
    const std::wstring path = kvxtest::Widen(server->path);
    const std::string key = "ours/" + server->name + "/" + LoadName(busy);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::string failure;
        BusyLoops loops(busy);
        bool ok = Measure(key, [&] {
            CSFtpConnection connection(&server->profile, nullptr, &g_setup->log, &g_setup->handler);
            if (!connection.IsConnected()) {
                failure = "log-on failed";
                return false;
            }
            CSFtpFile file(&connection, 0, nullptr);
            if (file.Open(path.c_str(), GENERIC_READ, 0, 0, 0) != 0) {
                failure = "open failed";
                return false;
            }
            const size_t total = ReadToEnd(file, buffer, nullptr);
            file.Close();
            if (total != kFileSize) failure = "short download";
            return total == kFileSize;
        });
        if (!ok) return state.SkipWithError(failure.c_str());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}

// The served file's address and the account for curl (the server's host
// key is not checked, as our side trusts it once).
std::string CurlUrl(const Server& server) {
    const int port = server.name == "test" ? server.test.Port() : server.sshd.Port();
    return "sftp://127.0.0.1:" + std::to_string(port) + server.path;
}

CurlDownloadOptions CurlOptions(const Server& server) {
    CurlDownloadOptions options;
    options.userPassword = kvxtest::Narrow(server.user) + ":" + kvxtest::Narrow(server.password);
    return options;
}

void CurlSftp(benchmark::State& state, Server* server, int busy) {
    if (!server->skipReason.empty()) return state.SkipWithError(server->skipReason.c_str());
    const std::string url = CurlUrl(*server);
    const CurlDownloadOptions options = CurlOptions(*server);
    const std::string key = "curl/" + server->name + "/" + LoadName(busy);
    for (auto _ : state) {
        BusyLoops loops(busy);
        if (!Measure(key, [&] { return CurlDownload(url, options, nullptr) == (long long)kFileSize; }))
            return state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}

// Before timing: the bytes each side receives must be the served file's.
void CheckSameOutputs(Server& server) {
    const uint64_t served = HashFile(server.path);
    COutputHash ours;
    {
        CSFtpConnection connection(&server.profile, nullptr, &g_setup->log, &g_setup->handler);
        CSFtpFile file(&connection, 0, nullptr);
        std::vector<char> buffer(1 << 20);
        const std::wstring path = kvxtest::Widen(server.path);
        if (connection.IsConnected() && file.Open(path.c_str(), GENERIC_READ, 0, 0, 0) == 0)
            ReadToEnd(file, buffer, &ours);
        file.Close();
    }
    RequireSameOutput(("SFTP download from " + server.name + ", bytes received by ours").c_str(), ours.Value(), served);
    COutputHash curl;
    CurlDownload(CurlUrl(server), CurlOptions(server), &curl);
    RequireSameOutput(("SFTP download from " + server.name + ", bytes received by curl").c_str(), curl.Value(), served);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments = KVXBenchmarkArguments(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    auto setup = std::make_unique<Setup>();
    g_setup = setup.get();
    std::vector<int> loads;
    for (int busy : {0, kBusyLoops})
        if (Chosen("KVX_SFTP_BENCH_BUSY", std::to_string(busy))) loads.push_back(busy);
    for (const char* name : {"test", "sshd"}) {
        if (!Chosen("KVX_SFTP_BENCH_SERVERS", name)) continue;
        auto server = std::make_unique<Server>();
        server->name = name;
        server->folder.RedirectHome();
        StartServer(*server);
        if (server->skipReason.empty()) CheckSameOutputs(*server);
        else std::printf("SFTP from %s left out: %s\n", name, server->skipReason.c_str());
        for (int busy : loads) {
            const std::string at = std::string(name) + "/" + LoadName(busy);
            benchmark::RegisterBenchmark(("BM_OursSftp/" + at).c_str(), OursSftp, server.get(), busy)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(Runs());
            benchmark::RegisterBenchmark(("BM_CurlSftp/" + at).c_str(), CurlSftp, server.get(), busy)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(Runs());
        }
        setup->servers.push_back(std::move(server));
    }
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& server : setup->servers)
        for (int busy : loads) PrintFigures(server->name, busy);
    setup.reset();
    benchmark::Shutdown();
    return 0;
}

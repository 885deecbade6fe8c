#include "testing/Online/OpenSshServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "testing/Online/SocketTesting.h"
#include "utility/Posix/Handle.h"
#include "utility/Posix/ProcessHandle.h"
#include "utility/Posix/ProcessStart.h"

namespace sendrixtest {

namespace {

const char kServer[] = "/usr/sbin/sshd";
const char kKeyMaker[] = "/usr/bin/ssh-keygen";
// Run as root, the server wants its separation folder.
const char kSeparationFolder[] = "/run/sshd";
const char kUnshare[] = "/usr/bin/unshare";
const char kOpenSsl[] = "/usr/bin/openssl";

bool Run(const std::string& program, const std::vector<std::string>& arguments) {
    HANDLE process = StartProcess(program, arguments, "");
    if (!process) return false;
    DWORD exitCode = 1;
    bool done = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &exitCode);
    CloseHandle(process);
    return done && exitCode == 0;
}

// What a command printed on its standard output, its last line end cut.
std::string OutputOf(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "re");
    if (!pipe) return output;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// A copy of a system file with one line added; false when it failed.
bool CopyWithLine(const std::string& from, const std::string& to, const std::string& line) {
    std::ifstream in(from);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    if (!in || body.empty()) return false;
    if (body.back() != '\n') body += '\n';
    std::ofstream out(to);
    out << body << line << "\n";
    return out.good();
}

} // namespace

std::string COpenSshServer::Start(const std::string& workFolder, const std::string& keyType) {
    std::string config;
    std::string problem = Prepare(workFolder, keyType, "", config);
    if (!problem.empty()) return problem;
    // -D: no daemon, -e: log to standard error.
    if (!m_daemon.Start(kServer, {kServer, "-D", "-e", "-f", config}, m_port)) return m_daemon.Error();
    return std::string();
}

std::string COpenSshServer::StartWithAccount(const std::string& workFolder, const std::string& user,
                                             const std::string& password) {
    if (geteuid() != 0 || access(kUnshare, X_OK) != 0 || access(kOpenSsl, X_OK) != 0) {
        m_unavailable = true;
        return "sshd with an account of its own needs root, unshare and openssl";
    }
    std::string config;
    std::string problem = Prepare(workFolder, "ed25519", "PermitRootLogin yes\n", config);
    if (!problem.empty()) return problem;
    const std::string folder = workFolder + "/sshd-ed25519";
    // The password's hash, salted; the password has no character the
    // shell would read.
    std::mt19937_64 random(std::random_device{}());
    const std::string salt = std::to_string(random() % 100000000000ull);
    const std::string hash = OutputOf(std::string(kOpenSsl) + " passwd -6 -salt " + salt + " '" + password + "'");
    if (hash.compare(0, 3, "$6$") != 0) return "openssl could not hash the password";
    const std::string accounts = folder + "/passwd", secrets = folder + "/shadow";
    if (!CopyWithLine("/etc/passwd", accounts, user + ":x:0:0::" + workFolder + ":/bin/sh") ||
        !CopyWithLine("/etc/shadow", secrets, user + ":" + hash + ":19000:0:99999:7:::"))
        return "the account files could not be copied";
    chmod(secrets.c_str(), 0600);
    const std::string script = "mount --bind " + accounts + " /etc/passwd && mount --bind " + secrets +
                               " /etc/shadow && exec " + kServer + " -D -e -f " + config;
    if (!m_daemon.Start(kUnshare, {"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script},
                        m_port))
        return m_daemon.Error();
    return std::string();
}

std::string COpenSshServer::Prepare(const std::string& workFolder, const std::string& keyType,
                                    const std::string& extra, std::string& config) {
    struct stat status;
    if (access(kServer, X_OK) != 0 || access(kKeyMaker, X_OK) != 0) {
        m_unavailable = true;
        return "openssh-server is not installed";
    }
    if (geteuid() == 0 && stat(kSeparationFolder, &status) != 0) {
        m_unavailable = true;
        return std::string("sshd run as root needs ") + kSeparationFolder;
    }
    const std::string folder = workFolder + "/sshd-" + keyType;
    if (mkdir(folder.c_str(), 0700) != 0) return "no folder for the server";
    const std::string key = folder + "/host_key";
    if (!Run(kKeyMaker, {"ssh-keygen", "-q", "-t", keyType, "-N", "", "-f", key}))
        return "ssh-keygen could not make a " + keyType + " key";
    m_port = FreeLoopbackPort();
    config = folder + "/sshd_config";
    std::ofstream(config) << "ListenAddress 127.0.0.1\n"
                          << "Port " << m_port << "\n"
                          << "HostKey " << key << "\n"
                          << "HostKeyAlgorithms ssh-ed25519,ecdsa-sha2-nistp256,rsa-sha2-512,rsa-sha2-256\n"
                          << "PidFile none\n"
                          << "LogLevel QUIET\n"
                          << "UsePAM no\n"
                          << "StrictModes no\n"
                          << "PasswordAuthentication yes\n"
                          << "KbdInteractiveAuthentication no\n"
                          << "Subsystem sftp internal-sftp\n"
                          << extra;
    return std::string();
}

COpenSshServer::~COpenSshServer() { m_daemon.Stop(); }

} // namespace sendrixtest

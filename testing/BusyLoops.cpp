#include "testing/BusyLoops.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvxtest {

BusyLoops::BusyLoops(int cores, int perCore, int seconds) {
    CPU_ZERO(&m_cores);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    // The core the test runs on first, then the next ones it may use.
    const int current = sched_getcpu();
    int taken = 0;
    for (int step = 0; step < CPU_SETSIZE && taken < cores; ++step) {
        const int cpu = (current < 0 ? step : current + step) % CPU_SETSIZE;
        if (!CPU_ISSET(cpu, &allowed)) continue;
        CPU_SET(cpu, &m_cores);
        ++taken;
    }
    const pid_t parent = getpid();
    for (int i = 0; i < taken * perCore; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            sched_setaffinity(0, sizeof m_cores, &m_cores);
            alarm(static_cast<unsigned>(seconds));
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        if (pid > 0) m_loops.push_back(pid);
    }
}

BusyLoops::~BusyLoops() {
    for (pid_t pid : m_loops) kill(pid, SIGKILL);
    for (pid_t pid : m_loops) waitpid(pid, nullptr, 0);
}

void BusyLoops::PinToCores() const {
    if (CPU_COUNT(&m_cores) > 0) sched_setaffinity(0, sizeof m_cores, &m_cores);
}

} // namespace kvxtest

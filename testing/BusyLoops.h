#pragma once
// A loaded machine for a step whose time a test bounds: processes that
// spin on a few of the test's own cores, as many per core as `perCore`,
// until the object goes (each ends by itself after `seconds` too, and when
// the test process dies). A program the test starts is put on the same
// cores with PinToCores, so it shares them with the loops.

#include <sched.h>
#include <sys/types.h>

#include <vector>

namespace kvxtest {

class BusyLoops {
public:
    // Up to `cores` of the cores the test may run on.
    BusyLoops(int cores, int perCore, int seconds = 600);
    ~BusyLoops();
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    // The cores the loops spin on.
    const cpu_set_t& Cores() const { return m_cores; }
    int Count() const { return static_cast<int>(m_loops.size()); }
    // Puts the calling process (a started program's child, before its
    // exec) on the loops' cores.
    void PinToCores() const;

private:
    cpu_set_t m_cores;
    std::vector<pid_t> m_loops;
};

} // namespace kvxtest

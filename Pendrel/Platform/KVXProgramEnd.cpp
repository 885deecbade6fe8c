/*
 * An atomic flag, so any thread may set or read the end without a lock.
 */
#include "Pendrel/Platform/KVXProgramEnd.h"

#include <atomic>

namespace {

std::atomic<bool> g_ending{false};

} // namespace

bool KVXIsProgramEnding() { return g_ending.load(); }

void KVXSetProgramEnding(bool ending) { g_ending.store(ending); }

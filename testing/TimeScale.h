#pragma once
// How long a test lets a step of the programs take. A bound is written as
// on an idle machine; TimeScale stretches it for the machine the suite runs
// on: by KVX_TEST_TIME_SCALE (a number above 1 where the machine is loaded
// beyond the bounds; unset or anything else counts as 1) and, in an address
// sanitizer build, by the sanitizer's own slowness of every step.

#include <chrono>

namespace kvxtest {

// The factor: at least 1.
double TimeScale();
// A bound for a step that takes up to `idle` on an idle machine.
std::chrono::milliseconds Scaled(std::chrono::milliseconds idle);

} // namespace kvxtest

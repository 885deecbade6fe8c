#include "testing/TimeScale.h"

#include <cmath>
#include <cstdlib>

namespace kvxtest {

namespace {

// The address sanitizer checks every access and keeps freed memory aside:
// the programs' steps take about three times as long.
#if defined(__SANITIZE_ADDRESS__)
#define KVX_TIME_SCALE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_TIME_SCALE_ASAN 1
#endif
#endif
#if defined(KVX_TIME_SCALE_ASAN)
constexpr double kSanitizerFactor = 3;
#else
constexpr double kSanitizerFactor = 1;
#endif

} // namespace

double TimeScale() {
    double machine = 1;
    if (const char* text = std::getenv("KVX_TEST_TIME_SCALE")) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && *end == '\0' && std::isfinite(value) && value > 1) machine = value;
    }
    return machine * kSanitizerFactor;
}

std::chrono::milliseconds Scaled(std::chrono::milliseconds idle) {
    return std::chrono::milliseconds(
        static_cast<long long>(std::ceil(static_cast<double>(idle.count()) * TimeScale())));
}

} // namespace kvxtest

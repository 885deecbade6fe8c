#include "utility/ErrorReport.h"

#include "utility/AbstractLog.h"
#include "utility/AnsiCodePage.h"
#include "utility/BasicString.h"
#include "utility/LibraryLog.h"
#include "utility/Posix/MemoryAccess.h"
#include "utility/Posix/SystemError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

void ReportAssertion(int condition, const char* sourceFile, int line) {
    if (condition) return;
    CAbstractLog* log = GetLibraryLog();
    if (!log) return;
    std::wstring source = sourceFile ? AnsiToWide(sourceFile, strlen(sourceFile)) : std::wstring();
    log->WriteSourceMessage(L"Assert Failed!!!", source.c_str(), line);
}

namespace {

// Reads a text of units of the given size up to its terminator or maxUnits
// units (negative: no limit), a page at a time, so that the reading never
// runs into a page beyond the terminator.
template <typename Unit>
int IsReadableText(const Unit* text, int maxUnits) {
    if (!text) return 0;
    constexpr size_t kPage = 4096;
    Unit units[kPage / sizeof(Unit)];
    size_t left = maxUnits < 0 ? SIZE_MAX : (size_t)maxUnits;
    for (const Unit* p = text; left > 0;) {
        // Up to the end of the page p lies in.
        size_t count = (kPage - (uintptr_t)p % kPage) / sizeof(Unit);
        if (count == 0) count = 1;
        count = std::min(count, left);
        size_t bytes = count * sizeof(Unit);
        if (CopyReadableMemory(p, units, bytes) != bytes) return 0;
        if (std::find(units, units + count, Unit(0)) != units + count) return 1;
        p += count;
        left -= count;
    }
    return 1;
}

} // namespace

int IsValidAddress(const void* p, unsigned size, int writable) {
    if (!p || !IsMemoryReadable(p, size)) return 0;
    return !writable || IsMemoryWritable(p, size) ? 1 : 0;
}

int IsValidString(const wchar_t* s, int maxChars) { return IsReadableText(s, maxChars); }

int IsValidStringA(const char* s, int maxChars) { return IsReadableText(s, maxChars); }

void ReportSystemError(CAbstractLog* log, const wchar_t* sourceFile, int line, const wchar_t* category, int code,
                       bool verbose, const wchar_t* name, DWORD error) {
    if (!log) return;
    CBasicString detail;
    detail.Format(L"(%d) %s", (int)error, GetSystemErrorText(error).GetString());
    if (!name) name = L"";
    if (verbose) log->DebugEventFormat(sourceFile, line, category, code, name, detail.GetString());
    else log->LogEventFormat(sourceFile, line, category, code, name, detail.GetString());
}

void ReportObjectEvent(CAbstractLog* log, const wchar_t* sourceFile, int line, const wchar_t* category, int code,
                       bool verbose, const wchar_t* name) {
    if (!log) return;
    if (!name) name = L"";
    if (verbose) log->DebugEventFormat(sourceFile, line, category, code, name);
    else log->LogEventFormat(sourceFile, line, category, code, name);
}

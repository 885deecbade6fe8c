#include "utility/ErrorReport.h"

#include "utility/AbstractLog.h"
#include "utility/AnsiCodePage.h"
#include "utility/BasicString.h"
#include "utility/LibraryLog.h"
#include "utility/Posix/MemoryAccess.h"
#include "utility/Posix/SystemError.h"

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

// Whether a text of units can be read up to its terminator, or for maxUnits
// units (negative: no limit) where it has none before. Each page the text
// reaches is asked about before its units are read, so the reading stops at
// the terminator and never faults.
template <typename Unit>
int IsReadableText(const Unit* text, int maxUnits) {
    if (!text) return 0;
    const uintptr_t page = 4096;
    uintptr_t readableEnd = (uintptr_t)text;
    size_t left = maxUnits < 0 ? SIZE_MAX : (size_t)maxUnits;
    for (const Unit* p = text; left > 0; ++p, --left) {
        const uintptr_t unitEnd = (uintptr_t)(p + 1);
        if (unitEnd > readableEnd) {
            // Up to the end of the page that the unit ends in.
            if (!IsMemoryReadable(p, sizeof(Unit))) return 0;
            readableEnd = ((unitEnd - 1) / page + 1) * page;
        }
        if (*p == Unit(0)) break;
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

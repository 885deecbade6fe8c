/*
 * Tests the error reporting helpers. ReportAssertion writes through the library-wide sink.
 * IsValidAddress and IsValidString probe memory without faulting, as the no-access cases show.
 * ReportSystemError and ReportObjectEvent turn codes into formatted log events. ProbedPages maps
 * three pages and then narrows their protections, giving memory whose access is known exactly, so
 * texts can be placed to end right at a page border.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "ReportCapture.h"
#include "testing/RecordingLog.h"
#include "utility/ErrorReport.h"
#include "utility/LibraryLog.h"

namespace {

using kvxtest::LogCall;
using kvxtest::RecordedEntry;
using kvxtest::RecordingLog;

class ErrorReportTest : public ReportCapture {};

TEST_F(ErrorReportTest, AssertionWritesThroughTheLibrarySink) {
    // A true condition reports nothing.
    ReportAssertion(1, ".\\BasicString", 10);
    EXPECT_TRUE(m_log.Entries().empty());

    // The narrow file name is widened byte by byte, so 0xE9 becomes the wide character 0x00E9.
    ReportAssertion(0, ".\\Windows\\BasicFile\xE9", 967);
    auto entries = m_log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].call, LogCall::WriteSourceMessage);
    EXPECT_EQ(entries[0].text, L"Assert Failed!!!");
    EXPECT_EQ(entries[0].sourceFile, L".\\Windows\\BasicFile\x00E9");
    EXPECT_EQ(entries[0].line, 967);
}

TEST(ErrorReportNoSink, AssertionWithoutSinkReturnsQuietly) {
    // Not a fixture test, so no capture: with the sink cleared, failed assertions, even with a
    // null file name, must return without crashing.
    SetLibraryLog(nullptr);
    ReportAssertion(0, ".\\BasicString", 1);
    ReportAssertion(0, nullptr, 2);
    SUCCEED();
}

// Three pages: one to read and write, one only to read, one not to touch.
class ProbedPages {
public:
    ProbedPages() {
        m_page = (size_t)sysconf(_SC_PAGESIZE);
        // Mapped readable and writable first, so the test can fill the pages before Protect
        // narrows them; m_base stays null if the mapping fails.
        void* block = mmap(nullptr, 3 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_base = block == MAP_FAILED ? nullptr : static_cast<char*>(block);
    }
    ~ProbedPages() {
        if (m_base) munmap(m_base, 3 * m_page);
    }
    bool Protect() {
        // Fails when the mapping failed, so the test stops before it uses null pages.
        return m_base && mprotect(ReadOnly(), m_page, PROT_READ) == 0 && mprotect(None(), m_page, PROT_NONE) == 0;
    }
    char* Writable() { return m_base; }
    char* ReadOnly() { return m_base + m_page; }
    char* None() { return m_base + 2 * m_page; }
    size_t Page() const { return m_page; }

private:
    size_t m_page = 0;
    char* m_base = nullptr;
};

TEST(ErrorReport, ValidityChecksAskTheSystem) {
    ProbedPages pages;
    const size_t page = pages.Page();
    // Texts that end at the end of the read-only page: terminated, and not.
    wchar_t* wide = reinterpret_cast<wchar_t*>(pages.ReadOnly() + page) - 3;
    char* narrow = pages.ReadOnly() + page - 3;
    wcscpy(reinterpret_cast<wchar_t*>(pages.ReadOnly()), L"text");
    std::copy_n(L"ab", 3, wide - 3);
    std::copy_n(L"xyz", 3, wide);
    std::copy_n("ab", 3, narrow - 3);
    std::copy_n("xyz", 3, narrow);
    // All writes happen before this, while the pages are still writable.
    ASSERT_TRUE(pages.Protect());

    struct Case {
        const char* name;
        const void* p;
        size_t size;
        int writable;
        int valid;
    };
    // Ranges are checked across page borders; zero bytes are valid even in the no-access page, and
    // a range that wraps past UINTPTR_MAX is invalid.
    const Case cases[] = {
        {"a writable page", pages.Writable(), page, 1, 1},
        {"a read-only page, read", pages.ReadOnly(), 16, 0, 1},
        {"a read-only page, written", pages.ReadOnly(), 16, 1, 0},
        {"across writable and read-only, written", pages.Writable() + page - 8, 16, 1, 0},
        {"across writable and read-only, read", pages.Writable() + page - 8, 16, 0, 1},
        {"a page without access", pages.None(), 1, 0, 0},
        {"into a page without access", pages.ReadOnly() + page - 8, 16, 0, 0},
        {"null", nullptr, 4, 0, 0},
        {"no bytes", pages.None(), 0, 1, 1},
        {"past the end of the address space", reinterpret_cast<void*>(UINTPTR_MAX - 3), 8, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidAddress(c.p, (unsigned)c.size, c.writable), c.valid) << c.name;

    EXPECT_EQ(IsValidString(reinterpret_cast<wchar_t*>(pages.ReadOnly())), 1);
    EXPECT_EQ(IsValidString(wide - 3), 1);
    EXPECT_EQ(IsValidString(wide), 0); // runs into the page without access
    // A length of 3 stops at the page end, while 4 needs one character from the no-access page.
    EXPECT_EQ(IsValidString(wide, 3), 1);
    EXPECT_EQ(IsValidString(wide, 4), 0);
    EXPECT_EQ(IsValidString(nullptr, 5), 0);
    EXPECT_EQ(IsValidStringA(narrow - 3), 1);
    EXPECT_EQ(IsValidStringA(narrow), 0);
    EXPECT_EQ(IsValidStringA(narrow, 3), 1);
    // A length of 0 reads nothing, so even the no-access page passes.
    EXPECT_EQ(IsValidStringA(pages.None(), 0), 1);
    EXPECT_EQ(IsValidStringA(nullptr), 0);

    // Ordinary texts and blocks are read no further than they go.
    const std::wstring wideText = L"on the heap";
    const std::string narrowText = "on the heap";
    const int local = 5;
    EXPECT_EQ(IsValidString(wideText.c_str()), 1);
    EXPECT_EQ(IsValidStringA(narrowText.c_str(), 3), 1);
    EXPECT_EQ(IsValidAddress(narrowText.data(), (unsigned)narrowText.size(), 1), 1);
    EXPECT_EQ(IsValidAddress(&local, sizeof(local), 0), 1);

    // A block that is gone.
    void* gone = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    ASSERT_EQ(munmap(gone, page), 0);
    // Unmapped memory is refused, just as protected memory is.
    EXPECT_EQ(IsValidAddress(gone, 1, 0), 0);
    EXPECT_EQ(IsValidStringA(static_cast<char*>(gone)), 0);
}

TEST(ErrorReport, SystemErrorReportsNameAndDetail) {
    RecordingLog log;
    // Each category and code gets its format; the name and the system text fill the %s fields.
    log.Define(L"FILE", -2, L"%s|%s");
    log.Define(L"FILE", -7, L"%s|%s");
    log.Define(L"FILE", -15, L"%s");

    ReportSystemError(&log, L".\\Windows\\BasicFile", 120, L"FILE", -2, false, L"/data/list.txt", ERROR_ACCESS_DENIED);
    ReportSystemError(&log, L".\\Windows\\BasicFile", 300, L"FILE", -7, true, L"/data/old.txt", ERROR_FILE_NOT_FOUND);
    ReportObjectEvent(&log, L".\\Windows\\BasicFile", 400, L"FILE", -15, false, L"/data/closed.txt");
    // A null log records nothing, so the four calls leave three entries.
    ReportSystemError(nullptr, L".\\Windows\\BasicFile", 1, L"FILE", -1, false, L"x", 2);

    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].call, LogCall::LogEventFormat);
    EXPECT_EQ(entries[0].category, L"FILE");
    EXPECT_EQ(entries[0].code, -2);
    // The text is the name, the format's separator, then the code in parentheses followed by its
    // message.
    EXPECT_EQ(entries[0].text, L"/data/list.txt|(5) Access is denied.");
    EXPECT_EQ(entries[0].sourceFile, L".\\Windows\\BasicFile");
    EXPECT_EQ(entries[0].line, 120);
    EXPECT_TRUE(entries[0].written);

    // Verbose codes go through DebugEventFormat: silent unless the log is verbose.
    EXPECT_EQ(entries[1].call, LogCall::DebugEventFormat);
    EXPECT_EQ(entries[1].text, L"/data/old.txt|(2) The file was not found.");
    EXPECT_FALSE(entries[1].written);

    EXPECT_EQ(entries[2].call, LogCall::LogEventFormat);
    EXPECT_EQ(entries[2].text, L"/data/closed.txt");

    log.Clear();
    log.SetVerbose(true);
    // A null name leaves the first field empty; the code prints in decimal, 0x20000000 | 5 =
    // 536870917, with the system message that goes with 5.
    ReportSystemError(&log, L".\\Windows\\BasicFile", 300, L"FILE", -7, true, nullptr, 0x20000000u | 5);
    ASSERT_EQ(log.Written().size(), 1u);
    EXPECT_EQ(log.Written()[0].text, L"|(536870917) Input/output error");
}

} // namespace

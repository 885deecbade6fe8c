/*
 * Checks the POSIX module helpers: module paths compared with /proc/self/exe, version markers read
 * from the program, a child program and a library, files with no marker, ELF files declaring
 * tables larger than themselves read under an address-space limit in a forked child, and loading
 * libraries by Windows-style names. KVX_TEST_VERSION_TEXT is supplied by the build and has to
 * match what the helpers read from every binary built with it.
 */
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "testing/TempFolder.h"
#include "utility/Posix/Modules.h"
#include "utility/Posix/SystemError.h"
#include "utility/StringTable.h"

namespace {

using kvxtest::Narrow;
using kvxtest::TempFolder;
using kvxtest::Widen;

std::string ProgramFile() {
    char path[PATH_MAX];
    // readlink does not add a terminator, so the length n builds the string; any failure gives an
    // empty string.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, (size_t)n) : std::string();
}

std::string ProgramFolder() {
    std::string file = ProgramFile();
    // The trailing slash is kept; if no slash is found, rfind gives npos and npos+1 wraps to 0,
    // giving an empty string.
    return file.substr(0, file.rfind('/') + 1);
}

TEST(ModulePath, ProgramAndItsFolder) {
    EXPECT_EQ(Narrow(GetModulePath(nullptr).GetString()), ProgramFile());
    EXPECT_EQ(Narrow(GetModulePath(GetCurrentModuleHandle()).GetString()), ProgramFile());
    EXPECT_EQ(Narrow(GetProgramFolder().GetString()), ProgramFolder());
    int local = 0;
    EXPECT_TRUE(GetModulePath(&local).IsEmpty());  // the stack belongs to no module
}

TEST(ModuleVersion, MarkerOfEveryBinary) {
    // The nines are preset so the test can see that the call overwrites every part.
    VersionNumber number = {9, 9, 9, 9};
    EXPECT_STREQ(GetModuleVersionText(nullptr, &number).GetString(), KVX_TEST_VERSION_TEXT);
    CBasicString text;
    text.Format(L"%d.%d.%d.%d", number.major, number.minor, number.build, number.revision);
    EXPECT_STREQ(text.GetString(), KVX_TEST_VERSION_TEXT);

    WORD parts[4] = {};
    // The child program beside this one carries the same version marker.
    EXPECT_STREQ(GetFileVersion(Widen(ProgramFolder() + "kvx_test_child").c_str(), parts).GetString(),
                 KVX_TEST_VERSION_TEXT);
    EXPECT_EQ(parts[0], number.major);
    EXPECT_EQ(parts[3], number.revision);
    EXPECT_STREQ(GetFileVersionText(Widen(ProgramFolder() + "libkvx_test_sink_a.so").c_str()).GetString(),
                 KVX_TEST_VERSION_TEXT);
}

TEST(ModuleVersion, FilesWithoutMarker) {
    TempFolder folder;
    std::string program = TempFolder::ReadFile(ProgramFile());
    // Neither a non-ELF text file with marker-like content, a cut-off copy of the program, an
    // empty file, a missing path nor a folder has a readable marker.
    const std::string files[] = {
        folder.WriteFile("plain.txt", "KVXVERSION\x01\x00\x02\x00\x03\x00\x04\x00"),
        folder.WriteFile("truncated", program.substr(0, 200)),
        folder.WriteFile("empty", ""),
        folder.Sub("missing"),
        folder.Path(),
    };
    for (const std::string& file : files) {
        VersionNumber number = {1, 2, 3, 4};
        WORD parts[4] = {5, 6, 7, 8};
        // The nonzero presets prove that the call clears every output part on failure.
        EXPECT_STREQ(GetModuleVersionText(Widen(file).c_str(), &number).GetString(), L"0.0.0.0") << file;
        EXPECT_EQ(number.major + number.minor + number.build + number.revision, 0);
        EXPECT_STREQ(GetFileVersion(Widen(file).c_str(), parts).GetString(), L"0.0.0.0");
        EXPECT_EQ(parts[0] + parts[1] + parts[2] + parts[3], 0);
    }
}

// An ELF header whose section table has count entries at offset 64, and
// then the entries given.
std::string ElfWithSections(uint16_t count, uint16_t namesIndex, const std::string& entries) {
    // Only the identity bytes, the class, the byte order and the section table fields are filled
    // in; everything else stays zero.
    Elf64_Ehdr header{};
    memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    // The table starts right after the 64-byte header, so the entries follow it directly.
    header.e_shoff = sizeof(header);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = count;
    header.e_shstrndx = namesIndex;
    return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + entries;
}

TEST(ModuleVersion, TablesThatTheFileCannotHoldCostNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator needs address space of its own";
#endif
    // A few hundred bytes that declare 65,535 sections (4 MB of table), or
    // a table of names of 16 MB: the reader must see that the file does not
    // hold them before it makes room for them. A child process that may
    // map only one more megabyte reads them.
    TempFolder folder;
    Elf64_Shdr names{};
    // The names table claims just under 16 MB at offset 200, far past the end of a file of a few
    // hundred bytes.
    names.sh_size = (16u << 20) - 1;
    names.sh_offset = 200;
    const std::string files[] = {
        folder.WriteFile("many-sections", ElfWithSections(0xFFFF, 1, std::string(128, '\0'))),
        folder.WriteFile("huge-names",
                         ElfWithSections(1, 0, std::string(reinterpret_cast<const char*>(&names), sizeof(names)))),
    };
    for (const std::string& file : files) {
        pid_t child = fork();
        if (child == 0) {
            long pages = 0;
            FILE* statm = fopen("/proc/self/statm", "r");
            // The first field of statm is the process size in pages; exit codes 2 and 3 mark
            // failed setup, not a wrong answer.
            if (!statm || fscanf(statm, "%ld", &pages) != 1) _exit(2);
            fclose(statm);
            rlimit limit{};
            // Current size in bytes plus 1 MB (1u << 20), so allocating a 4 MB or 16 MB table
            // would fail in the child.
            limit.rlim_cur = limit.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (1u << 20);
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
            _exit(GetModuleVersionText(Widen(file).c_str(), nullptr).Compare(L"0.0.0.0") == 0 ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file << " status " << status;
    }
}

TEST(ModuleLoading, LibraryOfTheProgramFolder) {
    // The system's module name maps onto the library beside the program.
    HMODULE module = LoadDynamicLibrary(L"kvx_test_sink_a.dll");
    ASSERT_NE(module, nullptr);
    // The Windows-style name is turned into the lib-prefixed .so file in the program folder.
    EXPECT_EQ(Narrow(GetModulePath(module).GetString()), ProgramFolder() + "libkvx_test_sink_a.so");
    EXPECT_EQ(IsSameModuleVersion(nullptr, module), 1);

    // The handle is the one the module knows itself by.
    auto handle = (HINSTANCE(*)())GetLibraryFunction(module, "SinkModuleHandle");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle(), module);
    EXPECT_EQ(GetLibraryFunction(module, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);

    // Loading by the Linux name gives the same handle and a second reference, so two frees succeed
    // and a third fails.
    EXPECT_EQ(LoadDynamicLibrary(L"libkvx_test_sink_a.so"), module);
    EXPECT_TRUE(FreeDynamicLibrary(module));
    EXPECT_TRUE(FreeDynamicLibrary(module));
    // Unloaded now: the handle names no module any more.
    EXPECT_FALSE(FreeDynamicLibrary(module));

    EXPECT_EQ(LoadDynamicLibrary(L"NoSuchLibrary.dll"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadDynamicLibrary(nullptr), nullptr);
    EXPECT_FALSE(FreeDynamicLibrary(nullptr));
    // The program's own handle cannot be freed.
    EXPECT_FALSE(FreeDynamicLibrary(GetCurrentModuleHandle()));
}

TEST(ModuleLoading, LinuxNamesOfModules) {
    const struct {
        const char* name;
        const char* linuxName;
    } cases[] = {
        {"Sendrix.dll", "libSendrix.so"},     {"/opt/x/DataBase.DLL", "/opt/x/libDataBase.so"},
        {"SFtp.exe", "SFtp"},                 {"dir/Tool.EXE", "dir/Tool"},
        {"libz.so.1", "libz.so.1"},           {".dll", ".dll"},
        {"plugin.dll.bak", "plugin.dll.bak"}, {"", ""},
    };
    // A .dll suffix, matched regardless of case, becomes a lib prefix and .so with the folder
    // kept, and .exe is dropped; names without such a suffix, or consisting of the suffix alone,
    // stay unchanged.
    for (const auto& c : cases) EXPECT_EQ(LinuxModuleFileName(c.name), c.linuxName) << c.name;
}

} // namespace

/*
 * Tests of COnlineLibrary, which holds one library module, makes and deletes HTTP files through
 * it, and frees it on Reset. A module comes either as a handle given to Reset or as a file named
 * with LoadWhenUsed. A named file is loaded only when first asked for through IsLoaded, GetModule
 * or CreateHttpFile. The null and -1 handles and a file that fails to load all leave the object
 * with no module.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Pendrel/App/OnlineLibrary.h"
#include "testing/TempFolder.h"
#include "utility/AbstractFile.h"
#include "utility/Posix/Modules.h"

namespace {

// Loads the real library from the path KVX_REAL_SENDRIX, widened to the wide string that
// LoadDynamicLibrary takes.
HMODULE LoadReal() { return LoadDynamicLibrary(kvxtest::Widen(KVX_REAL_SENDRIX).c_str()); }

} // namespace

TEST(OnlineLibrary, WithoutAModuleNothingIsMadeAndNothingIsFreed) {
    // Null and -1 are each taken as no module: Reset with either leaves nothing to free, and every
    // call returns nothing.
    for (HMODULE none : {static_cast<HMODULE>(nullptr), reinterpret_cast<HMODULE>(-1)}) {
        COnlineLibrary library;
        library.Reset(none);
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.GetModule(), nullptr);
        EXPECT_FALSE(library.CanCreateHttpFile());
        EXPECT_EQ(library.CreateHttpFile(L"http://127.0.0.1/", nullptr), nullptr);
        library.DeleteHttpFile(nullptr);
    }
}

TEST(OnlineLibrary, TheRealLibraryMakesAndDeletesHttpFilesAndIsFreedOnReset) {
    COnlineLibrary library;
    HMODULE module = LoadReal();
    ASSERT_NE(module, nullptr);
    library.Reset(module);
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.GetModule(), module);
    EXPECT_TRUE(library.CanCreateHttpFile());
    // Null arguments still yield a file from the real library.
    CAbstractFile* file = library.CreateHttpFile(nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    library.DeleteHttpFile(file);
    // The same module again is kept, not freed and taken back.
    library.Reset(module);
    EXPECT_TRUE(library.IsLoaded());
    library.Reset(nullptr);
    EXPECT_FALSE(library.IsLoaded());
}

namespace {

// Whether the library file at path is loaded in this process now.
bool IsInMemory(const std::string& path) {
    // RTLD_NOLOAD opens a library only if it is already in memory and never loads one; the open
    // raises the library's count, so it is closed at once.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

} // namespace

// A library named by its file is loaded at its first use, by whichever call
// comes first, and once; a named file that does not load is no module.
TEST(OnlineLibrary, ANamedLibraryIsLoadedAtItsFirstUse) {
    kvxtest::TempFolder folder;
    const std::string copy = folder.Sub("libSendrix.so");
    // A copy in a fresh folder has a path of its own, so the checks below see only the loads this
    // test makes.
    std::filesystem::copy_file(KVX_FAKE_SENDRIX, copy);
    using Use = bool (*)(const COnlineLibrary&);
    const Use uses[] = {
        [](const COnlineLibrary& library) { return library.IsLoaded(); },
        [](const COnlineLibrary& library) { return library.GetModule() != nullptr; },
        [](const COnlineLibrary& library) {
            CAbstractFile* file = library.CreateHttpFile(nullptr, nullptr);
            library.DeleteHttpFile(file);
            return library.IsLoaded();
        },
    };
    // Each use runs on a new object, so each one is the first use and must bring about the load
    // itself.
    for (Use use : uses) {
        COnlineLibrary library;
        library.LoadWhenUsed(kvxtest::Widen(copy).c_str());
        EXPECT_FALSE(IsInMemory(copy));
        EXPECT_TRUE(use(library));
        EXPECT_TRUE(IsInMemory(copy));
        const HMODULE module = library.GetModule();
        // A second call gives the same handle: the file is loaded once, not at each use.
        EXPECT_EQ(library.GetModule(), module);
        library.Reset(nullptr);
        EXPECT_FALSE(IsInMemory(copy));
    }
    const std::string broken = folder.Sub("libBroken.so");
    // A text file is not a library, so the load at first use fails and the calls act as with no
    // module.
    std::ofstream(broken) << "not a library";
    COnlineLibrary library;
    library.LoadWhenUsed(kvxtest::Widen(broken).c_str());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetModule(), nullptr);
    EXPECT_EQ(library.CreateHttpFile(nullptr, nullptr), nullptr);
}

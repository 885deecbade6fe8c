// Starting the main program as a user does: the time from starting the
// process to its main window being shown, that is mapped and painted for the
// first time. The program runs under an X server of the benchmark's own, on
// a fresh home where the agreement was accepted, German to English is the
// language pair and the data file exists (one start that is not timed makes
// it). Each repetition is one start; the window is then closed as a window
// manager closes it and the program must end by itself. Goal: a median under
// 0.5 s.
//
// A second run starts the program on a large data file: the first 400,000
// pairs of a FreeDict dictionary imported into one list through the
// database component, as the list editor stores an imported list (German
// words, English meanings, one entry each). Goal: its median at most 1.2
// times the first run's, that is a start that does not grow with the file.
// The starts of the two runs take turns in a random order, each switch of
// the data file followed by one start that is not timed.
//
// A comparable desktop vocabulary program named by --reference=PROGRAM
// (and --reference-title=PREFIX, how the title of its main window begins)
// is started on the same home in a third run, its starts taking turns with
// ours: goal, our median at most 0.3 of its. Nothing installs it: it is
// measured where it is there.
//
//   bench_QuenzelStart [--pairs=FILE] [--large-pairs=N]
//                      [--reference=PROGRAM --reference-title=PREFIX] [benchmark options]
//
// The pairs file defaults to freedict-deu-eng.tsv in the working folder
// (bench/freedict-pairs.py makes it); without it the second run is left out.
//
// The first painting is seen through the X damage extension: the program's
// windows have no background of their own, so the server draws nothing into
// them when they are mapped, and the first damage on the main window is the
// program's own first picture of it.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DataBase/AbstractDataBase.h"
#include "bench/FreeDictPairs.h"
#include "bench/RatioReporter.h"
#include "bench/StartBenchmark.h"
#include "utility/Posix/BasicRegistry.h"
#include "utility/TextCodec.h"

namespace {

constexpr int kEnglish = 1;
constexpr int kGerman = 2;

std::string DataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/Morvane/Quenzel/";
}

// Imports the pairs into one list of a new data file at path, as the list
// editor saves an imported list, in one transaction.
std::string MakeLargeDataFile(const std::string& path,
                              const std::vector<std::pair<std::wstring, std::wstring>>& pairs) {
    void* library = dlopen((std::string(KVX_BIN_FOLDER) + "/libDataBase.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return "cannot load libDataBase.so";
    auto create = reinterpret_cast<CreateDataBaseFunction>(dlsym(library, "CreateDataBase"));
    auto remove = reinterpret_cast<DeleteDataBaseFunction>(dlsym(library, "DeleteDataBase"));
    CAbstractDataBase* db = create && remove ? create(nullptr, nullptr, 0) : nullptr;
    if (!db) return "no database object";
    std::string error;
    if (db->Open({1, 0}, Utf8ToWide(path).c_str()) != DATABASE_OK) error = "cannot make " + path;
    try {
        if (error.empty()) {
            db->Transaction(TRANSACTION_BEGIN);
            VocabularyListRecord list;
            list.name = L"FreeDict";
            list.fromLanguage = kGerman;
            list.toLanguage = kEnglish;
            const int64_t listId = db->CreateVocabularyList(list);
            for (const auto& pair : pairs) {
                WordKeyRecord word;
                word.text = pair.first.c_str();
                word.language = kGerman;
                MeaningRecord meaning;
                meaning.text = pair.second.c_str();
                meaning.language = kEnglish;
                meaning.type = 1;
                if (db->AddMeaning(word, meaning, 0) != DATABASE_OK) continue;
                WordLinkRecord link;
                link.listId = listId;
                link.wordId = word.id;
                link.meaningId = meaning.id;
                if (db->UpdateListEntry(link, kListEntryLookUp) == DATABASE_NO_ROW) db->AddListEntry(link, 0);
            }
            db->Transaction(TRANSACTION_COMMIT);
        }
    } catch (DATABASE_RESULT result) {
        error = "the import failed (" + std::to_string(static_cast<int>(result)) + ")";
    }
    remove(db);
    dlclose(library);
    return error;
}

// Swaps the data file with the one parked under parked: the program finds
// the other at its next start. Only a data file that was closed (no log
// beside it) is moved.
std::string SwapDataFile(const std::string& parked) {
    const std::string active = DataFolder() + "Quenzel.pkv";
    const std::string aside = DataFolder() + "aside.pkv";
    if (std::filesystem::exists(active + "-wal")) return "the data file was not closed";
    std::error_code error;
    std::filesystem::rename(active, aside, error);
    if (!error) std::filesystem::rename(parked, active, error);
    if (!error) std::filesystem::rename(aside, parked, error);
    return error ? "cannot swap the data files: " + error.message() : "";
}

} // namespace

int main(int argc, char** argv) {
    std::string pairsFile = "freedict-deu-eng.tsv";
    size_t largePairs = 400000;
    std::string reference, referenceTitle;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--pairs=", 0) == 0) pairsFile = arg.substr(8);
        else if (arg.rfind("--large-pairs=", 0) == 0) largePairs = std::strtoul(arg.c_str() + 14, nullptr, 10);
        else if (arg.rfind("--reference=", 0) == 0) reference = arg.substr(12);
        else if (arg.rfind("--reference-title=", 0) == 0) referenceTitle = arg.substr(18);
        else rest.push_back(argv[i]);
    }
    std::vector<std::pair<std::wstring, std::wstring>> pairs = LoadFreeDictPairs(pairsFile);
    if (pairs.size() > largePairs) pairs.resize(largePairs);

    kvxbench::StartBenchmark run;
    run.name = "BM_StartToMainWindowShown";
    run.program = std::string(KVX_BIN_FOLDER) + "/Quenzel";
    run.titlePrefix = "Quenzel - Let";
    run.summary = "Start to main window shown";
    run.goalMs = 500;
    // The agreement was accepted at an earlier start; the user works with
    // German and English.
    run.prepareHome = [] {
        CBasicRegistry registry(L"Morvane", L"KVX", HKEY_CURRENT_USER);
        registry.SetDWORD(L"App1", L"EULA", 1);
        CBasicRegistry settings(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
        settings.SetString(L"Language", L"FromLanguage", L"German");
        settings.SetString(L"Language", L"ToLanguage", L"English");
    };
    // The first start makes the data file.
    run.checkFirstStart = []() -> std::string {
        return std::filesystem::exists(DataFolder() + "Quenzel.pkv") ? "" : "no data file was made";
    };
    if (pairs.empty()) {
        std::fprintf(stderr, "no pairs in %s (bench/freedict-pairs.py makes them): no start on a large data file\n",
                     pairsFile.c_str());
    } else {
        kvxbench::StartRun large;
        large.name = "BM_StartToMainWindowShown_LargeDataFile";
        large.summary = "Start with " + std::to_string(pairs.size()) + " pairs in the data file";
        large.goalRatio = 1.2;
        large.enter = [&pairs]() -> std::string {
            const std::string parked = DataFolder() + "large.pkv";
            if (!std::filesystem::exists(parked)) {
                const std::string made = MakeLargeDataFile(parked, pairs);
                if (!made.empty()) return made;
                std::printf("large data file: %zu pairs, %.0f MB\n", pairs.size(),
                            static_cast<double>(std::filesystem::file_size(parked)) / 1e6);
            }
            return SwapDataFile(parked);
        };
        large.leave = [] { return SwapDataFile(DataFolder() + "large.pkv"); };
        run.furtherRuns.push_back(large);
    }
    if (!reference.empty()) {
        kvxbench::StartRun other;
        other.name = "BM_StartOfTheReference";
        other.summary = "Start of " + reference;
        other.program = reference;
        other.titlePrefix = referenceTitle;
        other.goalRatio = 0.3;
        run.furtherRuns.push_back(other);
    }
    // The starts of the two runs take turns in a random order, so that a
    // load that comes and goes on the machine falls on both alike.
    std::vector<char*> arguments = KVXBenchmarkArguments(static_cast<int>(rest.size()), rest.data());
    return kvxbench::RunStartBenchmark(static_cast<int>(arguments.size()) - 1, arguments.data(), run);
}

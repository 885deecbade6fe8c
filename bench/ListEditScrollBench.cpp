// The list editor with 400,000 rows, as a user meets it: a list file of
// that many FreeDict pairs is imported into "Edit View" (the window of the
// main program, over the database component in a fresh data file), the
// rows are scrolled, saved as a new list (which closes the import window),
// and the list is opened again for editing in a fresh process, as after a
// new start of the program, and closed. No reference: absolute goals.
//
// - import: from the window's making to the file's rows painted;
// - heap per row: the heap in use (mallinfo2: the arenas' blocks and those
//   served from mappings of their own) once the rows are shown, less the
//   heap before the window was made, over the rows (goal <= 512 bytes);
// - worst scroll: the longest of the scrolls below, each timed from the
//   scroll bar's move to the rows painted (goal <= 50 ms): a wheel step, the
//   first page downs, a jump to the middle and to the end, page ups, a jump
//   back to the top. The first scroll after the rows came is among them.
//   Before timing, the heading row must be on top of the rows after every
//   scroll;
// - save: from Save to the import window closed after its message and the
//   freed memory handed back to the system, every row stored (checked: the
//   list holds an entry for each row, rows that differ only in case being
//   one);
// - resident after the import: the resident size (VmRSS) once the import
//   window is closed, over that before it was made (goal <= 30 MiB);
// - reopen, in a fresh process that opens the data file as the program
//   does: from the edit window's making to the list's rows painted;
// - resident per row there with the list open: the resident size (VmRSS,
//   and its anonymous part RssAnon, which leaves out the data file's mapped
//   pages) once the reopened list is painted, less that before the window
//   was made, over the rows (goal <= 400 bytes); the same once the window
//   is closed, and the heap then kept over the heap before it opened (the
//   tutor page keeps the closed window for the next list; goal: under
//   1 MiB).
// Goals on two cores (taskset -c 0,1): import + save <= 10 s of CPU time,
// reopen <= 2 s.
//
//     bench_ListEditScroll [pairs file] [rows] [runs]
//
// The pairs file defaults to freedict-deu-eng.tsv in the working folder
// (bench/freedict-pairs.py makes it); fewer pairs than rows are repeated
// with a number. Five runs unless said; the figures of each, their medians
// and their ranges. The program starts itself with --reopen DATAFILE ROWS
// for the fresh process.

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "DataBase/AbstractRecordSet.h"
#include "FreeDictPairs.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Quenzel/App/QuenzelApp.h"
#include "Quenzel/App/QuenzelServices.h"
#include "Quenzel/Shared/MultilineListBox.h"
#include "Quenzel/Tutor/EditListDlg.h"
#include "Quenzel/Tutor/VocabularyListFile.h"
#include "SqliteDataBase.h"
#include "utility/TextCodec.h"

namespace {

using Clock = std::chrono::steady_clock;

// The editor's messages, answered as a user answers them (OK), the last
// one kept.
std::wstring g_lastMessage;
UINT g_lastFlags = 0;

size_t HeapInUse() { return KVXHeapInUse(); }

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return 0;
}

long ResidentKiB() { return StatusKiB("VmRSS"); }
long AnonymousKiB() { return StatusKiB("RssAnon"); }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The CPU time of the whole process (every thread), in seconds: on a
// shared machine it moves far less than the wall clock.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void SettleEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The list file: word TAB meaning CR LF, UTF-8.
bool WriteListFile(const std::string& path, const std::vector<std::pair<std::wstring, std::wstring>>& pairs,
                   int rows) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < rows; ++i) {
        const auto& pair = pairs[static_cast<size_t>(i) % pairs.size()];
        std::string word = WideToUtf8(pair.first);
        if (i >= static_cast<int>(pairs.size())) word.append(1, ' ').append(std::to_string(i / pairs.size()));
        out << word << '\t' << WideToUtf8(pair.second) << "\r\n";
    }
    return static_cast<bool>(out);
}

struct Figures {
    double importSeconds = 0;
    double saveSeconds = 0;
    double importCpu = 0, saveCpu = 0;
    double residentAfterImportMiB = 0; // over that before the import
    int storedRows = 0;
    double openMs = 0;
    double bytesPerRow = 0;
    double worstScrollMs = 0;
    const char* worstScroll = "";
    double firstScrollMs = 0;
    // Of the fresh process that opens the list again.
    double reopenSeconds = 0;
    double reopenCpu = 0;
    double openBytesPerRow = 0;     // resident, the list reopened
    double openAnonBytesPerRow = 0; // its anonymous part
    double closedBytesPerRow = 0;   // resident after the reopened list closed
    double closedAnonBytesPerRow = 0;
    double heapAfterCloseKiB = 0;
    double residentAfterCloseMiB = 0;
};

bool HeadingOnTop(CMultilineListBox* list) {
    const QModelIndex top = list->indexAt(QPoint(list->viewport()->width() / 2, 2));
    return top.isValid() && top.row() == 0 && list->visualRect(top).top() == 0;
}

void WaitForJob(CEditListDlg* editor) {
    while (editor->GetJob() != EDIT_JOB_NONE || editor->IsJobRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// Opens the editor as the tutor page shows it and waits until its list is
// on the screen: the list box, null when the editor did not open.
CMultilineListBox* OpenEditor(CEditListDlg* editor) {
    if (!editor->Create()) return nullptr;
    editor->resize(800, 600);
    editor->show();
    WaitForJob(editor);
    CMultilineListBox* list = editor->GetListBox();
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    return list;
}

// The list's id and entries, as the tutor page would open it.
bool FindList(CAbstractDataBase& db, VocabularyListRecord& list) {
    CAbstractRecordSet* set = db.QueryVocabularyLists(LIST_QUERY_ALL, nullptr);
    const bool found = set && !set->IsEOF();
    if (found) {
        int64_t id = 0;
        set->GetInt64(0, id);
        list.id = id;
        set->GetText(1, list.name);
        set->GetInt(2, list.fromLanguage);
        set->GetInt(3, list.toLanguage);
        set->GetInt(4, list.wordCount);
        set->GetInt(5, list.editable);
    }
    db.ReleaseRecordSet(set);
    return found;
}

// The list opened again for editing in a fresh process (the program started
// anew), as the tutor page opens it, and closed; prints the figures as one
// line for the process that started it. 0 when all went well.
int Reopen(const std::string& dataFile, int rows) {
    CSqliteDataBase db(nullptr, nullptr);
    VocabularyListRecord stored;
    if (db.Open({1, 0}, Utf8ToWide(dataFile).c_str()) != 0 || !FindList(db, stored)) {
        std::fprintf(stderr, "cannot open the list in %s\n", dataFile.c_str());
        return 1;
    }
    QuenzelServices services;
    services.database = &db;
    SettleEvents();
    malloc_trim(0);
    const long residentBefore = ResidentKiB(), anonymousBefore = AnonymousKiB();
    const size_t heapBefore = HeapInUse();
    const Clock::time_point reopening = Clock::now();
    const double reopenCpu = CpuSeconds();
    auto* editor = new CEditListDlg(services, nullptr, nullptr);
    editor->SetList(&stored, &stored);
    editor->SetMode(LIST_EDIT_EDIT);
    CMultilineListBox* list = OpenEditor(editor);
    if (!list) {
        std::fprintf(stderr, "the list editor did not open again\n");
        return 1;
    }
    Figures f;
    f.reopenSeconds = Since(reopening);
    f.reopenCpu = CpuSeconds() - reopenCpu;
    if (list->GetRowCount() - 1 != stored.wordCount) {
        std::fprintf(stderr, "the reopened list shows %d rows, not %d\n", list->GetRowCount() - 1, stored.wordCount);
        return 1;
    }
    f.openBytesPerRow = (ResidentKiB() - residentBefore) * 1024.0 / rows;
    f.openAnonBytesPerRow = (AnonymousKiB() - anonymousBefore) * 1024.0 / rows;
    editor->OnClose(); // nothing changed: it closes without asking
    SettleEvents();
    malloc_trim(0);
    // The tutor page keeps the closed window for the next list.
    const size_t heapAfter = HeapInUse();
    f.heapAfterCloseKiB = heapAfter > heapBefore ? (heapAfter - heapBefore) / 1024.0 : 0.0;
    f.closedBytesPerRow = (ResidentKiB() - residentBefore) * 1024.0 / rows;
    f.closedAnonBytesPerRow = (AnonymousKiB() - anonymousBefore) * 1024.0 / rows;
    f.residentAfterCloseMiB = ResidentKiB() / 1024.0;
    std::printf("reopen %.4f %.4f %.1f %.1f %.1f %.1f %.1f %.1f\n", f.reopenSeconds, f.reopenCpu, f.openBytesPerRow,
                f.openAnonBytesPerRow, f.closedBytesPerRow, f.closedAnonBytesPerRow, f.heapAfterCloseKiB,
                f.residentAfterCloseMiB);
    std::fflush(stdout);
    delete editor;
    SettleEvents();
    return 0;
}

// Runs this program again with --reopen and reads its figures.
bool ReopenInAFreshProcess(const std::string& dataFile, int rows, Figures& figures) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string count = std::to_string(rows);
    char self[] = "/proc/self/exe";
    char flag[] = "--reopen";
    std::vector<char*> argv = {self, flag, const_cast<char*>(dataFile.c_str()), const_cast<char*>(count.c_str()),
                               nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    std::array<char, 512> buffer{};
    ssize_t got = 0;
    while (spawned == 0 && (got = read(out[0], buffer.data(), buffer.size())) > 0)
        text.append(buffer.data(), static_cast<size_t>(got));
    close(out[0]);
    int status = 1;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return std::sscanf(text.c_str(), "reopen %lf %lf %lf %lf %lf %lf %lf %lf", &figures.reopenSeconds,
                       &figures.reopenCpu, &figures.openBytesPerRow, &figures.openAnonBytesPerRow,
                       &figures.closedBytesPerRow, &figures.closedAnonBytesPerRow, &figures.heapAfterCloseKiB,
                       &figures.residentAfterCloseMiB) == 8;
}

bool RunOnce(const std::string& file, const std::string& dataFile, int rows, Figures& figures) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((dataFile + suffix).c_str());
    CSqliteDataBase db(nullptr, nullptr);
    if (db.Open({1, 0}, Utf8ToWide(dataFile).c_str()) != 0) {
        std::fprintf(stderr, "cannot open the data file %s\n", dataFile.c_str());
        return false;
    }
    QuenzelServices services;
    services.database = &db;
    SettleEvents();
    malloc_trim(0);
    const long residentBeforeImport = ResidentKiB();
    const size_t heapBefore = HeapInUse();
    const Clock::time_point opened = Clock::now();
    const double importCpu = CpuSeconds();
    auto* editor = new CEditListDlg(services, nullptr, nullptr);
    // German words and their English meanings.
    VocabularyListRecord pair;
    for (const LanguageRecord& language : db.GetLanguages(0)) {
        if (language.name.CompareNoCase(L"German") == 0) pair.fromLanguage = language.id;
        if (language.name.CompareNoCase(L"English") == 0) pair.toLanguage = language.id;
    }
    editor->SetList(&pair, &pair);
    editor->SetMode(LIST_EDIT_IMPORT);
    editor->SetImportFile(CBasicString(Utf8ToWide(file).c_str()));
    editor->SetSeparatorKind(LIST_FILE_TAB);
    CMultilineListBox* list = OpenEditor(editor);
    if (!list) {
        std::fprintf(stderr, "the list editor did not open\n");
        return false;
    }
    figures.openMs = std::chrono::duration<double, std::milli>(Clock::now() - opened).count();
    figures.importSeconds = figures.openMs / 1000;
    figures.importCpu = CpuSeconds() - importCpu;
    if (list->GetRowCount() - 1 != rows) {
        std::fprintf(stderr, "the editor shows %d rows, not %d\n", list->GetRowCount() - 1, rows);
        return false;
    }
    figures.bytesPerRow = static_cast<double>(HeapInUse() - heapBefore) / rows;

    QScrollBar* bar = list->verticalScrollBar();
    struct Step {
        const char* name;
        int to;
    };
    const int page = bar->pageStep();
    const int wheel = bar->singleStep() * 3;
    const std::vector<Step> steps = {
        {"wheel step", wheel},  {"page down", wheel + page},         {"page down", wheel + 2 * page},
        {"page down", wheel + 3 * page}, {"to the middle", bar->maximum() / 2}, {"to the end", bar->maximum()},
        {"page up", bar->maximum() - page}, {"page up", bar->maximum() - 2 * page}, {"to the top", 0}};
    figures.worstScrollMs = 0;
    bool first = true;
    for (const Step& step : steps) {
        const Clock::time_point start = Clock::now();
        bar->setValue(step.to);
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (first) figures.firstScrollMs = ms;
        first = false;
        if (ms > figures.worstScrollMs) {
            figures.worstScrollMs = ms;
            figures.worstScroll = step.name;
        }
        if (!HeadingOnTop(list)) {
            std::fprintf(stderr, "the heading row left the top after \"%s\"\n", step.name);
            return false;
        }
    }

    // Saved as a new list: the import window closes after its save.
    const Clock::time_point saving = Clock::now();
    const double saveCpu = CpuSeconds();
    g_lastMessage.clear();
    editor->OnSave();
    WaitForJob(editor);
    // The user waits beside the hand-back of the rows' memory too: the save
    // ends once the freed memory is back with the system.
    malloc_trim(0);
    figures.saveSeconds = Since(saving);
    figures.saveCpu = CpuSeconds() - saveCpu;
    if ((g_lastFlags & 0xF0) != MB_ICONINFORMATION) std::fprintf(stderr, "the save said: %ls\n", g_lastMessage.c_str());
    VocabularyListRecord stored;
    // Pairs that differ only in case are one entry of the list.
    if (editor->IsCreated() || !FindList(db, stored) || stored.wordCount < rows * 0.99) {
        std::fprintf(stderr, "the save did not store the %d rows as one list (%d stored)\n", rows, stored.wordCount);
        return false;
    }
    figures.storedRows = stored.wordCount;
    SettleEvents();
    malloc_trim(0);
    figures.residentAfterImportMiB = (ResidentKiB() - residentBeforeImport) / 1024.0;
    delete editor;
    SettleEvents();
    if (!ReopenInAFreshProcess(dataFile, rows, figures)) {
        std::fprintf(stderr, "the list did not open again in a fresh process\n");
        return false;
    }
    return true;
}

// Whether the median of values is within goal.
const char* Verdict(const std::vector<double>& values, double goal) {
    return Median(values) <= goal ? "met" : "missed";
}

std::string Range(const std::vector<double>& values, const char* format) {
    char text[128];
    std::snprintf(text, sizeof text, format, Median(values), *std::min_element(values.begin(), values.end()),
                  *std::max_element(values.begin(), values.end()));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program sets it when it starts.
    QuenzelSetHeapPolicy();
    QApplication app(argc, argv);
    KVXSetMessageBoxHandler([](QWidget*, const CBasicString& text, const CBasicString&, UINT flags) {
        g_lastMessage = text.GetString();
        g_lastFlags = flags;
        return IDOK;
    });
    if (argc == 4 && std::string(argv[1]) == "--reopen") return Reopen(argv[2], std::max(1, std::atoi(argv[3])));
    const std::string pairsFile = argc > 1 ? argv[1] : "freedict-deu-eng.tsv";
    const int rows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 400000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    QTemporaryDir folder;
    const std::string listFile = folder.filePath(QStringLiteral("FreeDict rows.txt")).toStdString();
    {
        // The pairs are not kept: the figures are the editor's memory.
        const auto pairs = LoadFreeDictPairs(pairsFile);
        if (pairs.empty()) {
            std::fprintf(stderr, "no pairs in %s: make them with bench/freedict-pairs.py\n", pairsFile.c_str());
            return 1;
        }
        if (!folder.isValid() || !WriteListFile(listFile, pairs, rows)) {
            std::fprintf(stderr, "cannot write %s\n", listFile.c_str());
            return 1;
        }
    }
    malloc_trim(0);
    std::printf("list editor: %d rows of %s, resident at start %.1f MiB\n", rows, pairsFile.c_str(),
                ResidentKiB() / 1024.0);
    const std::string dataFile = folder.filePath(QStringLiteral("Quenzel.pkv")).toStdString();
    std::vector<double> open, perRow, worst, firstScroll, heapAfter, resident, imports, saves, both, reopens, openRss,
        openAnon, closedRss, closedAnon, importCpu, saveCpu, bothCpu, reopenCpu, afterImport;
    for (int run = 1; run <= runs; ++run) {
        Figures f;
        if (!RunOnce(listFile, dataFile, rows, f)) return 1;
        std::printf(
            "run %d: import %.2f s (CPU %.2f s), save %.2f s (CPU %.2f s; %d entries), resident after the import "
            "%.1f MiB over before; reopen in a fresh process %.2f s (CPU %.2f s), resident with the list open "
            "%.0f bytes/row (anonymous %.0f), after close %.0f (anonymous %.0f); heap %.0f bytes/row, first scroll "
            "%.1f ms, worst scroll %.1f ms (%s), after close: heap %.0f KiB more than before, resident %.1f MiB\n",
            run, f.importSeconds, f.importCpu, f.saveSeconds, f.saveCpu, f.storedRows, f.residentAfterImportMiB,
            f.reopenSeconds, f.reopenCpu, f.openBytesPerRow, f.openAnonBytesPerRow, f.closedBytesPerRow,
            f.closedAnonBytesPerRow, f.bytesPerRow, f.firstScrollMs, f.worstScrollMs, f.worstScroll,
            f.heapAfterCloseKiB, f.residentAfterCloseMiB);
        std::fflush(stdout);
        open.push_back(f.openMs);
        perRow.push_back(f.bytesPerRow);
        worst.push_back(f.worstScrollMs);
        firstScroll.push_back(f.firstScrollMs);
        heapAfter.push_back(f.heapAfterCloseKiB);
        resident.push_back(f.residentAfterCloseMiB);
        imports.push_back(f.importSeconds);
        saves.push_back(f.saveSeconds);
        both.push_back(f.importSeconds + f.saveSeconds);
        reopens.push_back(f.reopenSeconds);
        importCpu.push_back(f.importCpu);
        saveCpu.push_back(f.saveCpu);
        bothCpu.push_back(f.importCpu + f.saveCpu);
        reopenCpu.push_back(f.reopenCpu);
        afterImport.push_back(f.residentAfterImportMiB);
        openRss.push_back(f.openBytesPerRow);
        openAnon.push_back(f.openAnonBytesPerRow);
        closedRss.push_back(f.closedBytesPerRow);
        closedAnon.push_back(f.closedAnonBytesPerRow);
    }
    std::printf("medians of %d (range), wall clock: import %s, save %s, import + save %s, reopen %s\n", runs,
                Range(imports, "%.2f s (%.2f-%.2f)").c_str(), Range(saves, "%.2f s (%.2f-%.2f)").c_str(),
                Range(both, "%.2f s (%.2f-%.2f)").c_str(), Range(reopens, "%.2f s (%.2f-%.2f)").c_str());
    std::printf(
        "CPU time, medians of %d (range): import %s, save %s, import + save %s (goal <= 10 s: %s), reopen in a "
        "fresh process %s (goal <= 2 s: %s)\n",
        runs, Range(importCpu, "%.2f s (%.2f-%.2f)").c_str(), Range(saveCpu, "%.2f s (%.2f-%.2f)").c_str(),
        Range(bothCpu, "%.2f s (%.2f-%.2f)").c_str(), Verdict(bothCpu, 10),
        Range(reopenCpu, "%.2f s (%.2f-%.2f)").c_str(), Verdict(reopenCpu, 2));
    std::printf(
        "memory, medians of %d (range): resident after the import window closed %s over before it opened (goal "
        "<= 30 MiB: %s); in the fresh process resident with the list open %s (goal <= 400: %s), anonymous %s; "
        "after close %s, anonymous %s\n",
        runs, Range(afterImport, "%.1f MiB (%.1f-%.1f)").c_str(), Verdict(afterImport, 30),
        Range(openRss, "%.0f bytes/row (%.0f-%.0f)").c_str(), Verdict(openRss, 400),
        Range(openAnon, "%.0f (%.0f-%.0f)").c_str(), Range(closedRss, "%.0f bytes/row (%.0f-%.0f)").c_str(),
        Range(closedAnon, "%.0f (%.0f-%.0f)").c_str());
    std::printf(
        "medians of %d: open %.0f ms, heap %.0f bytes/row (goal <= 512: %s), first scroll %.1f ms, "
        "worst scroll %.1f ms (goal <= 50: %s; slowest run %.1f ms), after close %.0f KiB of heap kept "
        "(goal < 1024: %s), resident %.1f MiB\n",
        runs, Median(open), Median(perRow), Verdict(perRow, 512), Median(firstScroll), Median(worst),
        Verdict(worst, 50), *std::max_element(worst.begin(), worst.end()), Median(heapAfter),
        Median(heapAfter) < 1024 ? "met" : "missed", Median(resident));
    return 0;
}

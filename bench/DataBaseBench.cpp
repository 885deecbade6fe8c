// The database component on real data: the pairs of a FreeDict dictionary
// (bench/freedict-pairs.py makes the file) against raw SQLite doing the same
// work on the same schema, with the same connection settings (page cache and
// memory map sized to the file alike).
//
//   bench_DataBase [--pairs=FILE] [--second=FILE] [--import-pairs=N]
//                  [benchmark options]
//
// The pairs file defaults to freedict-deu-eng.tsv in the working folder, the
// second dictionary (German words too, for the search prefixes) to
// freedict-deu-fra.tsv; --import-pairs imports only the first N pairs.
// Before anything is timed, both sides' results are hashed and must agree.
// 1. Import: every pair into one list through the interface (as the list
//    editor saves: word and meaning, entry look-up, entry) against a raw
//    loop running the same look-ups and inserts in one transaction.
// 2. Suggestions: search kind 1 in data files of 10,000 and 400,000 words
//    for 1-6 letter prefixes, typed in mixed case, of words drawn from both
//    dictionaries, each call timed alone (p50 and p99 by the wall clock,
//    p99_cpu_us by the thread's CPU clock, which a loaded machine disturbs
//    far less), against the same prefix query written directly.
// 3. QueryWords on a list of 100,000 entries, read with ReadWord, against
//    the same join read directly.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FreeDictPairs.h"
#include "RatioReporter.h"
#include "SameOutput.h"
#include "SqliteConnection.h"
#include "SqliteDataBase.h"
#include "utility/TextCodec.h"
#include "utility/UnicodeCase.h"

namespace {

// Language ids for the component's records; ImportRaw and SearchFile write the same two values as
// the literals 2 and 1 in their SQL, so changing one side alone makes CheckSameOutputs disagree.
constexpr int kEnglish = 1;
constexpr int kGerman = 2;
// Word counts of the two search files; each is a benchmark argument, and main builds the
// reporter's names from it, as in "BM_SearchPrefixInterface/10000/iterations:1".
constexpr int kSmallSearch = 10000;
constexpr int kLargeSearch = 400000;

std::string g_pairsFile = "freedict-deu-eng.tsv";
std::string g_secondFile = "freedict-deu-fra.tsv";
// Set by --import-pairs; ImportCount clamps it to the dictionary's size.
size_t g_importPairs = 0;  // 0: all
// The (word, meaning) pairs in file order: the import reads the first ImportCount of them, while
// the search and list files draw on all of them.
std::vector<std::pair<std::wstring, std::wstring>> g_pairs;
// Filled in main without repeats of the exact text; case is kept, so "Haus" and "haus" would both
// stay.
std::vector<std::wstring> g_secondWords;  // the German words of the second dictionary
std::string g_folder;

// Worked example with 5,000 loaded pairs: --import-pairs=800 gives 800, --import-pairs=9000 gives
// 5,000, and 0 (the default, or a value strtoul cannot read) gives 5,000.
size_t ImportCount()
{
    return g_importPairs ? std::min(g_importPairs, g_pairs.size()) : g_pairs.size();
}

std::string FreshFile(const std::string& name)
{
    // Removing the write-ahead and shared-memory files along with the data file means no part of
    // an earlier file with this name survives into the new one; std::remove fails quietly when a
    // file is absent.
    std::string path = g_folder + "/" + name;
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
    return path;
}

// A seeded, empty data file made by the component.
std::string SeededFile(const std::string& name)
{
    // The component's connection closes when db goes out of scope, so the caller gets back a path
    // that no connection holds open.
    std::string path = FreshFile(name);
    CSqliteDataBase db(nullptr, nullptr);
    db.Open({1, 0}, Utf8ToWide(path).c_str());
    return path;
}

void ImportThroughInterface(CAbstractDataBase& db, size_t count, int64_t* listIdOut = nullptr)
{
    // A single transaction wraps every pair, the same as BEGIN IMMEDIATE … COMMIT in ImportRaw, so
    // both sides commit exactly once.
    db.Transaction(TRANSACTION_BEGIN);
    VocabularyListRecord list;
    list.name = L"FreeDict";
    list.fromLanguage = kGerman;
    list.toLanguage = kEnglish;
    int64_t listId = db.CreateVocabularyList(list);
    for (size_t i = 0; i < count; ++i) {
        WordKeyRecord word;
        word.text = g_pairs[i].first.c_str();
        word.language = kGerman;
        MeaningRecord meaning;
        meaning.text = g_pairs[i].second.c_str();
        meaning.language = kEnglish;
        meaning.type = 1;
        // The ids that AddMeaning leaves in word and meaning are what the list entry links below;
        // they are read only after this call.
        db.AddMeaning(word, meaning, 0);
        WordLinkRecord link;
        link.listId = listId;
        link.wordId = word.id;
        link.meaningId = meaning.id;
        // Both dates are the same fixed text that ImportRaw binds, so the hashed date columns
        // agree.
        link.enteredDate = link.statusDate = L"2024-01-01";
        // An entry is added only when the look-up finds no row, so a repeated pair leaves one
        // entry and raises the list's word count once.
        if (db.UpdateListEntry(link, kListEntryLookUp) == DATABASE_NO_ROW)
            db.AddListEntry(link, 0);
    }
    db.Transaction(TRANSACTION_COMMIT);
    if (listIdOut)
        *listIdOut = listId;
}

void Exec(sqlite3* db, const char* sql)
{
    // A failure is reported on stderr and the run goes on; the caller is not told.
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    // On failure the message is printed and a null statement is returned.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    return statement;
}

// A raw connection with the component's settings.
sqlite3* OpenRaw(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The settings depend on the path, so they are worked out for each file that is opened.
    Exec(db, ConnectionSettings(path).c_str());
    return db;
}

void BindText(sqlite3_stmt* statement, int index, const std::wstring& text)
{
    std::string utf8 = WideToUtf8(text);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; that is required because utf8 is
    // destroyed when this function returns.
    sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

int64_t StepId(sqlite3_stmt* statement)
{
    // The first column of the first row, or 0 when there is no row; the automatically assigned
    // rowids start at 1, so 0 can serve as "not found". The reset lets the statement be stepped
    // again with new bindings for the next pair.
    int64_t id = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_reset(statement);
    return id;
}

void StepDone(sqlite3_stmt* statement)
{
    // The step's result is ignored; the caller reads what it needs through
    // sqlite3_last_insert_rowid or sqlite3_changes.
    sqlite3_step(statement);
    sqlite3_reset(statement);
}

// The same rows as the interface import, written with plain statements: the
// same look-ups and inserts, in one transaction.
void ImportRaw(const std::string& path, size_t count)
{
    sqlite3* db = OpenRaw(path);
    Exec(db, "BEGIN IMMEDIATE");
    // The list is written with the same names and languages that ImportThroughInterface gives its
    // list.
    Exec(db, "INSERT INTO vocab_list(name, fold, from_language, to_language) VALUES ('FreeDict', 'freedict', 2, 1)");
    int64_t listId = sqlite3_last_insert_rowid(db);
    // Words are looked up by fold, so texts that differ only in case share one word row.
    sqlite3_stmt* findWord = Prepare(db, "SELECT id FROM word WHERE language_id = 2 AND fold = ?1");
    sqlite3_stmt* insertWord = Prepare(db, "INSERT INTO word(language_id, text, fold) VALUES (2, ?1, ?2)");
    // When several meanings of the word share the fold, ORDER BY id LIMIT 1 takes the oldest of
    // them.
    sqlite3_stmt* findMeaning =
        Prepare(db, "SELECT id FROM meaning WHERE word_id = ?1 AND language_id = 1 AND fold = ?2 ORDER BY id LIMIT 1");
    // The condition on type_id means a meaning that already has type 1 is not written again.
    sqlite3_stmt* retype = Prepare(db, "UPDATE meaning SET type_id = 1 WHERE id = ?1 AND type_id <> 1");
    sqlite3_stmt* insertMeaning =
        Prepare(db, "INSERT INTO meaning(word_id, language_id, text, fold, type_id) VALUES (?1, 1, ?2, ?3, 1)");
    sqlite3_stmt* findEntry =
        Prepare(db, "SELECT id FROM list_entry WHERE list_id = ?1 AND word_id = ?2 AND meaning_id = ?3");
    // An entry is stamped with its change time and counted in its list, as
    // every writer of entries does.
    sqlite3_stmt* insertEntry = Prepare(db,
                                        "INSERT INTO list_entry(list_id, word_id, meaning_id, status, date_entered,"
                                        " date_status, changed) VALUES (?1, ?2, ?3, 0, ?4, ?5,"
                                        " strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))");
    // The list's word count goes up only together with an inserted entry.
    sqlite3_stmt* countEntry = Prepare(db, "UPDATE vocab_list SET word_count = word_count + 1 WHERE id = ?1");
    const std::wstring date = L"2024-01-01";
    for (size_t i = 0; i < count; ++i) {
        // FoldText produces the fold stored with the word, the same value findWord compares
        // against.
        std::wstring wordFold = FoldText(g_pairs[i].first);
        BindText(findWord, 1, wordFold);
        int64_t wordId = StepId(findWord);
        if (!wordId) {
            BindText(insertWord, 1, g_pairs[i].first);
            BindText(insertWord, 2, wordFold);
            StepDone(insertWord);
            wordId = sqlite3_last_insert_rowid(db);
        }
        std::wstring meaningFold = FoldText(g_pairs[i].second);
        sqlite3_bind_int64(findMeaning, 1, wordId);
        BindText(findMeaning, 2, meaningFold);
        int64_t meaningId = StepId(findMeaning);
        if (meaningId) {
            sqlite3_bind_int64(retype, 1, meaningId);
            StepDone(retype);
        } else {
            sqlite3_bind_int64(insertMeaning, 1, wordId);
            BindText(insertMeaning, 2, g_pairs[i].second);
            BindText(insertMeaning, 3, meaningFold);
            StepDone(insertMeaning);
            meaningId = sqlite3_last_insert_rowid(db);
        }
        // Both statements take list, word and meaning as their parameters 1-3; sqlite3_reset keeps
        // bindings, so only the dates still need binding before the insert.
        for (sqlite3_stmt* entry : {findEntry, insertEntry}) {
            sqlite3_bind_int64(entry, 1, listId);
            sqlite3_bind_int64(entry, 2, wordId);
            sqlite3_bind_int64(entry, 3, meaningId);
        }
        // A new entry is inserted only when the exact (list, word, meaning) triple is missing,
        // which mirrors the look-up-then-add in ImportThroughInterface.
        if (!StepId(findEntry)) {
            BindText(insertEntry, 4, date);
            BindText(insertEntry, 5, date);
            StepDone(insertEntry);
            sqlite3_bind_int64(countEntry, 1, listId);
            StepDone(countEntry);
        }
    }
    Exec(db, "COMMIT");
    // Every statement is finalized before the connection closes, because sqlite3_close refuses
    // while statements are still open.
    for (sqlite3_stmt* statement :
         {findWord, insertWord, findMeaning, retype, insertMeaning, findEntry, insertEntry, countEntry})
        sqlite3_finalize(statement);
    sqlite3_close(db);
}

// The hash of every row of a query (integers and texts as they are stored).
uint64_t HashRows(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    // A plain connection with no component settings is enough here, because it only reads.
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* read = Prepare(db, sql);
    COutputHash hash;
    while (sqlite3_step(read) == SQLITE_ROW)
        for (int column = 0; column < sqlite3_column_count(read); ++column) {
            // sqlite3_column_text gives integers as their decimal text, and NULL is hashed as an
            // empty text, so a NULL and '' hash alike.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(read, column));
            hash.AddText(std::string(text ? text : ""));
        }
    sqlite3_finalize(read);
    sqlite3_close(db);
    return hash.Value();
}

// What an import leaves: the words, the meanings, the list's entries and
// its word count.
uint64_t HashImport(const std::string& path)
{
    COutputHash hash;
    // Every query orders by id, so the ids must also be assigned in the same order on both sides.
    // list_entry's changed column is left out because it holds the time of writing, which differs
    // between the two imports.
    for (const char* sql : {"SELECT id, language_id, text, fold FROM word ORDER BY id",
                            "SELECT id, word_id, language_id, text, fold, type_id FROM meaning ORDER BY id",
                            "SELECT id, list_id, word_id, meaning_id, status, date_entered, date_status"
                            " FROM list_entry ORDER BY id",
                            "SELECT id, name, word_count FROM vocab_list ORDER BY id"}) {
        uint64_t part = HashRows(path, sql);
        // Each query's own hash is folded into the total, so rows cannot shift from one table to
        // another unnoticed.
        hash.Add(&part, sizeof part);
    }
    return hash.Value();
}

void BM_ImportInterface(benchmark::State& state)
{
    for (auto _ : state) {
        // Making the file and opening the connection happen outside the timing; the connection
        // closes at the end of the loop body, inside it.
        state.PauseTiming();
        std::string path = SeededFile("import-interface.pkv");
        CSqliteDataBase db(nullptr, nullptr);
        db.Open({1, 0}, Utf8ToWide(path).c_str());
        state.ResumeTiming();
        ImportThroughInterface(db, ImportCount());
    }
    state.counters["pairs"] = static_cast<double>(ImportCount());
}

void BM_ImportRawSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = SeededFile("import-raw.pkv");
        state.ResumeTiming();
        ImportRaw(path, ImportCount());
    }
    state.counters["pairs"] = static_cast<double>(ImportCount());
}

// A data file of count German words for the searches, made once per size:
// the dictionary's words in a shuffled order, then (when the dictionary has
// fewer) its meanings, stored as words of the same language.
std::string SearchFile(int count)
{
    // The file is built once, by its first caller (CheckSameOutputs), and reused after that; the
    // folder is fresh for each run, so no file from a former run can be found here.
    std::string path = g_folder + "/search-" + std::to_string(count) + ".pkv";
    if (access(path.c_str(), F_OK) == 0)
        return path;
    SeededFile("search-" + std::to_string(count) + ".pkv");
    std::vector<const std::wstring*> texts;
    for (const auto& pair : g_pairs)
        texts.push_back(&pair.first);
    // With a fixed seed the shuffle and the file come out the same on every run; the meanings
    // follow in file order, unshuffled. The pointers stay valid only while g_pairs is unchanged.
    std::shuffle(texts.begin(), texts.end(), std::mt19937(20240101));
    for (const auto& pair : g_pairs)
        texts.push_back(&pair.second);
    sqlite3* db = OpenRaw(path);
    Exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* insert =
        Prepare(db, "INSERT INTO word(language_id, text, fold) VALUES (2, ?1, ?2) ON CONFLICT DO NOTHING");
    int stored = 0;
    // Worked example for count 10,000: the loop stops after the 10,000th stored text. For 400,000,
    // if the words run out first, meanings fill the rest, and the loop can still fall short.
    for (size_t i = 0; i < texts.size() && stored < count; ++i) {
        BindText(insert, 1, *texts[i]);
        BindText(insert, 2, FoldText(*texts[i]));
        StepDone(insert);
        stored += sqlite3_changes(db);
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(insert);
    sqlite3_close(db);
    // A short file is reported but still used.
    if (stored < count)
        std::fprintf(stderr, "the dictionary gave %d of %d words for the search\n", stored, count);
    return path;
}

// 1-6 letter prefixes, as a user types them (each prefix of a word up to six
// letters), of 1,000 words drawn from the dictionary and the second one in
// turn, in mixed case: each letter as the dictionary has it, in upper case
// or in lower case.
std::vector<std::wstring> Prefixes()
{
    // The fixed seed makes every call return the same list; HashSearches and TimeEachPrefix each
    // call this function separately, and both sides must search the same prefixes.
    std::mt19937 random(20240101);
    std::uniform_int_distribution<size_t> pickFirst(0, g_pairs.size() - 1);
    // With no second dictionary the range is 0..0, which avoids size() - 1 wrapping round; that
    // distribution is then never drawn from.
    std::uniform_int_distribution<size_t> pickSecond(0, g_secondWords.empty() ? 0 : g_secondWords.size() - 1);
    // 0 keeps the letter as the dictionary has it, 1 upper-cases it, 2 lower-cases it.
    std::uniform_int_distribution<int> pickCase(0, 2);
    std::vector<std::wstring> prefixes;
    for (int i = 0; i < 1000; ++i) {
        // Even turns draw from the first dictionary and odd turns from the second, or always from
        // the first when the second is empty.
        std::wstring word = i % 2 == 0 || g_secondWords.empty() ? g_pairs[pickFirst(random)].first
                                                                : g_secondWords[pickSecond(random)];
        for (wchar_t& ch : word) {
            int kind = pickCase(random);
            ch = kind == 1 ? ToUpperChar(ch) : kind == 2 ? ToLowerChar(ch) : ch;
        }
        // Worked example: "Haus", cased as "hAUs", gives "h", "hA", "hAU" and "hAUs"; a word of
        // nine letters gives six prefixes, so the list holds at most 6,000 prefixes.
        for (size_t length = 1; length <= std::min<size_t>(6, word.size()); ++length)
            prefixes.push_back(word.substr(0, length));
    }
    return prefixes;
}

double ThreadCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // The thread's CPU time converted to microseconds.
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double Percentile(std::vector<double>& values, int percent)
{
    // Sorts the caller's vector in place and takes the element at size × percent / 100, without
    // interpolation: 5,000 values at 99 give index 4,950. An empty vector gives 0.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() * static_cast<size_t>(percent) / 100];
}

// Times search(prefix) once for every prefix, each call alone.
template <class Search>
void TimeEachPrefix(benchmark::State& state, Search& search)
{
    // The prefixes are built before the timed loop.
    std::vector<std::wstring> prefixes = Prefixes();
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        // Only the last iteration's times are reported; with Iterations(1) that is the one run.
        wall.clear();
        cpu.clear();
        for (const std::wstring& prefix : prefixes) {
            // The CPU reading encloses the wall-clock window, so the wall times do not include the
            // clock_gettime calls.
            double cpuStart = ThreadCpuMicros();
            auto start = std::chrono::steady_clock::now();
            // Passing the row count to DoNotOptimize keeps the search from being optimised away.
            benchmark::DoNotOptimize(search(prefix));
            wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back(ThreadCpuMicros() - cpuStart);
        }
    }
    state.counters["calls"] = static_cast<double>(wall.size());
    state.counters["p50_us"] = Percentile(wall, 50);
    state.counters["p99_us"] = Percentile(wall, 99);
    state.counters["p99_cpu_us"] = Percentile(cpu, 99);
}

// The suggestions of one prefix: (id, text) rows.
using Suggestions = std::vector<std::pair<int64_t, std::wstring>>;

// The suggestions through the interface, as its callers keep them.
struct InterfaceSearch {
    CSqliteDataBase db{nullptr, nullptr};
    // Rows stay as CBasicString; they are converted only when hashed, so the timed calls do no
    // extra conversion.
    std::vector<std::pair<int64_t, CBasicString>> rows;
    explicit InterfaceSearch(int words)
    {
        db.Open({1, 0}, Utf8ToWide(SearchFile(words)).c_str());
        // The pair puts kGerman first, the language that the raw query binds.
        db.SetLanguagePair({kGerman, kEnglish});
    }
    size_t operator()(const std::wstring& prefix)
    {
        rows.clear();
        CAbstractRecordSet* set = db.Search(prefix.c_str(), SEARCH_FIRST_LANGUAGE_PREFIX, 0, 0);
        int64_t id = 0;
        CBasicString text;
        // A null record set is handled as no rows.
        for (; set && !set->IsEOF(); set->MoveNext()) {
            // Columns 0 and 1 are read as id and text, in the same order as the raw SELECT.
            set->GetInt64(0, id);
            set->GetText(1, text);
            rows.emplace_back(id, text);
        }
        db.ReleaseRecordSet(set);
        return rows.size();
    }
};

// The same suggestions with the prefix query written directly.
struct RawSearch {
    sqlite3* db;
    sqlite3_stmt* search;
    Suggestions rows;
    // The search file is made, or reused, and the statement is prepared once, both in the
    // constructor, outside the timing; each prefix only rebinds the statement.
    explicit RawSearch(int words)
        : db(OpenRaw(SearchFile(words))),
          search(Prepare(db,
                         "SELECT id, text FROM word WHERE language_id = ?1 AND fold >= ?2 AND fold < ?3"
                         " ORDER BY fold LIMIT 100"))
    {
    }
    ~RawSearch()
    {
        sqlite3_finalize(search);
        sqlite3_close(db);
    }
    size_t operator()(const std::wstring& prefix)
    {
        rows.clear();
        // The prefix is folded the same way as the stored fold column, so mixed-case input
        // matches; the bounds are the folded prefix and PrefixUpperBound of it, and results come
        // in fold order, at most 100 of them.
        std::wstring fold = FoldText(prefix);
        sqlite3_bind_int(search, 1, kGerman);
        BindText(search, 2, fold);
        BindText(search, 3, PrefixUpperBound(fold));
        while (sqlite3_step(search) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int64(search, 0),
                              Utf8ToWide(reinterpret_cast<const char*>(sqlite3_column_text(search, 1))));
        sqlite3_reset(search);
        return rows.size();
    }
};

// These overloads let HashSearches read the rows of both search structs: a std::wstring is passed
// through as a reference, while a CBasicString is copied using its length.
const std::wstring& AsWide(const std::wstring& text)
{
    return text;
}

std::wstring AsWide(const CBasicString& text)
{
    return std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// The hash of every prefix's suggestions.
template <class Search>
uint64_t HashSearches(Search& search)
{
    // Each row adds its id and text, and a zero byte closes each prefix's rows, so [a, b][c] and
    // [a][b, c] hash differently.
    COutputHash hash;
    for (const std::wstring& prefix : Prefixes()) {
        search(prefix);
        for (const auto& [id, text] : search.rows) {
            hash.Add(&id, sizeof id);
            hash.AddText(AsWide(text));
        }
        const char end = 0;
        hash.Add(&end, 1);
    }
    return hash.Value();
}

void BM_SearchPrefixInterface(benchmark::State& state)
{
    InterfaceSearch search(static_cast<int>(state.range(0)));
    TimeEachPrefix(state, search);
}

void BM_SearchPrefixRawSqlite(benchmark::State& state)
{
    RawSearch search(static_cast<int>(state.range(0)));
    TimeEachPrefix(state, search);
}

// A list of 100,000 entries, made once.
std::string ListFile(int64_t& listId)
{
    // Built on the first call and kept for the rest of the process; later calls get the same path
    // and list id.
    static std::string path;
    static int64_t id = 0;
    if (path.empty()) {
        path = SeededFile("list.pkv");
        CSqliteDataBase db(nullptr, nullptr);
        db.Open({1, 0}, Utf8ToWide(path).c_str());
        // Fewer than 100,000 pairs when the dictionary is smaller, and fewer entries than pairs
        // when some pairs repeat.
        ImportThroughInterface(db, std::min<size_t>(g_pairs.size(), 100000), &id);
    }
    listId = id;
    return path;
}

void AddWordRecord(COutputHash& hash, const WordRecord& word)
{
    // Every number is widened to 64 bits and hashed as 8 bytes, in a fixed order, whatever type
    // the field has.
    for (int64_t number : {word.linkId, word.listId, word.wordId, word.meaningId, int64_t{word.languageId},
                           int64_t{word.statusCount}, int64_t{word.typeId}})
        hash.Add(&number, sizeof number);
    for (const CBasicString* text : {&word.wordText, &word.meaningText, &word.dateText})
        hash.AddText(std::wstring(text->GetString(), static_cast<size_t>(text->GetLength())));
}

uint64_t HashWords(const std::vector<WordRecord>& words)
{
    COutputHash hash;
    for (const WordRecord& word : words)
        AddWordRecord(hash, word);
    return hash.Value();
}

std::vector<WordRecord> QueryWordsInterface(CSqliteDataBase& db, int64_t listId)
{
    CQueryOptions options;
    options.AllWords = 1;
    options.ListIds = {listId};
    CAbstractRecordSet* set = db.QueryWords(options);
    std::vector<WordRecord> words;
    for (; set && !set->IsEOF(); set->MoveNext()) {
        WordRecord word;
        // A record that ReadWord does not read as DATABASE_OK is skipped.
        if (db.ReadWord(set, word) == DATABASE_OK)
            words.push_back(std::move(word));
    }
    db.ReleaseRecordSet(set);
    return words;
}

// The caller prepares the statement once and it is reused across iterations; the columns are read
// by their position in kQueryWordsSql, and dateText takes e.date_status.
std::vector<WordRecord> QueryWordsRaw(sqlite3_stmt* read, int64_t listId)
{
    std::vector<WordRecord> words;
    sqlite3_bind_int64(read, 1, listId);
    while (sqlite3_step(read) == SQLITE_ROW) {
        WordRecord word;
        word.linkId = sqlite3_column_int64(read, 0);
        word.listId = sqlite3_column_int64(read, 1);
        word.wordId = sqlite3_column_int64(read, 2);
        word.meaningId = sqlite3_column_int64(read, 3);
        word.languageId = sqlite3_column_int(read, 4);
        word.statusCount = sqlite3_column_int(read, 5);
        // Each column_text pointer is converted before the next step makes it invalid.
        word.wordText = Utf8ToWide(reinterpret_cast<const char*>(sqlite3_column_text(read, 6))).c_str();
        word.meaningText = Utf8ToWide(reinterpret_cast<const char*>(sqlite3_column_text(read, 7))).c_str();
        word.dateText = Utf8ToWide(reinterpret_cast<const char*>(sqlite3_column_text(read, 8))).c_str();
        word.typeId = sqlite3_column_int(read, 9);
        words.push_back(std::move(word));
    }
    sqlite3_reset(read);
    return words;
}

// ORDER BY e.id fixes the row order, which the hash comparison with QueryWords relies on.
const char* const kQueryWordsSql =
    "SELECT e.id, e.list_id, e.word_id, e.meaning_id, w.language_id, e.status, w.text, m.text,"
    " e.date_status, m.type_id FROM list_entry e JOIN word w ON w.id = e.word_id"
    " JOIN meaning m ON m.id = e.meaning_id WHERE e.list_id = ?1 ORDER BY e.id";

void BM_QueryWordsInterface(benchmark::State& state)
{
    int64_t listId = 0;
    // Making the list and opening the connection come before the timed loop; each iteration builds
    // the whole vector of records.
    std::string path = ListFile(listId);
    CSqliteDataBase db(nullptr, nullptr);
    db.Open({1, 0}, Utf8ToWide(path).c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(QueryWordsInterface(db, listId).size());
}

void BM_QueryWordsRawSqlite(benchmark::State& state)
{
    int64_t listId = 0;
    sqlite3* db = OpenRaw(ListFile(listId));
    sqlite3_stmt* read = Prepare(db, kQueryWordsSql);
    for (auto _ : state)
        benchmark::DoNotOptimize(QueryWordsRaw(read, listId).size());
    sqlite3_finalize(read);
    sqlite3_close(db);
}

// Both sides of every comparison give the same rows.
void CheckSameOutputs()
{
    // Both import files are made fresh here; the import benchmarks later replace them through
    // SeededFile.
    std::string ours = SeededFile("import-interface.pkv"), reference = SeededFile("import-raw.pkv");
    {
        // The block closes the component's connection before the file is hashed.
        CSqliteDataBase db(nullptr, nullptr);
        db.Open({1, 0}, Utf8ToWide(ours).c_str());
        ImportThroughInterface(db, ImportCount());
    }
    ImportRaw(reference, ImportCount());
    RequireSameOutput("import (words, meanings, entries, word count)", HashImport(ours), HashImport(reference));
    // This also builds both search files and, below, the list file, so the benchmarks only reuse
    // them.
    for (int words : {kSmallSearch, kLargeSearch}) {
        InterfaceSearch interfaceSearch(words);
        RawSearch rawSearch(words);
        std::string what = "suggestions in " + std::to_string(words) + " words";
        RequireSameOutput(what.c_str(), HashSearches(interfaceSearch), HashSearches(rawSearch));
    }
    int64_t listId = 0;
    std::string list = ListFile(listId);
    CSqliteDataBase db(nullptr, nullptr);
    db.Open({1, 0}, Utf8ToWide(list).c_str());
    sqlite3* raw = OpenRaw(list);
    sqlite3_stmt* read = Prepare(raw, kQueryWordsSql);
    RequireSameOutput("query words", HashWords(QueryWordsInterface(db, listId)), HashWords(QueryWordsRaw(read, listId)));
    sqlite3_finalize(read);
    sqlite3_close(raw);
}

}  // namespace

BENCHMARK(BM_ImportInterface)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRawSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPrefixInterface)->Arg(kSmallSearch)->Arg(kLargeSearch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPrefixRawSqlite)->Arg(kSmallSearch)->Arg(kLargeSearch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryWordsInterface)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryWordsRawSqlite)->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    // argv[0] matches none of the options, so it goes into rest and stays at the front of the
    // benchmark's arguments.
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // 8, 9 and 15 are the lengths of "--pairs=", "--second=" and "--import-pairs="; a value
        // strtoul cannot read gives 0, which means every pair.
        if (arg.rfind("--pairs=", 0) == 0)
            g_pairsFile = arg.substr(8);
        else if (arg.rfind("--second=", 0) == 0)
            g_secondFile = arg.substr(9);
        else if (arg.rfind("--import-pairs=", 0) == 0)
            g_importPairs = std::strtoul(arg.c_str() + 15, nullptr, 10);
        else
            rest.push_back(argv[i]);
    }
    g_pairs = LoadFreeDictPairs(g_pairsFile);
    if (g_pairs.empty()) {
        std::fprintf(stderr, "no pairs in %s: make them with bench/freedict-pairs.py\n", g_pairsFile.c_str());
        return 1;
    }
    // A word usually comes with several pairs, one per meaning, so the set keeps the first of each
    // exact text.
    std::set<std::wstring> seen;
    for (auto& pair : LoadFreeDictPairs(g_secondFile))
        if (seen.insert(pair.first).second)
            g_secondWords.push_back(std::move(pair.first));
    // A missing second dictionary is not fatal: Prefixes then draws every word from the first.
    if (g_secondWords.empty())
        std::fprintf(stderr, "no pairs in %s: the prefixes come from the first dictionary alone\n",
                     g_secondFile.c_str());
    char folder[] = "/tmp/kvx-dbbench-XXXXXX";
    // mkdtemp writes the name it created into folder in place.
    if (!mkdtemp(folder))
        return 1;
    g_folder = folder;
    std::vector<char*> arguments = KVXBenchmarkArguments(static_cast<int>(rest.size()), rest.data());
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    // The check runs before any timing and builds the cached files that the benchmarks use.
    CheckSameOutputs();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("import", "BM_ImportInterface/iterations:1", "BM_ImportRawSqlite/iterations:1", 1.15);
    for (int words : {kSmallSearch, kLargeSearch}) {
        std::string what = "suggestions in " + std::to_string(words) + " words (all prefixes)";
        // The names must match those that Arg and Iterations(1) registered, or the reporter finds
        // no run.
        std::string suffix = "/" + std::to_string(words) + "/iterations:1";
        reporter.PrintRatio(what.c_str(), "BM_SearchPrefixInterface" + suffix, "BM_SearchPrefixRawSqlite" + suffix);
    }
    reporter.PrintRatio("query words", "BM_QueryWordsInterface/iterations:10", "BM_QueryWordsRawSqlite/iterations:10");
    std::printf("pairs imported: %zu; the search latencies are the p50_us, p99_us and p99_cpu_us counters above\n",
                ImportCount());
    benchmark::Shutdown();
    std::string clean = "rm -rf " + g_folder;
    // The exit status is 1 when removing the folder fails, even when every benchmark ran.
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}

/*
 * Implements the vocabulary-list operations of CVocabularyLists over the data file m_file. Writes
 * run a lambda through m_file.Write with a flag for how its steps are undone, single reads go
 * through m_file.Read, and record sets are built inside m_file.Query from a prepared statement.
 * Lists are stored with a folded copy of their name, which the name queries and the list order
 * use. Entries link a list, a word and a meaning, with a status count kept from 0 to 5 and an
 * entered date and a status date. QueryWords builds the set that ReadWord walks, and the two share
 * one column order.
 */
#include "VocabularyLists.h"

#include <algorithm>
#include <set>
#include <utility>

#include "DataBaseClock.h"
#include "RecordSet.h"
#include "RecordText.h"
#include "StoredEntries.h"

namespace {

// Status counts run from 0 to 5: 7 becomes 5 and -1 becomes 0.
int ClampStatus(int count)
{
    return std::clamp(count, 0, 5);
}

}  // namespace

int64_t CVocabularyLists::CreateVocabularyList(VocabularyListRecord& list)
{
    std::wstring name = Wide(list.name);
    // An empty name creates nothing and returns 0 without touching the file.
    if (name.empty())
        return 0;
    int64_t id = 0;
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement insert(connection,
                            "INSERT INTO vocab_list(name, fold, second_text, from_language, to_language, editable, extra)"
                            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // The folded name is stored beside the name, so that lookups and ordering ignore case.
        // editable is stored as 0 or 1.
        insert.Bind(1, name).Bind(2, FoldText(name)).Bind(3, Wide(list.secondText)).Bind(4, list.fromLanguage);
        insert.Bind(5, list.toLanguage).Bind(6, list.editable ? 1 : 0).Bind(7, list.extra);
        insert.Run();
        id = connection.LastInsertId();
        return DATABASE_OK;
    }, CDataFileConnections::kOneStatement);
    // 0 stands for failure, and list.id changes only on success.
    if (result != DATABASE_OK)
        return 0;
    list.id = id;
    return id;
}

int CVocabularyLists::UpdateVocabularyList(const VocabularyListRecord& list)
{
    std::wstring name = Wide(list.name);
    if (name.empty() || list.id <= 0)
        return DATABASE_INVALID_ARGUMENT;
    return m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement update(connection,
                            "UPDATE vocab_list SET name = ?2, fold = ?3, second_text = ?4, from_language = ?5,"
                            " to_language = ?6, editable = ?7, extra = ?8 WHERE id = ?1");
        update.Bind(1, list.id).Bind(2, name).Bind(3, FoldText(name)).Bind(4, Wide(list.secondText));
        update.Bind(5, list.fromLanguage).Bind(6, list.toLanguage).Bind(7, list.editable ? 1 : 0).Bind(8, list.extra);
        update.Run();
        // When no list has that id, nothing changes and the result is DATABASE_NO_ROW.
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    }, CDataFileConnections::kOneStatement);
}

int CVocabularyLists::DeleteVocabularyList(int64_t listId, int all)
{
    // all == 1 empties the whole vocab_list table. Any other value deletes the one list with
    // listId.
    if (all == 1)
        return m_file.Write([&](SqliteConnection& connection) -> int {
            connection.Execute("DELETE FROM vocab_list");
            return DATABASE_OK;
        }, CDataFileConnections::kOneStatement);
    return m_file.DeleteRow("DELETE FROM vocab_list WHERE id = ?1", listId);
}

CAbstractRecordSet* CVocabularyLists::QueryVocabularyLists(int kind, const wchar_t* name)
{
    if (kind != LIST_QUERY_ALL && kind != LIST_QUERY_EDITABLE)
        return nullptr;
    // A null or empty name folds to "", which the query reads as no name filter. Lists come in
    // folded-name order, with the id breaking ties.
    std::wstring fold = FoldText(name);
    return m_file.Query([&](SqliteConnection& connection) {
        SqlStatement read(connection,
                          "SELECT l.id, l.name, l.from_language, l.to_language, l.word_count, l.editable,"
                          " l.second_text"
                          " FROM vocab_list l WHERE (?1 = 0 OR l.editable = 1) AND (?2 = '' OR l.fold = ?2)"
                          " ORDER BY l.fold, l.id");
        read.Bind(1, kind == LIST_QUERY_EDITABLE ? 1 : 0).Bind(2, fold);
        auto set = std::make_unique<CRecordSet>();
        set->AppendRows(read);
        return set.release();
    });
}

int CVocabularyLists::AddListEntry(WordLinkRecord& link, int)
{
    // today owns the text that entered may view, so it must live as long as entered is used.
    std::wstring today;
    std::wstring_view entered = View(link.enteredDate);
    std::wstring_view answered = View(link.statusDate);
    // Missing dates copy each other, and today is used only when both are missing. With an entered
    // date of "2020-01-02" and no status date, both become "2020-01-02".
    if (entered.empty() && answered.empty())
        entered = today = TodayText();
    if (entered.empty())
        entered = answered;
    if (answered.empty())
        answered = entered;
    int64_t id = 0;
    NewListEntry entry;
    entry.listId = link.listId;
    entry.wordId = link.wordId;
    entry.meaningId = link.meaningId;
    entry.status = ClampStatus(link.statusCount);
    entry.entered = entered;
    entry.answered = answered;
    // The insert is refused before it writes anything; its later steps
    // cannot be refused.
    int result = m_file.Write(
        [&](SqliteConnection& connection) -> int {
            id = InsertListEntry(connection, entry);
            return DATABASE_OK;
        },
        CDataFileConnections::kStepsUndoneByBody);
    if (result == DATABASE_OK)
        link.linkId = id;
    return result;
}

int CVocabularyLists::SaveWordLink(const WordLinkRecord& link, int)
{
    // An empty status date becomes today.
    std::wstring answered = Wide(link.statusDate);
    if (answered.empty())
        answered = TodayText();
    return m_file.Write([&](SqliteConnection& connection) -> int {
        // A word or meaning id of 0 or less keeps the entry's current one, so the caller can
        // change the status alone.
        SqlStatement update(connection,
                            "UPDATE list_entry SET word_id = CASE WHEN ?2 > 0 THEN ?2 ELSE word_id END,"
                            " meaning_id = CASE WHEN ?3 > 0 THEN ?3 ELSE meaning_id END, status = ?4, date_status = ?5"
                            " WHERE id = ?1");
        update.Bind(1, link.linkId).Bind(2, link.wordId).Bind(3, link.meaningId).Bind(4, ClampStatus(link.statusCount));
        update.Bind(5, answered);
        update.Run();
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    }, CDataFileConnections::kOneStatement);
}

int CVocabularyLists::SetWordStatus(int status, int64_t linkId, int action)
{
    // WORD_STATUS_REMOVE deletes the entry and ignores status. WORD_STATUS_SET stamps today's
    // date, and any other action is refused.
    if (action == WORD_STATUS_REMOVE)
        return m_file.DeleteRow("DELETE FROM list_entry WHERE id = ?1", linkId);
    if (action != WORD_STATUS_SET)
        return DATABASE_INVALID_ARGUMENT;
    std::wstring today = TodayText();
    return m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement update(connection, "UPDATE list_entry SET status = ?2, date_status = ?3 WHERE id = ?1");
        update.Bind(1, linkId).Bind(2, ClampStatus(status)).Bind(3, today);
        update.Run();
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    }, CDataFileConnections::kOneStatement);
}

int CVocabularyLists::UpdateListEntry(WordLinkRecord& link, int)
{
    // Only reads, and writes nothing: it finds the entry by list, word and meaning, and fills link
    // with its id, status and dates.
    return m_file.Read([&](SqliteConnection& connection) -> int {
        SqlStatement read(connection,
                          "SELECT id, status, date_entered, date_status FROM list_entry"
                          " WHERE list_id = ?1 AND word_id = ?2 AND meaning_id = ?3");
        read.Bind(1, link.listId).Bind(2, link.wordId).Bind(3, link.meaningId);
        if (!read.Step())
            return DATABASE_NO_ROW;
        // Every value is read before the record changes.
        CBasicString entered = Basic(read.Text(2)), answered = Basic(read.Text(3));
        link.linkId = read.Int64(0);
        link.statusCount = read.Int(1);
        link.enteredDate = std::move(entered);
        link.statusDate = std::move(answered);
        return DATABASE_OK;
    });
}

CAbstractRecordSet* CVocabularyLists::QueryWords(const CQueryOptions& options)
{
    // The filter: 0 all words, 1 entered in the period, 2 answered in it,
    // 3 known, 4 not known.
    int filter = 0;
    // An empty from is below every date text, so a missing start bound lets every date through.
    // "9999-12-31" works the same way for the end.
    std::wstring from, to = L"9999-12-31";
    if (!options.AllWords) {
        switch (options.Status) {
        case QUERY_STATUS_ENTERED:
        case QUERY_STATUS_ACCESSED: {
            filter = options.Status == QUERY_STATUS_ENTERED ? 1 : 2;
            std::wstring today = TodayText();
            if (options.PeriodKind == QUERY_PERIOD_BETWEEN) {
                CBasicDateTime start = options.StartDate, end = options.EndDate;
                // Bounds given in reverse are swapped: 2024-05-01 to 2024-01-01 searches
                // 2024-01-01 to 2024-05-01.
                if (start.IsValid() && end.IsValid() && end < start)
                    std::swap(start, end);
                if (start.IsValid())
                    from = Wide(start.Format(L"%Y-%m-%d"));
                if (end.IsValid())
                    to = Wide(end.Format(L"%Y-%m-%d"));
            } else if (options.PeriodKind == QUERY_PERIOD_MONTHS) {
                // Negative counts of months or days are taken as 0, so the period starts today.
                from = DateMonthsBefore(today, std::max(options.Months, 0));
            } else if (options.PeriodKind == QUERY_PERIOD_DAYS) {
                from = DateDaysBefore(today, std::max(options.Days, 0));
            } else {
                return nullptr;
            }
            break;
        }
        case QUERY_STATUS_MEMORIZED:
            filter = 3;
            break;
        case QUERY_STATUS_NOT_MEMORIZED:
            filter = 4;
            break;
        default:
            return nullptr;
        }
    }
    return m_file.Query([&](SqliteConnection& connection) {
        auto set = std::make_unique<CRecordSet>(CRecordSet::kWords);
        std::set<int64_t> done;
        // A list named twice is read once. Rows come list by list in the order given, and within a
        // list by entry id.
        for (int64_t listId : options.ListIds) {
            if (!done.insert(listId).second)
                continue;
            // The column order here (link, list, word, meaning, language, status, word, meaning,
            // date, type) is the order that ReadWord reads by index.
            SqlStatement read(connection,
                              "SELECT e.id, e.list_id, e.word_id, e.meaning_id, w.language_id, e.status, w.text, m.text,"
                              " e.date_status, m.type_id"
                              " FROM list_entry e JOIN word w ON w.id = e.word_id JOIN meaning m ON m.id = e.meaning_id"
                              " WHERE e.list_id = ?1 AND (?2 = 0"
                              " OR (?2 = 1 AND e.date_entered BETWEEN ?3 AND ?4)"
                              " OR (?2 = 2 AND e.date_status BETWEEN ?3 AND ?4)"
                              " OR (?2 = 3 AND e.status > 0) OR (?2 = 4 AND e.status = 0))"
                              " ORDER BY e.id");
            read.Bind(1, listId).Bind(2, filter).Bind(3, from).Bind(4, to);
            // The list's word count is the most its query gives.
            SqlStatement count(connection, "SELECT word_count FROM vocab_list WHERE id = ?1");
            count.Bind(1, listId);
            if (count.Step())
                set->Reserve(static_cast<size_t>(std::max<int64_t>(count.Int64(0), 0)), read.ColumnCount());
            set->AppendRows(read);
        }
        return set.release();
    });
}

int CVocabularyLists::ReadWord(CAbstractRecordSet* set, WordRecord& word)
{
    auto* words = dynamic_cast<CRecordSet*>(set);
    // Only a set that QueryWords built is accepted.
    if (!words || words->GetKind() != CRecordSet::kWords)
        return DATABASE_INVALID_ARGUMENT;
    if (words->IsEOF())
        return DATABASE_NO_ROW;
    // Read into a record the thread keeps and swapped with the caller's, so
    // that a reader of many rows reuses the room of its texts.
    static thread_local WordRecord read;
    int result = DATABASE_OK;
    // Keeps the first failing code and ignores the later ones.
    auto check = [&](int rc) {
        if (rc != DATABASE_OK && result == DATABASE_OK)
            result = rc;
    };
    check(words->GetInt64(0, read.linkId));
    check(words->GetInt64(1, read.listId));
    check(words->GetInt64(2, read.wordId));
    check(words->GetInt64(3, read.meaningId));
    check(words->GetInt(4, read.languageId));
    check(words->GetInt(5, read.statusCount));
    check(words->GetText(6, read.wordText));
    check(words->GetText(7, read.meaningText));
    check(words->GetText(8, read.dateText));
    check(words->GetInt(9, read.typeId));
    // The caller's record changes only when every column was read. The thread's record then holds
    // the caller's old texts, ready for the next row.
    if (result == DATABASE_OK)
        std::swap(word, read);
    return result;
}

int CVocabularyLists::GetStatistics(StatisticsRecord& statistics)
{
    if (statistics.mode != kStatisticsAllLists && statistics.mode != kStatisticsOneList)
        return DATABASE_INVALID_ARGUMENT;
    // Counts go into a copy, so statistics stays unchanged on any failure.
    StatisticsRecord counted = statistics;
    int result = m_file.Read([&](SqliteConnection& connection) -> int {
        SqlStatement read(connection,
                          "SELECT count(*), coalesce(sum(e.status = 5), 0), coalesce(sum(e.status BETWEEN 1 AND 4), 0),"
                          " coalesce(sum(e.status = 0), 0) FROM list_entry e JOIN vocab_list l ON l.id = e.list_id"
                          " WHERE CASE WHEN ?1 = 2 THEN l.id = ?2"
                          " ELSE (?3 <= 0 OR l.from_language = ?3 OR l.to_language = ?3) END");
        read.Bind(1, statistics.mode).Bind(2, statistics.listId).Bind(3, statistics.selector);
        // A missing list gives DATABASE_NO_ROW instead of zero counts.
        if (statistics.mode == kStatisticsOneList && !RowExists(connection, "SELECT 1 FROM vocab_list WHERE id = ?1",
                                                                statistics.listId))
            return DATABASE_NO_ROW;
        // An aggregate query without GROUP BY always returns one row.
        read.Step();
        counted.wordCount = read.Int64(0);
        counted.longTerm = read.Int64(1);
        counted.shortTerm = read.Int64(2);
        counted.unknown = read.Int64(3);
        return DATABASE_OK;
    });
    if (result == DATABASE_OK)
        statistics = counted;
    return result;
}

CAbstractRecordSet* CVocabularyLists::QueryListPairs(int64_t listId)
{
    return m_file.Query([&](SqliteConnection& connection) {
        SqlStatement read(connection,
                          "SELECT CASE WHEN w.language_id = l.to_language AND m.language_id = l.from_language"
                          " THEN m.text ELSE w.text END,"
                          " CASE WHEN w.language_id = l.to_language AND m.language_id = l.from_language"
                          " THEN w.text ELSE m.text END"
                          " FROM list_entry e JOIN vocab_list l ON l.id = e.list_id"
                          " JOIN word w ON w.id = e.word_id JOIN meaning m ON m.id = e.meaning_id"
                          " WHERE e.list_id = ?1 ORDER BY e.id");
        read.Bind(1, listId);
        auto set = std::make_unique<CRecordSet>();
        set->AppendRows(read);
        return set.release();
    });
}

int CVocabularyLists::FindLanguage(const VocabularyListRecord& list, int kind)
{
    if (kind != kFindLanguageInLists)
        return DATABASE_INVALID_ARGUMENT;
    // Succeeds when any list uses either of the record's two languages on either side.
    return m_file.Read([&](SqliteConnection& connection) -> int {
        SqlStatement read(connection,
                          "SELECT 1 FROM vocab_list WHERE from_language IN (?1, ?2) OR to_language IN (?1, ?2) LIMIT 1");
        read.Bind(1, list.fromLanguage).Bind(2, list.toLanguage);
        return read.Step() ? DATABASE_OK : DATABASE_NO_ROW;
    });
}

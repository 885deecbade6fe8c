/*
 * Adds one entry row to a list and updates the rows that depend on it. The list's word count goes
 * up by one. For a list that has a guid, any removal record with the same word and meaning texts
 * is deleted, because the pair is present again.
 */
#include "StoredEntries.h"

int64_t InsertListEntry(SqliteConnection& connection, const NewListEntry& entry)
{
    // An empty changed text makes SQLite stamp the row with the current UTC time in the form
    // YYYY-MM-DDTHH:MM:SS.SSSZ, which IsSyncStamp accepts.
    SqlStatement insert(connection,
                        "INSERT INTO list_entry(list_id, word_id, meaning_id, status, date_entered, date_status,"
                        " changed) VALUES (?1, ?2, ?3, ?4, ?5, ?6,"
                        " CASE WHEN ?7 = '' THEN strftime('%Y-%m-%dT%H:%M:%fZ', 'now') ELSE ?7 END)");
    insert.Bind(1, entry.listId).Bind(2, entry.wordId).Bind(3, entry.meaningId).Bind(4, entry.status);
    insert.Bind(5, entry.entered).Bind(6, entry.answered).BindUtf8(7, entry.changed);
    insert.Run();
    const int64_t id = connection.LastInsertId();

    // (RETURNING would gather its rows in a table made for each call.)
    SqlStatement count(connection, "UPDATE vocab_list SET word_count = word_count + 1 WHERE id = ?1");
    count.Bind(1, entry.listId);
    count.Run();
    SqlStatement list(connection, "SELECT guid IS NOT NULL FROM vocab_list WHERE id = ?1");
    list.Bind(1, entry.listId);
    // Removal records are keyed by list guid, so a list without a guid has none to clear and the
    // delete is skipped.
    if (list.Step() && list.Int(0) != 0) {
        SqlStatement back(
            connection,
            "DELETE FROM sync_deleted WHERE (list_guid, word_language, word, meaning_language, meaning) IN"
            " (SELECT l.guid, w.language_id, w.fold, m.language_id, m.fold"
            " FROM vocab_list l, word w, meaning m WHERE l.id = ?1 AND w.id = ?2 AND m.id = ?3)");
        back.Bind(1, entry.listId).Bind(2, entry.wordId).Bind(3, entry.meaningId);
        back.Run();
    }
    return id;
}

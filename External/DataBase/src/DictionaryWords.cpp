/*
 * Keeps a dictionary's languages, words, meanings, pronunciations, pictures, acronyms, synonym and
 * antonym relations, meaning types and search history in the SQLite data file, always through
 * m_file. Each write is a lambda passed to m_file.Write that gives a result code; each read goes
 * through Read or Query, and Query hands back a CRecordSet filled from one statement's rows. Words
 * and meanings are matched by the folded form of their text, so StoreWord and StoreMeaning look
 * for an equal row before they insert one. Most write methods work on a copy and hand ids back to
 * the caller's record only after Write returns DATABASE_OK. A cached language list is guarded by
 * m_languageLock and dropped after each of the three language writes; searches and QueryMeanings
 * read the language pair that SetLanguagePair stored.
 */
#include "DictionaryWords.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>

#include "DataBaseClock.h"
#include "RecordSet.h"
#include "RecordText.h"
#include "StoredWords.h"
#include "utility/TextCodec.h"

namespace {

// Sounds and pictures larger than this are refused.
constexpr std::streamoff kMaxFileBytes = 256 * 1024 * 1024;
// Rows of a suggestion, word or step search.
constexpr int kSuggestionRows = 100;
// SEARCH_WORD gives one row per pair of word and meaning, so 200 rows may cover fewer than 200
// words when words have several meanings.
constexpr int kWordRows = 200;
// DeleteSynonym and DeleteAntonym write these kinds as literals in their SQL, so a change here has
// to be made there as well.
constexpr int kRelationSynonym = 1;
constexpr int kRelationAntonym = 2;

// Used to decide whether a caller's id is still free to reuse, and by ResolveWord to accept a
// stored word by its id alone.
const char* const kWordExists = "SELECT 1 FROM word WHERE id = ?1";
const char* const kMeaningExists = "SELECT 1 FROM meaning WHERE id = ?1";

// Reads a whole file (path in wide text); false when it cannot be read.
bool ReadWholeFile(const wchar_t* path, std::vector<BYTE>& bytes)
{
    // The wide path is turned into UTF-8 for the stream, and binary mode keeps line ends from
    // being translated.
    std::ifstream file(WideToUtf8(Wide(path)), std::ios::binary);
    if (!file)
        return false;
    // The size comes from seeking to the end; tellg gives -1 when that fails, and the check below
    // refuses it.
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    // For example, a 300 MiB file is refused before the buffer is resized or any byte is read.
    if (size < 0 || size > kMaxFileBytes)
        return false;
    file.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(size));
    // A zero size skips the read, so an empty file gives an empty buffer and true;
    // SavePronunciation then refuses it as empty, and IsPng refuses it as too short.
    if (size && !file.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    return true;
}

bool IsPng(const std::vector<BYTE>& bytes)
{
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size must be strictly greater than 8, so a file that holds nothing but the 8 compared
    // bytes is refused.
    return bytes.size() > 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

}  // namespace

// Finds the word of that language and text, or stores it (with word.id when
// that id is free); word.id receives its id.
int StoreWord(SqliteConnection& connection, WordKeyRecord& word, bool* added)
{
    // Cleared first so that every path that stores nothing, including the refusals and a thrown
    // SqlError, leaves false for the caller.
    if (added)
        *added = false;
    std::wstring_view text = View(word.text);
    // Only a positive language id is accepted; an empty text is refused before any statement runs.
    if (text.empty() || word.language <= 0)
        return DATABASE_INVALID_ARGUMENT;
    // Room for the key, kept for the thread's next word.
    thread_local std::wstring fold;
    // The folded text is both the lookup key and the stored fold column, so two texts that fold
    // alike within one language are the same word.
    FoldText(text, fold);
    {
        SqlStatement find(connection, "SELECT id FROM word WHERE language_id = ?1 AND fold = ?2");
        find.Bind(1, word.language).Bind(2, fold);
        // On a hit the existing row wins: word.id becomes its id, and the text passed in is not
        // stored, so the first spelling stays.
        if (find.Step()) {
            word.id = find.Int64(0);
            return DATABASE_OK;
        }
    }
    // A positive caller id is used only while no row holds it; otherwise a null id lets the table
    // assign one, read back by LastInsertId. For example, a word.id of 42 with row 42 already
    // taken inserts with a null id.
    bool idFree = word.id > 0 && !RowExists(connection, kWordExists, word.id);
    SqlStatement insert(connection, "INSERT INTO word(id, language_id, text, fold) VALUES (?1, ?2, ?3, ?4)");
    if (idFree)
        insert.Bind(1, word.id);
    else
        insert.BindNull(1);
    insert.Bind(2, word.language).Bind(3, text).Bind(4, fold);
    // A refused or failed insert throws SqlError out of the body; Write then tells a refused value
    // from a storage failure.
    insert.Run();
    word.id = connection.LastInsertId();
    if (added)
        *added = true;
    return DATABASE_OK;
}

// The stored word of word.id when there is one, else StoreWord.
static int ResolveWord(SqliteConnection& connection, WordKeyRecord& word, bool* added = nullptr)
{
    if (added)
        *added = false;
    // A positive id with a row is accepted without comparing text or language; only an unknown or
    // non-positive id goes on to the lookup by folded text.
    if (word.id > 0 && RowExists(connection, kWordExists, word.id))
        return DATABASE_OK;
    return StoreWord(connection, word, added);
}

// Finds the equal meaning of the word, or stores it (with meaning.id when
// that id is free); the ids come back.
int StoreMeaning(SqliteConnection& connection, int64_t wordId, MeaningRecord& meaning)
{
    std::wstring_view text = View(meaning.text);
    if (text.empty() || meaning.language <= 0)
        return DATABASE_INVALID_ARGUMENT;
    // Room for the key, kept for the thread's next meaning.
    thread_local std::wstring fold;
    FoldText(text, fold);
    // Set before the lookup so that the record names its word on both the found and the inserted
    // paths.
    meaning.wordId = wordId;
    {
        // Several meanings of one word and language may fold alike; ORDER BY id LIMIT 1 always
        // picks the oldest of them.
        SqlStatement find(connection,
                          "SELECT id FROM meaning WHERE word_id = ?1 AND language_id = ?2 AND fold = ?3 ORDER BY id LIMIT 1");
        find.Bind(1, wordId).Bind(2, meaning.language).Bind(3, fold);
        if (find.Step()) {
            meaning.id = find.Int64(0);
            // Only a positive type overwrites the stored one; the type_id <> ?2 test keeps an
            // equal type from being written again.
            if (meaning.type > 0) {
                SqlStatement update(connection, "UPDATE meaning SET type_id = ?2 WHERE id = ?1 AND type_id <> ?2");
                update.Bind(1, meaning.id).Bind(2, meaning.type);
                update.Run();
            }
            return DATABASE_OK;
        }
    }
    // Same rule as for words: a positive meaning.id is reused only while no meaning row has it.
    bool idFree = meaning.id > 0 && !RowExists(connection, kMeaningExists, meaning.id);
    SqlStatement insert(connection,
                        "INSERT INTO meaning(id, word_id, language_id, text, fold, type_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (idFree)
        insert.Bind(1, meaning.id);
    else
        insert.BindNull(1);
    // A negative type is stored as 0, the same value a meaning gets when no type is given.
    insert.Bind(2, wordId).Bind(3, meaning.language).Bind(4, text).Bind(5, fold).Bind(6, std::max(meaning.type, 0));
    insert.Run();
    meaning.id = connection.LastInsertId();
    return DATABASE_OK;
}

void CDictionaryWords::ForgetLanguages()
{
    std::lock_guard<std::mutex> lock(m_languageLock);
    // Only the flag is cleared; the next GetLanguages reads the table again, and the old list
    // stays until that read succeeds.
    m_languagesLoaded = false;
}

int CDictionaryWords::SetLanguagePair(LanguagePair pair)
{
    // Stored atomically; each search and QueryMeanings loads the pair once, so a change made
    // during a call does not mix two pairs in it.
    m_languagePair.store(pair);
    return DATABASE_OK;
}

std::vector<LanguageRecord> CDictionaryWords::GetLanguages(int reload)
{
    {
        std::lock_guard<std::mutex> lock(m_languageLock);
        // A nonzero reload forces a read even while the cache is valid.
        if (m_languagesLoaded && !reload)
            return m_languages;
    }
    // The file is read outside m_languageLock, so other callers are not held while the statement
    // runs; two threads may both read, and the later one's list is kept.
    std::vector<LanguageRecord> languages;
    int result = m_file.Read([&](SqliteConnection& connection) -> int {
        SqlStatement read(connection, "SELECT id, name, flag, rtl, code FROM language ORDER BY id");
        while (read.Step()) {
            LanguageRecord language;
            language.id = read.Int(0);
            language.name = Basic(read.Text(1));
            language.picture = read.Blob(2);
            language.rightToLeft = read.Int(3) ? 1 : 0;
            language.code = Basic(read.Text(4));
            languages.push_back(std::move(language));
        }
        return DATABASE_OK;
    });
    // A failed read gives an empty list and leaves the cache as it was, so an empty result does
    // not by itself tell a failure from a file with no languages.
    if (result != DATABASE_OK)
        return {};
    std::lock_guard<std::mutex> lock(m_languageLock);
    // The cache gets a copy and the caller gets the local list, so later changes to the cache
    // cannot reach the returned vector.
    m_languages = languages;
    m_languagesLoaded = true;
    return languages;
}

int CDictionaryWords::AddLanguage(const wchar_t* name, const wchar_t* code, int flags, const wchar_t* picturePath,
                                 int* newId, int)
{
    std::wstring text = Wide(name);
    if (text.empty())
        return DATABASE_INVALID_ARGUMENT;
    std::vector<BYTE> picture;
    // A non-empty path has to be read and pass IsPng; a null or empty path stores no picture (a
    // null flag).
    if (picturePath && *picturePath && (!ReadWholeFile(picturePath, picture) || !IsPng(picture)))
        return DATABASE_INVALID_ARGUMENT;
    int64_t id = 0;
    // One insert, so kOneStatement lets it run in the caller's transaction when there is one,
    // without a savepoint.
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement insert(connection, "INSERT INTO language(name, fold, code, rtl, flag) VALUES (?1, ?2, ?3, ?4, ?5)");
        // The right-to-left flag is taken from one bit of flags and stored as 0 or 1.
        insert.Bind(1, text).Bind(2, FoldText(text)).Bind(3, Wide(code)).Bind(4, (flags & kLanguageRightToLeft) ? 1 : 0);
        if (picture.empty())
            insert.BindNull(5);
        else
            insert.BindBlob(5, picture.data(), picture.size());
        insert.Run();
        id = connection.LastInsertId();
        return DATABASE_OK;
    }, CDataFileConnections::kOneStatement);
    // Dropped whatever the result, so the next read reflects the file as it is.
    ForgetLanguages();
    if (result == DATABASE_OK && newId)
        *newId = static_cast<int>(id);
    return result;
}

int CDictionaryWords::UpdateLanguage(const LanguageRecord& language, const wchar_t* picturePath)
{
    std::wstring text = Wide(language.name);
    if (text.empty() || language.id <= 0)
        return DATABASE_INVALID_ARGUMENT;
    std::vector<BYTE> picture;
    // Without a path the stored picture is left as it is; only a new path replaces it.
    bool newPicture = picturePath && *picturePath;
    if (newPicture && (!ReadWholeFile(picturePath, picture) || !IsPng(picture)))
        return DATABASE_INVALID_ARGUMENT;
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement update(connection, "UPDATE language SET name = ?2, fold = ?3, code = ?4, rtl = ?5 WHERE id = ?1");
        update.Bind(1, language.id).Bind(2, text).Bind(3, FoldText(text)).Bind(4, Wide(language.code));
        update.Bind(5, language.rightToLeft ? 1 : 0);
        update.Run();
        // SQLite counts a matched row as changed even when every value is equal, so zero changes
        // means no language has that id.
        if (connection.Changes() == 0)
            return DATABASE_NO_ROW;
        // The picture goes in a second statement, so this write runs as kSteps and a failure here
        // also undoes the name update.
        if (newPicture) {
            SqlStatement flag(connection, "UPDATE language SET flag = ?2 WHERE id = ?1");
            flag.Bind(1, language.id).BindBlob(2, picture.data(), picture.size());
            flag.Run();
        }
        return DATABASE_OK;
    });
    ForgetLanguages();
    return result;
}

int CDictionaryWords::DeleteLanguage(int languageId)
{
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        // One row with one value: 1 when any list, word or meaning still uses the language, so
        // such a language is never deleted.
        SqlStatement used(connection,
                          "SELECT EXISTS(SELECT 1 FROM vocab_list WHERE from_language = ?1 OR to_language = ?1)"
                          " OR EXISTS(SELECT 1 FROM word WHERE language_id = ?1)"
                          " OR EXISTS(SELECT 1 FROM meaning WHERE language_id = ?1)");
        used.Bind(1, languageId);
        if (used.Step() && used.Int(0))
            return DATABASE_IN_USE;
        SqlStatement remove(connection, "DELETE FROM language WHERE id = ?1");
        remove.Bind(1, languageId);
        remove.Run();
        // Zero changes here means there was no language of that id.
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    });
    ForgetLanguages();
    return result;
}

int CDictionaryWords::AddWord(WordKeyRecord& word)
{
    // StoreWord works on a copy, so word.id changes only after the write is kept; an equal word
    // already stored gives DATABASE_OK with that word's id.
    WordKeyRecord stored = word;
    int result = m_file.Write([&](SqliteConnection& connection) -> int { return StoreWord(connection, stored); });
    if (result == DATABASE_OK)
        word.id = stored.id;
    return result;
}

int CDictionaryWords::AddMeaning(WordKeyRecord& word, MeaningRecord& meaning, int wordStored)
{
    // The records get their ids only when the write is kept.
    const int64_t wordId = word.id, meaningId = meaning.id, meaningWordId = meaning.wordId;
    auto restore = [&] {
        word.id = wordId;
        meaning.id = meaningId;
        meaning.wordId = meaningWordId;
    };
    int result;
    try {
        // A word stored here goes again when its meaning is not stored, so
        // that the write leaves nothing behind without a savepoint.
        result = m_file.Write(
            [&](SqliteConnection& connection) -> int {
                bool added = false;
                // With wordStored equal to 1 an existing row of word.id is taken as the word; any
                // other value finds or stores the word by its text.
                int rc = wordStored == 1 ? ResolveWord(connection, word, &added) : StoreWord(connection, word, &added);
                if (rc != DATABASE_OK)
                    return rc;
                // Deletes only a word this call inserted, never one that was already in the file.
                auto forgetWord = [&] {
                    if (!added)
                        return;
                    SqlStatement remove(connection, "DELETE FROM word WHERE id = ?1");
                    remove.Bind(1, word.id);
                    remove.Run();
                };
                try {
                    // kStepsUndoneByBody runs in the caller's transaction without a savepoint, so
                    // this body has to undo its own word. For example, a new word gets id 7 and
                    // the meaning text is empty: StoreMeaning gives DATABASE_INVALID_ARGUMENT, row
                    // 7 is deleted, and Write's undo leaves the caller's transaction as it was.
                    rc = StoreMeaning(connection, word.id, meaning);
                } catch (const SqlError& error) {
                    // A storage failure is rethrown without the delete; Write then rolls back the
                    // whole transaction and marks it lost.
                    if (error.IsRefusedValue())
                        forgetWord();
                    throw;
                }
                if (rc != DATABASE_OK)
                    forgetWord();
                return rc;
            },
            CDataFileConnections::kStepsUndoneByBody);
    } catch (...) {
        // Write throws a result code on a storage failure, and the caller's ids are put back
        // before it goes on up.
        restore();
        throw;
    }
    if (result != DATABASE_OK)
        restore();
    return result;
}

int CDictionaryWords::UpdateWord(const WordKeyRecord& word)
{
    std::wstring text = Wide(word.text);
    if (text.empty() || word.id <= 0)
        return DATABASE_INVALID_ARGUMENT;
    return m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement update(connection,
                            "UPDATE word SET text = ?2, fold = ?3,"
                            " language_id = CASE WHEN ?4 > 0 THEN ?4 ELSE language_id END WHERE id = ?1");
        update.Bind(1, word.id).Bind(2, text).Bind(3, FoldText(text)).Bind(4, word.language);
        update.Run();
        // Zero changes means no word of that id.
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    }, CDataFileConnections::kOneStatement);
}

int CDictionaryWords::UpdateMeaning(const MeaningRecord& meaning)
{
    std::wstring text = Wide(meaning.text);
    if (text.empty() || meaning.id <= 0)
        return DATABASE_INVALID_ARGUMENT;
    return m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement update(connection,
                            "UPDATE meaning SET text = ?2, fold = ?3,"
                            " word_id = CASE WHEN ?4 > 0 THEN ?4 ELSE word_id END,"
                            " language_id = CASE WHEN ?5 > 0 THEN ?5 ELSE language_id END,"
                            " type_id = CASE WHEN ?6 > 0 THEN ?6 ELSE type_id END WHERE id = ?1");
        update.Bind(1, meaning.id).Bind(2, text).Bind(3, FoldText(text)).Bind(4, meaning.wordId);
        update.Bind(5, meaning.language).Bind(6, meaning.type);
        update.Run();
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    }, CDataFileConnections::kOneStatement);
}

int CDictionaryWords::DeleteMeaning(int64_t meaningId)
{
    if (meaningId <= 0)
        return DATABASE_INVALID_ARGUMENT;
    return m_file.Write([&](SqliteConnection& connection) -> int {
        // A list entry keeps its meaning: the user removes it from the list
        // first.
        SqlStatement used(connection, "SELECT EXISTS(SELECT 1 FROM list_entry WHERE meaning_id = ?1)");
        used.Bind(1, meaningId);
        // A meaning that any list entry uses is refused with DATABASE_IN_USE.
        if (used.Step() && used.Int(0))
            return DATABASE_IN_USE;
        SqlStatement remove(connection, "DELETE FROM meaning WHERE id = ?1");
        remove.Bind(1, meaningId);
        remove.Run();
        // The meaning is deleted first, so a missing meaning gives DATABASE_NO_ROW without
        // touching pronunciations.
        if (!connection.Changes())
            return DATABASE_NO_ROW;
        // Its pronunciations on the meaning side go in the same write; a failure here undoes the
        // meaning's delete as well.
        SqlStatement sounds(connection, "DELETE FROM pronunciation WHERE owner_id = ?1 AND side = ?2");
        sounds.Bind(1, meaningId).Bind(2, kPronunciationMeaning);
        sounds.Run();
        return DATABASE_OK;
    });
}

int CDictionaryWords::GetWordPicture(int64_t wordId, PictureRecord& picture)
{
    return m_file.Read([&](SqliteConnection& connection) -> int {
        SqlStatement read(connection, "SELECT bytes FROM picture WHERE word_id = ?1");
        read.Bind(1, wordId);
        // Without a picture row the record is left untouched.
        if (!read.Step())
            return DATABASE_NO_ROW;
        picture.wordId = wordId;
        picture.bytes = read.Blob(0);
        return DATABASE_OK;
    });
}

int CDictionaryWords::SavePronunciation(PronunciationRecord& sound, const wchar_t* soundPath)
{
    if (sound.ownerId <= 0)
        return DATABASE_INVALID_ARGUMENT;
    // Starts from the bytes in the record; a given path replaces them with the whole file.
    std::vector<BYTE> bytes = sound.sound;
    if (soundPath && *soundPath && !ReadWholeFile(soundPath, bytes))
        return DATABASE_INVALID_ARGUMENT;
    // Also refuses an empty file and a record with neither bytes nor path.
    if (bytes.empty())
        return DATABASE_INVALID_ARGUMENT;
    int64_t id = 0;
    int number = 0;
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        // An update by a positive id changes only the sound and keeps owner, side and number; when
        // no row has that id, the code falls through and inserts a new pronunciation with a new
        // id.
        if (sound.id > 0) {
            SqlStatement update(connection, "UPDATE pronunciation SET sound = ?2 WHERE id = ?1 RETURNING number");
            update.Bind(1, sound.id).BindBlob(2, bytes.data(), bytes.size());
            if (update.Step()) {
                id = sound.id;
                number = update.Int(0);
                return DATABASE_OK;
            }
        }
        // The number is one above the highest of that owner and side, computed inside the insert.
        // For example, numbers 1 and 2 give 3, and the first sound gets 1.
        SqlStatement insert(connection,
                            "INSERT INTO pronunciation(owner_id, side, number, sound) VALUES (?1, ?2,"
                            " (SELECT coalesce(max(number), 0) + 1 FROM pronunciation WHERE owner_id = ?1 AND side = ?2), ?3)"
                            " RETURNING id, number");
        insert.Bind(1, sound.ownerId).Bind(2, sound.side).BindBlob(3, bytes.data(), bytes.size());
        // RETURNING gives the inserted row; no row is told as a failure and the write is undone.
        if (!insert.Step())
            return DATABASE_FAILED;
        id = insert.Int64(0);
        number = insert.Int(1);
        return DATABASE_OK;
    });
    // The record is updated only after the write is kept; isNew is cleared and the bytes now in
    // the file are moved into it.
    if (result == DATABASE_OK) {
        sound.id = id;
        sound.number = number;
        sound.sound = std::move(bytes);
        sound.isNew = 0;
    }
    return result;
}

int CDictionaryWords::DeletePronunciation(int64_t soundId)
{
    // DeleteRow runs one statement and gives DATABASE_NO_ROW when no pronunciation had the id.
    return m_file.DeleteRow("DELETE FROM pronunciation WHERE id = ?1", soundId);
}

CAbstractRecordSet* CDictionaryWords::QueryPronunciations(int64_t ownerId, int side)
{
    return m_file.Query([&](SqliteConnection& connection) {
        // Ties in number are ordered by id.
        SqlStatement read(connection,
                          "SELECT id, owner_id, sound, number, side FROM pronunciation WHERE owner_id = ?1 AND side = ?2"
                          " ORDER BY number, id");
        read.Bind(1, ownerId).Bind(2, side);
        auto set = std::make_unique<CRecordSet>();
        set->AppendRows(read);
        return set.release();
    });
}

int CDictionaryWords::AddAcronym(AcronymRecord& acronym, int)
{
    std::wstring text = Wide(acronym.text);
    std::wstring key = Wide(acronym.secondText);
    // The second text is the key and falls back to the text; both empty is refused. For example,
    // text "NATO" with an empty second text stores "NATO" in both columns.
    if (key.empty())
        key = text;
    if (key.empty())
        return DATABASE_INVALID_ARGUMENT;
    if (text.empty())
        text = key;
    AcronymRecord stored = acronym;
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        // The word is taken by its id when that row exists, else found or stored by its text.
        int rc = ResolveWord(connection, stored.word);
        if (rc != DATABASE_OK)
            return rc;
        std::wstring fold = FoldText(key);
        SqlStatement find(connection, "SELECT id FROM acronym WHERE word_id = ?1 AND fold = ?2");
        find.Bind(1, stored.word.id).Bind(2, fold);
        // An acronym of the same word and folded key is kept as it is; its text is not updated.
        if (find.Step()) {
            stored.id = find.Int64(0);
            return DATABASE_OK;
        }
        SqlStatement insert(connection, "INSERT INTO acronym(word_id, text, second_text, fold) VALUES (?1, ?2, ?3, ?4)");
        insert.Bind(1, stored.word.id).Bind(2, text).Bind(3, key).Bind(4, fold);
        insert.Run();
        stored.id = connection.LastInsertId();
        return DATABASE_OK;
    });
    if (result == DATABASE_OK) {
        // Only the two ids go back to the caller; the texts in the record are not changed.
        acronym.id = stored.id;
        acronym.word.id = stored.word.id;
    }
    return result;
}

int CDictionaryWords::UpdateAcronym(AcronymRecord& acronym)
{
    std::wstring text = Wide(acronym.text);
    std::wstring key = Wide(acronym.secondText);
    // Unlike AddAcronym, the second text is required here; the acronym's word is never changed.
    if (key.empty() || acronym.id <= 0)
        return DATABASE_INVALID_ARGUMENT;
    if (text.empty())
        text = key;
    return m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement update(connection, "UPDATE acronym SET text = ?2, second_text = ?3, fold = ?4 WHERE id = ?1");
        update.Bind(1, acronym.id).Bind(2, text).Bind(3, key).Bind(4, FoldText(key));
        update.Run();
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    }, CDataFileConnections::kOneStatement);
}

int CDictionaryWords::DeleteAcronym(int64_t acronymId)
{
    return m_file.DeleteRow("DELETE FROM acronym WHERE id = ?1", acronymId);
}

int CDictionaryWords::AddRelation(int kind, RelationRecord& relation)
{
    RelationRecord stored = relation;
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        int rc = ResolveWord(connection, stored.word);
        if (rc == DATABASE_OK)
            rc = relation.related.id > 0 ? ResolveWord(connection, stored.related) : StoreWord(connection, stored.related);
        if (rc != DATABASE_OK)
            return rc;
        // A word cannot relate to itself, for example when both texts fold alike in one language;
        // the write is undone, including any word stored above.
        if (stored.word.id == stored.related.id)
            return DATABASE_INVALID_ARGUMENT;
        // Either direction counts, so A to B and B to A are one relation and the existing row's id
        // comes back.
        SqlStatement find(connection,
                          "SELECT id FROM relation WHERE kind = ?1 AND ((word_id = ?2 AND related_id = ?3)"
                          " OR (word_id = ?3 AND related_id = ?2))");
        find.Bind(1, kind).Bind(2, stored.word.id).Bind(3, stored.related.id);
        if (find.Step()) {
            stored.id = find.Int64(0);
            return DATABASE_OK;
        }
        SqlStatement insert(connection, "INSERT INTO relation(kind, word_id, related_id) VALUES (?1, ?2, ?3)");
        insert.Bind(1, kind).Bind(2, stored.word.id).Bind(3, stored.related.id);
        insert.Run();
        stored.id = connection.LastInsertId();
        return DATABASE_OK;
    });
    if (result == DATABASE_OK)
        relation = stored;
    return result;
}

int CDictionaryWords::UpdateRelation(int kind, RelationRecord& relation)
{
    if (relation.id <= 0)
        return DATABASE_INVALID_ARGUMENT;
    RelationRecord stored = relation;
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        int64_t wordId = 0, relatedId = 0;
        {
            // The relation must exist with this kind; a synonym's id passed as an antonym gives
            // DATABASE_NO_ROW.
            SqlStatement read(connection, "SELECT word_id, related_id FROM relation WHERE id = ?1 AND kind = ?2");
            read.Bind(1, relation.id).Bind(2, kind);
            if (!read.Step())
                return DATABASE_NO_ROW;
            wordId = read.Int64(0);
            relatedId = read.Int64(1);
        }
        // The word keeps its end of the relation; the other end becomes the
        // word of the related text (found or stored).
        if (stored.word.id != wordId && stored.word.id != relatedId)
            stored.word.id = wordId;
        // For example, a stored row (5, 9) with stored.word.id 9 keeps 9 and takes 5 as the other
        // end; a word.id of 3 becomes 5 and the other end is 9.
        int64_t otherId = stored.word.id == wordId ? relatedId : wordId;
        stored.related.id = otherId;
        {
            SqlStatement read(connection, "SELECT fold, language_id FROM word WHERE id = ?1");
            read.Bind(1, otherId);
            // The other end is kept when its fold equals the related text's fold and the language
            // is equal or not given; otherwise the related text is found or stored, which needs a
            // positive language.
            bool same = read.Step() && read.Text(0) == FoldText(Wide(stored.related.text)) &&
                        (stored.related.language <= 0 || stored.related.language == read.Int(1));
            if (!same) {
                stored.related.id = 0;
                int rc = StoreWord(connection, stored.related);
                if (rc != DATABASE_OK)
                    return rc;
            }
        }
        // Replacing the other end must not point the relation at its own word.
        if (stored.related.id == stored.word.id)
            return DATABASE_INVALID_ARGUMENT;
        // The row is written with the kept word first, so the stored direction may turn round.
        SqlStatement update(connection, "UPDATE relation SET word_id = ?2, related_id = ?3 WHERE id = ?1");
        update.Bind(1, relation.id).Bind(2, stored.word.id).Bind(3, stored.related.id);
        update.Run();
        return DATABASE_OK;
    });
    if (result == DATABASE_OK)
        relation = stored;
    return result;
}

int CDictionaryWords::AddAntonym(RelationRecord& relation, int)
{
    return AddRelation(kRelationAntonym, relation);
}

int CDictionaryWords::UpdateAntonym(RelationRecord& relation)
{
    return UpdateRelation(kRelationAntonym, relation);
}

int CDictionaryWords::DeleteAntonym(int64_t relationId)
{
    // The literal 2 matches kRelationAntonym, so an id of a synonym is not deleted and gives
    // DATABASE_NO_ROW.
    return m_file.DeleteRow("DELETE FROM relation WHERE id = ?1 AND kind = 2", relationId);
}

int CDictionaryWords::AddSynonym(RelationRecord& relation, int)
{
    return AddRelation(kRelationSynonym, relation);
}

int CDictionaryWords::UpdateSynonym(RelationRecord& relation)
{
    return UpdateRelation(kRelationSynonym, relation);
}

int CDictionaryWords::DeleteSynonym(int64_t relationId)
{
    // The literal 1 matches kRelationSynonym.
    return m_file.DeleteRow("DELETE FROM relation WHERE id = ?1 AND kind = 1", relationId);
}

int CDictionaryWords::AddHistoryEntry(const HistoryRecord& entry)
{
    std::wstring text = Wide(entry.text);
    if (text.empty())
        return DATABASE_INVALID_ARGUMENT;
    return m_file.Write([&](SqliteConnection& connection) -> int {
        std::wstring fold = FoldText(text);
        // Any earlier entry with the same folded text is removed, so repeating a text moves it to
        // the newest place instead of adding a copy.
        SqlStatement remove(connection, "DELETE FROM history WHERE fold = ?1");
        remove.Bind(1, fold);
        remove.Run();
        SqlStatement insert(connection,
                            "INSERT INTO history(id, key, text, fold) VALUES"
                            " ((SELECT coalesce(max(id), 0) + 1 FROM history), ?1, ?2, ?3)");
        insert.Bind(1, Wide(entry.key)).Bind(2, text).Bind(3, fold);
        insert.Run();
        return DATABASE_OK;
    });
}

CAbstractRecordSet* CDictionaryWords::QueryHistory(int64_t position, int count)
{
    // A non-positive count or negative position gives null without reading the file.
    if (count <= 0 || position < 0)
        return nullptr;
    return m_file.Query([&](SqliteConnection& connection) {
        // position counts entries from the oldest; the call returns up to count entries just
        // before it, newest first. For example, position 10 and count 3 give first 7, LIMIT 3
        // OFFSET 7, the eighth to tenth entries, reversed; position 2 and count 5 give first 0 and
        // two rows; position 0 gives an empty set.
        int64_t first = std::max<int64_t>(0, position - count);
        SqlStatement read(connection, "SELECT key, text FROM history ORDER BY id LIMIT ?1 OFFSET ?2");
        read.Bind(1, position - first).Bind(2, first);
        auto set = std::make_unique<CRecordSet>();
        set->AppendRows(read);
        set->Reverse();
        return set.release();
    });
}

CAbstractRecordSet* CDictionaryWords::Search(const wchar_t* text, int kind, int reserved1, int reserved2)
{
    // Uses the pair stored by SetLanguagePair; SearchInPair takes one passed in.
    return SearchInPair(m_languagePair.load(), text, kind, reserved1, reserved2);
}

CAbstractRecordSet* CDictionaryWords::SearchInPair(LanguagePair pair, const wchar_t* text, int kind, int, int)
{
    std::wstring typed = Wide(text);
    std::wstring fold = FoldText(typed);
    // The prefix kinds select folds from fold up to, but not including, bound.
    std::wstring bound = PrefixUpperBound(fold);
    const int first = pair.first, second = pair.second;
    // An empty bound leaves the range open: every text sorts below a blob.
    auto bindBound = [&](SqlStatement& statement, int index) {
        if (bound.empty())
            statement.BindBlob(index, "", 0);
        else
            statement.Bind(index, bound);
    };
    switch (kind) {
    case SEARCH_FIRST_LANGUAGE_PREFIX:
        return m_file.Query([&](SqliteConnection& connection) {
            auto set = std::make_unique<CRecordSet>();
            // A non-positive first language searches every language, and id then orders words that
            // fold alike.
            if (first > 0) {
                SqlStatement read(connection,
                                  "SELECT id, text FROM word WHERE language_id = ?1 AND fold >= ?2 AND fold < ?3"
                                  " ORDER BY fold LIMIT ?4");
                read.Bind(1, first).Bind(2, fold);
                bindBound(read, 3);
                read.Bind(4, kSuggestionRows);
                set->AppendRows(read);
            } else {
                SqlStatement read(connection,
                                  "SELECT id, text FROM word WHERE fold >= ?1 AND fold < ?2 ORDER BY fold, id LIMIT ?3");
                read.Bind(1, fold);
                bindBound(read, 2);
                read.Bind(3, kSuggestionRows);
                set->AppendRows(read);
            }
            return set.release();
        });
    case SEARCH_SECOND_LANGUAGE_PREFIX:
        return m_file.Query([&](SqliteConnection& connection) {
            // Words and meanings of the second language are merged, and GROUP BY gives one row per
            // folded text; in SQLite a bare column beside min() comes from the row holding that
            // minimum, so text belongs to the smallest id, which may be a word's or a meaning's.
            SqlStatement read(connection,
                              "SELECT min(id), text FROM ("
                              " SELECT id, text, fold FROM word WHERE language_id = ?1 AND fold >= ?2 AND fold < ?3"
                              " UNION ALL"
                              " SELECT id, text, fold FROM meaning WHERE language_id = ?1 AND fold >= ?2 AND fold < ?3)"
                              " GROUP BY fold ORDER BY fold LIMIT ?4");
            read.Bind(1, second).Bind(2, fold);
            bindBound(read, 3);
            read.Bind(4, kSuggestionRows);
            auto set = std::make_unique<CRecordSet>();
            set->AppendRows(read);
            return set.release();
        });
    case SEARCH_WORD:
        return m_file.Query([&](SqliteConnection& connection) {
            // One row per pair of word and meaning; a language of 0 turns that filter off, and the
            // inner join leaves out words with no matching meaning.
            SqlStatement read(connection,
                              "SELECT w.id, w.text, m.id, m.text FROM word w JOIN meaning m ON m.word_id = w.id"
                              " AND (?2 = 0 OR m.language_id = ?2)"
                              " WHERE (?1 = 0 OR w.language_id = ?1) AND w.fold >= ?3 AND w.fold < ?4"
                              " ORDER BY w.fold, w.id, m.id LIMIT ?5");
            read.Bind(1, first).Bind(2, second).Bind(3, fold);
            bindBound(read, 4);
            read.Bind(5, kWordRows);
            auto set = std::make_unique<CRecordSet>();
            set->AppendRows(read);
            return set.release();
        });
    case SEARCH_NEXT_WORDS:
    case SEARCH_PREVIOUS_WORDS:
        return m_file.Query([&](SqliteConnection& connection) {
            // One row per word: its first meaning of the second language.
            auto set = std::make_unique<CRecordSet>();
            // Folds strictly after the typed text; an equal fold is not included.
            if (kind == SEARCH_NEXT_WORDS) {
                SqlStatement read(connection,
                                  "SELECT w.id, w.text, m.id, m.text FROM word w JOIN meaning m ON m.id ="
                                  " (SELECT m2.id FROM meaning m2 WHERE m2.word_id = w.id AND (?2 = 0 OR m2.language_id = ?2)"
                                  " ORDER BY m2.id LIMIT 1)"
                                  " WHERE (?1 = 0 OR w.language_id = ?1) AND w.fold > ?3 ORDER BY w.fold, w.id LIMIT ?4");
                read.Bind(1, first).Bind(2, second).Bind(3, fold).Bind(4, kSuggestionRows);
                set->AppendRows(read);
            } else {
                // Folds strictly before the typed text, nearest first.
                SqlStatement read(connection,
                                  "SELECT w.id, w.text, m.id, m.text FROM word w JOIN meaning m ON m.id ="
                                  " (SELECT m2.id FROM meaning m2 WHERE m2.word_id = w.id AND (?2 = 0 OR m2.language_id = ?2)"
                                  " ORDER BY m2.id LIMIT 1)"
                                  " WHERE (?1 = 0 OR w.language_id = ?1) AND w.fold < ?3"
                                  " ORDER BY w.fold DESC, w.id DESC LIMIT ?4");
                read.Bind(1, first).Bind(2, second);
                // With an empty fold a zero-length blob is bound, which every text sorts below, so
                // the list starts from the last word.
                if (fold.empty())
                    read.BindBlob(3, "", 0);
                else
                    read.Bind(3, fold);
                read.Bind(4, kSuggestionRows);
                set->AppendRows(read);
            }
            return set.release();
        });
    case SEARCH_WORD_USES: {
        wchar_t* end = nullptr;
        // The typed text must be one whole positive decimal number: "12" is read, while "", "12a"
        // (end stops at 'a') and "0" give null.
        long long wordId = std::wcstoll(typed.c_str(), &end, 10);
        if (typed.empty() || !end || *end || wordId <= 0)
            return nullptr;
        return m_file.Query([&](SqliteConnection& connection) {
            // One row with one value: list entries of the word, its meanings no list entry uses,
            // relations at either end and acronyms, added up.
            SqlStatement read(connection,
                              "SELECT (SELECT count(*) FROM list_entry WHERE word_id = ?1)"
                              " + (SELECT count(*) FROM meaning m WHERE m.word_id = ?1"
                              "    AND NOT EXISTS (SELECT 1 FROM list_entry e WHERE e.meaning_id = m.id))"
                              " + (SELECT count(*) FROM relation WHERE word_id = ?1)"
                              " + (SELECT count(*) FROM relation WHERE related_id = ?1)"
                              " + (SELECT count(*) FROM acronym WHERE word_id = ?1)");
            read.Bind(1, static_cast<int64_t>(wordId));
            auto set = std::make_unique<CRecordSet>();
            set->AppendRows(read);
            return set.release();
        });
    }
    case SEARCH_TEXT_EXISTS:
        // An empty text gives null; otherwise one row with the count of words of that fold in any
        // language.
        if (fold.empty())
            return nullptr;
        return m_file.Query([&](SqliteConnection& connection) {
            SqlStatement read(connection, "SELECT count(*) FROM word WHERE fold = ?1");
            read.Bind(1, fold);
            auto set = std::make_unique<CRecordSet>();
            set->AppendRows(read);
            return set.release();
        });
    default:
        return nullptr;
    }
}

int CDictionaryWords::GetNextId(int kind, int64_t& id)
{
    // Only word and meaning ids are offered; any other kind is refused.
    if (kind != NEXT_ID_WORD && kind != NEXT_ID_MEANING)
        return DATABASE_INVALID_ARGUMENT;
    return m_file.Read([&](SqliteConnection& connection) -> int {
        // The next id is one above the highest and is not reserved; StoreWord and StoreMeaning
        // reuse it only while it is still free, so a taken id falls back to an assigned one.
        SqlStatement read(connection, kind == NEXT_ID_WORD ? "SELECT coalesce(max(id), 0) + 1 FROM word"
                                                           : "SELECT coalesce(max(id), 0) + 1 FROM meaning");
        // An aggregate always gives one row, so Step's result is not checked.
        read.Step();
        id = read.Int64(0);
        return DATABASE_OK;
    });
}

int CDictionaryWords::GetHistoryCount(int kind, int64_t& count, int, int)
{
    // Only kind 1 is served; the two trailing ints are not used.
    if (kind != 1)
        return DATABASE_INVALID_ARGUMENT;
    return m_file.Read([&](SqliteConnection& connection) -> int {
        SqlStatement read(connection, "SELECT count(*) FROM history");
        read.Step();
        count = read.Int64(0);
        return DATABASE_OK;
    });
}

int CDictionaryWords::AddMeanType(MeanTypeRecord& type)
{
    std::wstring name = Wide(type.name);
    if (name.empty())
        return DATABASE_INVALID_ARGUMENT;
    int64_t id = 0;
    int result = m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement insert(connection, "INSERT INTO mean_type(name, value) VALUES (?1, ?2)");
        insert.Bind(1, name).Bind(2, Wide(type.value));
        insert.Run();
        id = connection.LastInsertId();
        return DATABASE_OK;
    }, CDataFileConnections::kOneStatement);
    if (result == DATABASE_OK)
        type.id = static_cast<int>(id);
    return result;
}

int CDictionaryWords::UpdateMeanType(const MeanTypeRecord& type)
{
    std::wstring name = Wide(type.name);
    if (name.empty() || type.id <= 0)
        return DATABASE_INVALID_ARGUMENT;
    return m_file.Write([&](SqliteConnection& connection) -> int {
        SqlStatement update(connection, "UPDATE mean_type SET name = ?2, value = ?3 WHERE id = ?1");
        update.Bind(1, type.id).Bind(2, name).Bind(3, Wide(type.value));
        update.Run();
        // Zero changes means no meaning type of that id.
        return connection.Changes() ? DATABASE_OK : DATABASE_NO_ROW;
    }, CDataFileConnections::kOneStatement);
}

CAbstractRecordSet* CDictionaryWords::QueryMeanTypes()
{
    return m_file.Query([&](SqliteConnection& connection) {
        SqlStatement read(connection, "SELECT id, name, value FROM mean_type ORDER BY id");
        auto set = std::make_unique<CRecordSet>();
        set->AppendRows(read);
        return set.release();
    });
}

CAbstractRecordSet* CDictionaryWords::QueryMeanings(const WordKeyRecord& word, int)
{
    // The second language of the current pair filters the meanings; 0 gives every language.
    const int second = m_languagePair.load().second;
    return m_file.Query([&](SqliteConnection& connection) {
        SqlStatement read(connection,
                          "SELECT id, text, word_id, language_id, type_id FROM meaning"
                          " WHERE word_id = ?1 AND (?2 = 0 OR language_id = ?2) ORDER BY id");
        read.Bind(1, word.id).Bind(2, second);
        auto set = std::make_unique<CRecordSet>();
        set->AppendRows(read);
        return set.release();
    });
}

CAbstractRecordSet* CDictionaryWords::QueryRelations(int kind, const WordKeyRecord& word)
{
    return m_file.Query([&](SqliteConnection& connection) {
        // The asked word's id is repeated as the second column, and the CASE picks the other end,
        // so relations stored in either direction come back the same way.
        SqlStatement read(connection,
                          "SELECT r.id, ?1, o.id, o.text, o.language_id FROM relation r"
                          " JOIN word o ON o.id = CASE WHEN r.word_id = ?1 THEN r.related_id ELSE r.word_id END"
                          " WHERE r.kind = ?2 AND (r.word_id = ?1 OR r.related_id = ?1) ORDER BY r.id");
        read.Bind(1, word.id).Bind(2, kind);
        auto set = std::make_unique<CRecordSet>();
        set->AppendRows(read);
        return set.release();
    });
}

CAbstractRecordSet* CDictionaryWords::QuerySynonyms(const WordKeyRecord& word, int)
{
    // Synonyms and antonyms share QueryRelations and differ only in kind.
    return QueryRelations(kRelationSynonym, word);
}

CAbstractRecordSet* CDictionaryWords::QueryAntonyms(const WordKeyRecord& word, int)
{
    return QueryRelations(kRelationAntonym, word);
}

CAbstractRecordSet* CDictionaryWords::QueryAcronyms(const WordKeyRecord& word, int)
{
    return m_file.Query([&](SqliteConnection& connection) {
        // Only acronyms stored on this word id, oldest first.
        SqlStatement read(connection, "SELECT id, text, second_text FROM acronym WHERE word_id = ?1 ORDER BY id");
        read.Bind(1, word.id);
        auto set = std::make_unique<CRecordSet>();
        set->AppendRows(read);
        return set.release();
    });
}

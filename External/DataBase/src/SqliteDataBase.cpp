/*
 * CSqliteDataBase answers each call of the database interface by handing it, with the same
 * arguments and result, to one of four members: m_file for opening, transactions, the file's path
 * and its stray log; m_words for languages, words, meanings, relations, history and
 * pronunciations; m_lists for vocabulary lists, their entries, word queries and statistics; and
 * m_sync for synchronisation. The three stores are built over m_file, so every call reaches the
 * data file through it. The plugin list is the only state this class keeps itself, guarded by
 * m_pluginLock.
 */
#include "SqliteDataBase.h"

// m_file is not in the list: it is default-constructed first because the header declares it first,
// and only then do m_words, m_lists and m_sync take their references to it. m_sync also gets
// m_words and the progress and link objects given here.
CSqliteDataBase::CSqliteDataBase(CAbstractProgressStatus* progress, CAbstractLinkTable* links)
    : m_words(m_file), m_lists(m_file), m_sync(m_file, m_words, progress, links)
{
}

// Members end in reverse order of declaration, so m_sync, m_lists and m_words are gone before
// m_file, the object they refer to.
CSqliteDataBase::~CSqliteDataBase() = default;

// The three test setters are static and go to static settings of CDataFileConnections. They act on
// every instance, and only on connections or files opened after the call.
void CSqliteDataBase::SetBusyTimeoutForTests(int milliseconds)
{
    CDataFileConnections::SetBusyTimeoutForTests(milliseconds);
}

void CSqliteDataBase::SetFileLayerForTests(const char* vfsName)
{
    CDataFileConnections::SetFileLayerForTests(vfsName);
}

void CSqliteDataBase::SetPageCacheForTests(long long kib)
{
    CDataFileConnections::SetPageCacheForTests(kib);
}

// Only the transaction that thread left open is rolled back and dropped; other threads'
// transactions are not touched.
void CSqliteDataBase::AbandonThreadTransaction(std::thread::id thread)
{
    m_file.AbandonThreadTransaction(thread);
}

// m_words forgets its languages before m_file opens path, and it does so even when the open then
// fails. The returned code is m_file.Open's own.
int CSqliteDataBase::Open(const DATABASE_OPEN_OPTIONS& options, const wchar_t* path)
{
    m_words.ForgetLanguages();
    return m_file.Open(options, path);
}

// The list is copied while the lock is held, so a SetPlugins on another thread can neither tear
// the copy nor change it after it is returned.
std::vector<PluginEntry> CSqliteDataBase::GetPlugins()
{
    std::lock_guard<std::mutex> lock(m_pluginLock);
    return m_plugins;
}

// The whole list is replaced under the same lock; nothing is checked, so the result is always
// DATABASE_OK.
int CSqliteDataBase::SetPlugins(const std::vector<PluginEntry>& plugins)
{
    std::lock_guard<std::mutex> lock(m_pluginLock);
    m_plugins = plugins;
    return DATABASE_OK;
}

int CSqliteDataBase::Transaction(int action)
{
    return m_file.Transaction(action);
}

// Every record set the Query and Search calls return is freed here with delete. The caller must
// not use the set afterwards. Null is allowed, since delete does nothing on null.
void CSqliteDataBase::ReleaseRecordSet(CAbstractRecordSet* set)
{
    delete set;
}

CBasicString CSqliteDataBase::GetDictionaryPath()
{
    return m_file.GetPath();
}

// The interface takes an int, so m_file's bool becomes 1 when a file is open and 0 when none is.
int CSqliteDataBase::IsDictionaryOpen()
{
    return m_file.IsOpen() ? 1 : 0;
}

CBasicString CSqliteDataBase::GetStrayLogPath()
{
    return m_file.GetStrayLogPath();
}

// Converted to 1 or 0 the same way, from m_file's judgement of the log it set aside.
int CSqliteDataBase::IsStrayLogForeign()
{
    return m_file.IsStrayLogForeign() ? 1 : 0;
}

// The whole exchange runs in m_sync, which was built over m_file and m_words. http, email,
// password and direction pass through unchanged.
int CSqliteDataBase::Synchronize(CAbstractFile* http, const wchar_t* email, const wchar_t* password, int direction)
{
    return m_sync.Synchronize(http, email, password, direction);
}

int CSqliteDataBase::SetLanguagePair(LanguagePair pair)
{
    return m_words.SetLanguagePair(pair);
}

std::vector<LanguageRecord> CSqliteDataBase::GetLanguages(int reload)
{
    return m_words.GetLanguages(reload);
}

int CSqliteDataBase::AddLanguage(const wchar_t* name, const wchar_t* code, int flags, const wchar_t* picturePath, int* newId, int reserved)
{
    return m_words.AddLanguage(name, code, flags, picturePath, newId, reserved);
}

int CSqliteDataBase::UpdateLanguage(const LanguageRecord& language, const wchar_t* picturePath)
{
    return m_words.UpdateLanguage(language, picturePath);
}

int CSqliteDataBase::DeleteLanguage(int languageId)
{
    return m_words.DeleteLanguage(languageId);
}

int CSqliteDataBase::AddWord(WordKeyRecord& word)
{
    return m_words.AddWord(word);
}

int CSqliteDataBase::AddMeaning(WordKeyRecord& word, MeaningRecord& meaning, int wordStored)
{
    return m_words.AddMeaning(word, meaning, wordStored);
}

int CSqliteDataBase::UpdateWord(const WordKeyRecord& word)
{
    return m_words.UpdateWord(word);
}

int CSqliteDataBase::UpdateMeaning(const MeaningRecord& meaning)
{
    return m_words.UpdateMeaning(meaning);
}

int CSqliteDataBase::DeleteMeaning(int64_t meaningId)
{
    return m_words.DeleteMeaning(meaningId);
}

int CSqliteDataBase::GetWordPicture(int64_t wordId, PictureRecord& picture)
{
    return m_words.GetWordPicture(wordId, picture);
}

int CSqliteDataBase::SavePronunciation(PronunciationRecord& sound, const wchar_t* soundPath)
{
    return m_words.SavePronunciation(sound, soundPath);
}

int CSqliteDataBase::DeletePronunciation(int64_t soundId)
{
    return m_words.DeletePronunciation(soundId);
}

// The new list's id is m_lists' own 64-bit result, not a status code like the other calls return.
int64_t CSqliteDataBase::CreateVocabularyList(VocabularyListRecord& list)
{
    return m_lists.CreateVocabularyList(list);
}

int CSqliteDataBase::UpdateVocabularyList(const VocabularyListRecord& list)
{
    return m_lists.UpdateVocabularyList(list);
}

int CSqliteDataBase::DeleteVocabularyList(int64_t listId, int all)
{
    return m_lists.DeleteVocabularyList(listId, all);
}

CAbstractRecordSet* CSqliteDataBase::QueryVocabularyLists(int kind, const wchar_t* name)
{
    return m_lists.QueryVocabularyLists(kind, name);
}

int CSqliteDataBase::AddListEntry(WordLinkRecord& link, int flags)
{
    return m_lists.AddListEntry(link, flags);
}

int CSqliteDataBase::SaveWordLink(const WordLinkRecord& link, int flags)
{
    return m_lists.SaveWordLink(link, flags);
}

int CSqliteDataBase::SetWordStatus(int status, int64_t linkId, int action)
{
    return m_lists.SetWordStatus(status, linkId, action);
}

int CSqliteDataBase::UpdateListEntry(WordLinkRecord& link, int flags)
{
    return m_lists.UpdateListEntry(link, flags);
}

int CSqliteDataBase::AddAcronym(AcronymRecord& acronym, int flags)
{
    return m_words.AddAcronym(acronym, flags);
}

int CSqliteDataBase::UpdateAcronym(AcronymRecord& acronym)
{
    return m_words.UpdateAcronym(acronym);
}

int CSqliteDataBase::DeleteAcronym(int64_t acronymId)
{
    return m_words.DeleteAcronym(acronymId);
}

int CSqliteDataBase::AddAntonym(RelationRecord& relation, int flags)
{
    return m_words.AddAntonym(relation, flags);
}

int CSqliteDataBase::UpdateAntonym(RelationRecord& relation)
{
    return m_words.UpdateAntonym(relation);
}

int CSqliteDataBase::DeleteAntonym(int64_t relationId)
{
    return m_words.DeleteAntonym(relationId);
}

int CSqliteDataBase::AddSynonym(RelationRecord& relation, int flags)
{
    return m_words.AddSynonym(relation, flags);
}

int CSqliteDataBase::UpdateSynonym(RelationRecord& relation)
{
    return m_words.UpdateSynonym(relation);
}

int CSqliteDataBase::DeleteSynonym(int64_t relationId)
{
    return m_words.DeleteSynonym(relationId);
}

int CSqliteDataBase::AddHistoryEntry(const HistoryRecord& entry)
{
    return m_words.AddHistoryEntry(entry);
}

CAbstractRecordSet* CSqliteDataBase::QueryHistory(int64_t position, int count)
{
    return m_words.QueryHistory(position, count);
}

// Word queries and ReadWord go to m_lists, while Search and SearchInPair go to m_words. A set's
// reader is therefore not the store that made it in every case.
CAbstractRecordSet* CSqliteDataBase::QueryWords(const CQueryOptions& options)
{
    return m_lists.QueryWords(options);
}

CAbstractRecordSet* CSqliteDataBase::SearchInPair(LanguagePair pair, const wchar_t* text, int kind, int reserved1,
                                                  int reserved2)
{
    return m_words.SearchInPair(pair, text, kind, reserved1, reserved2);
}

CAbstractRecordSet* CSqliteDataBase::Search(const wchar_t* text, int kind, int reserved1, int reserved2)
{
    return m_words.Search(text, kind, reserved1, reserved2);
}

int CSqliteDataBase::ReadWord(CAbstractRecordSet* set, WordRecord& word)
{
    return m_lists.ReadWord(set, word);
}

// m_words chooses the id from kind; the result is its status code, and id is written by reference.
int CSqliteDataBase::GetNextId(int kind, int64_t& id)
{
    return m_words.GetNextId(kind, id);
}

int CSqliteDataBase::GetHistoryCount(int kind, int64_t& count, int reserved1, int reserved2)
{
    return m_words.GetHistoryCount(kind, count, reserved1, reserved2);
}

int CSqliteDataBase::GetStatistics(StatisticsRecord& statistics)
{
    return m_lists.GetStatistics(statistics);
}

CAbstractRecordSet* CSqliteDataBase::QueryListPairs(int64_t listId)
{
    return m_lists.QueryListPairs(listId);
}

CAbstractRecordSet* CSqliteDataBase::QueryPronunciations(int64_t ownerId, int side)
{
    return m_words.QueryPronunciations(ownerId, side);
}

int CSqliteDataBase::FindLanguage(const VocabularyListRecord& list, int kind)
{
    return m_lists.FindLanguage(list, kind);
}

int CSqliteDataBase::AddMeanType(MeanTypeRecord& type)
{
    return m_words.AddMeanType(type);
}

int CSqliteDataBase::UpdateMeanType(const MeanTypeRecord& type)
{
    return m_words.UpdateMeanType(type);
}

CAbstractRecordSet* CSqliteDataBase::QueryMeanTypes()
{
    return m_words.QueryMeanTypes();
}

CAbstractRecordSet* CSqliteDataBase::QueryMeanings(const WordKeyRecord& word, int kind)
{
    return m_words.QueryMeanings(word, kind);
}

CAbstractRecordSet* CSqliteDataBase::QuerySynonyms(const WordKeyRecord& word, int kind)
{
    return m_words.QuerySynonyms(word, kind);
}

CAbstractRecordSet* CSqliteDataBase::QueryAcronyms(const WordKeyRecord& word, int kind)
{
    return m_words.QueryAcronyms(word, kind);
}

CAbstractRecordSet* CSqliteDataBase::QueryAntonyms(const WordKeyRecord& word, int kind)
{
    return m_words.QueryAntonyms(word, kind);
}

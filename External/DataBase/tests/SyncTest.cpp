// Synchronize over an HTTP file that the test scripts: the request it
// sends, the replies it refuses without touching the data file, and a
// cancel in the middle of a merge. The exchange with the real service is
// in integration/SyncIntegrationTest.cpp.

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>

#include "DataBaseFixture.h"
#include "Pendrel/Core/AbstractProgressStatus.h"
#include "SqliteDataBase.h"
#include "SyncCopy.h"
#include "testing/MemoryFile.h"
#include "testing/TempFolder.h"

namespace dbtest {
namespace {

using kvxtest::Narrow;

const wchar_t kAddress[] = L"https://sync.example.org/kvx/sync";

// The HTTP file of the online-services library as the component uses it:
// SetSize, Open for a post, the body written, the raw reply read (in
// pieces, fewer bytes only at its end). Each Open takes the next of the
// queued replies, or keeps the last one, and keeps the former request.
class ScriptedHttpFile : public kvxtest::MemoryFile {
public:
    // The raw reply (status line, head and body) that Read serves. Each Open replaces it with the
    // next queued reply, if one is left, so a test that needs one reply only sets this.
    std::string reply;
    // One reply per Open, taken in order. Once the queue is empty, the last reply taken stays in
    // reply and is served again.
    std::deque<std::string> nextReplies;
    // Bodies of earlier requests, each pushed at the next Open if it is not empty; the latest one
    // stays in request. After a download and an upload this holds the download's body, and request
    // holds the upload's.
    std::vector<std::string> requests;
    // What Open returns; the tests set -1 to have the component report no connection.
    int openResult = 0;
    // Counts every Open, including ones that fail, so a test can prove that nothing was sent.
    int opens = 0;
    std::wstring url;
    DWORD access = 0;
    // The value given to SetSize, compared with the body's length to check the declared size
    // matches what was written.
    unsigned long long size = 0;
    std::string request;

    // The order matters: the reply is swapped in first, then the former request is archived and
    // cleared, and the read position is reset so the new reply is read from its start. A null name
    // is kept as an empty URL.
    int Open(const wchar_t* name, DWORD mode, DWORD, DWORD, DWORD) override
    {
        ++opens;
        if (!nextReplies.empty()) {
            reply = nextReplies.front();
            nextReplies.pop_front();
        }
        if (!request.empty())
            requests.push_back(request);
        request.clear();
        url = name ? name : L"";
        access = mode;
        m_position = 0;
        return openResult;
    }
    int SetSize(ULONGLONG value) override
    {
        size = value;
        return 1;
    }
    // Appends every byte, so a body written in several calls joins into one request string.
    int Write(const void* buffer, DWORD count, DWORD* done) override
    {
        request.append(static_cast<const char*>(buffer), count);
        if (done)
            *done = count;
        return 0;
    }
    int Read(void* buffer, DWORD count, DWORD* done) override
    {
        // Copies what is left or count bytes, whichever is fewer. A short count therefore comes
        // only at the end of reply, and 0 once it is used up. m_position never passes
        // reply.size(), since each call adds at most what remains.
        size_t n = std::min<size_t>(count, reply.size() - m_position);
        std::memcpy(buffer, reply.data() + m_position, n);
        m_position += n;
        *done = static_cast<DWORD>(n);
        return 0;
    }
    int Close() override { return 1; }

private:
    // Offset of the next byte of reply to serve; reset by each Open.
    size_t m_position = 0;
};

class Links : public CAbstractLinkTable {
public:
    std::wstring address = kAddress;
    // Only the sync link id is answered. Setting address to empty acts as a missing link, which
    // Synchronize reports as DATABASE_NOT_SET_UP.
    const wchar_t* GetLinkURL(int id) const override { return id == kSyncServiceLinkId ? address.c_str() : L""; }
};

// Stops the work when a list of the given name is reported; keeps the
// word counts reported.
class StopAtList : public CAbstractProgressStatus {
public:
    std::wstring stopAt;
    std::vector<std::wstring> reported;
    std::vector<std::pair<int, int>> wordCounts;
    void AddLogMsg(const wchar_t*, const wchar_t*, LOG_ICON_TYPE, UINT) override {}
    const wchar_t* LoadStringW(UINT) override { return L""; }
    const char* WideCharToMultiByte(UINT, const wchar_t*) override { return ""; }
    const wchar_t* MultiByteToWideChar(UINT, const char*) override { return L""; }
    const char* MultiByteToMultiByte(UINT, const char*, UINT) override { return ""; }
    const wchar_t* EncodeURL(const wchar_t*) override { return L""; }
    // Kind 2 carries the synchronised word count (done, total) and is recorded. Kind 1 carries a
    // list name. Every other kind is ignored.
    void SetProgress(const ProgressInfo* info) override
    {
        if (info->kind == 2)
            wordCounts.emplace_back(info->current2, info->total2);
        if (info->kind != 1)
            return;
        reported.push_back(Text(info->text));
        // IsRunning returns FALSE from this call on, which the component takes as a cancel.
        // Nothing sets it back to TRUE.
        if (reported.back() == stopAt)
            m_running = FALSE;
    }
    const wchar_t* GetDocumentsPath() override { return L""; }
    BOOL IsRunning() override { return m_running; }

private:
    BOOL m_running = TRUE;
};

// Content-Length always equals the body's size, so trimming or extending the result gives a reply
// whose body disagrees with its head. For example, Reply("OK\n") says Content-Length: 3.
std::string Reply(const std::string& body, const char* status = "200 OK")
{
    return std::string("HTTP/1.0 ") + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A body that is deflated correctly but holds whatever text is given. This lets a refusal at the
// JSON step be tested apart from a refusal at the stream step.
std::string Deflate(const std::string& text)
{
    // compressBound gives the worst-case size; compress writes the actual size back into size, and
    // the string is cut to it.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return out;
}

// A copy of the account with two languages (index 0 and 1), one type, and three lists of one entry
// each. Entries and lists refer to languages by those indexes.
SyncCopy ThreeLists()
{
    SyncCopy copy;
    copy.languages = {{L"English", L"en", 0}, {L"German", L"de", 0}};
    copy.types = {{L"Noun", L"n."}};
    for (const wchar_t* name : {L"One", L"Two", L"Three"}) {
        SyncList list;
        // The letter comes from the number of lists already pushed: 0, 1 and 2 give guid-a, guid-b
        // and guid-c.
        list.guid = "guid-" + std::string(1, static_cast<char>('a' + copy.lists.size()));
        list.name = name;
        list.fromLanguage = 0;
        list.toLanguage = 1;
        list.entries.push_back(
            {std::wstring(name) + L" word", 0, L"Bedeutung", 1, 0, 2, L"2024-01-01", L"2024-01-02", "2024-01-02T10:00:00Z"});
        copy.lists.push_back(list);
    }
    return copy;
}

class SyncTest : public DataBaseTest {
protected:
    void SetUp() override
    {
        DataBaseTest::SetUp();
        // The fixture's database is replaced by one holding the progress reporter and the link
        // table, because Synchronize needs both.
        db = std::make_unique<CSqliteDataBase>(&progress, &links);
        ASSERT_EQ(db->Open(DATABASE_OPEN_OPTIONS{1, 0}, path.c_str()), DATABASE_OK);
        // Every test starts with this one local list, so a merge always has a local list beside
        // the account's lists.
        MakeList(L"Local", {{L"sun", L"Sonne"}});
    }

    // Every list with its words, as the program sees them.
    std::vector<std::wstring> Lists()
    {
        // A snapshot taken before and after an exchange. An equal snapshot shows the file's lists
        // and words were left untouched.
        std::vector<std::wstring> lists;
        for (const auto& row : Rows(*db, db->QueryVocabularyLists(LIST_QUERY_ALL, L""))) {
            // Column 1 of the row is used as the name and column 4 as the number in parentheses.
            lists.push_back(row[1] + L" (" + row[4] + L")");
            for (const WordRecord& word : Words(std::stoll(row[0])))
                lists.push_back(L"  " + Text(word.wordText) + L" = " + Text(word.meaningText) + L" " +
                                std::to_wstring(word.statusCount) + L" " + Text(word.dateText));
        }
        return lists;
    }

    // Direction 0 downloads and merges, 1 uploads, and 2 is refused. The password holds a space,
    // ü, &, = and +, so the body must escape them or the form fields would split.
    int Download(int direction = 0) { return db->Synchronize(&http, L"ann@example.org", L"Geheim ü&=+", direction); }

    ScriptedHttpFile http;
    Links links;
    StopAtList progress;
};

TEST_F(SyncTest, ADownloadPostsTheAccountToTheLinkAndMergesTheCopy)
{
    // One reply for the single download request.
    http.reply = Reply(EncodeSyncCopy(ThreeLists()));
    ASSERT_EQ(Download(), DATABASE_OK);
    EXPECT_EQ(http.url, kAddress);
    EXPECT_EQ(http.access, static_cast<DWORD>(GENERIC_WRITE));
    EXPECT_EQ(http.request, "op=download&email=ann%40example.org&password=Geheim%20%C3%BC%26%3D%2B");
    // The size declared before writing equals the body written.
    EXPECT_EQ(http.size, http.request.size());
    EXPECT_EQ(Lists(), (std::vector<std::wstring>{L"Local (1)", L"  sun = Sonne 0 2024-01-10", L"One (1)",
                                                  L"  One word = Bedeutung 2 2024-01-02", L"Three (1)",
                                                  L"  Three word = Bedeutung 2 2024-01-02", L"Two (1)",
                                                  L"  Two word = Bedeutung 2 2024-01-02"}));
    // The file's lists are read, then the merge is stored list by list.
    EXPECT_EQ(progress.reported, (std::vector<std::wstring>{L"Local", L"Local", L"One", L"Two", L"Three"}));
}

TEST_F(SyncTest, TheWordCountCountsTheWordsSynchronisedOfAllOfThem)
{
    // The account's three lists of one word each and a large local list:
    // words enough for an upload of several pieces.
    std::mt19937 random(7);
    // Random letters from a fixed seed keep runs repeatable. Random text also compresses poorly,
    // so the upload is large enough to go in several pieces.
    auto randomText = [&]() {
        std::wstring text;
        for (int i = 0; i < 30; ++i)
            text += static_cast<wchar_t>(L'a' + random() % 26);
        return text;
    };
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (int i = 0; i < 3000; ++i)
        pairs.push_back({randomText(), randomText()});
    MakeList(L"Large", pairs);
    // One local word, the large list's words, and one word from each of the account's three lists.
    const long long words = 1 + 3000 + 3;
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction == 0 ? "To Local" : "To Online");
        progress.wordCounts.clear();
        // A download reply followed by an upload reply. The second one is only needed when
        // direction is 1.
        http.nextReplies = {Reply(EncodeSyncCopy(ThreeLists())), Reply("OK\n")};
        ASSERT_EQ(Download(direction), DATABASE_OK);
        ASSERT_FALSE(progress.wordCounts.empty());
        EXPECT_EQ(progress.wordCounts.back(), std::make_pair(int(words), int(words)));
        if (direction == 1) {
            EXPECT_GT(progress.wordCounts.size(), 2u) << http.request.size();
        }
        // The total stays the same at every report, and the count done never goes down.
        for (size_t i = 0; i < progress.wordCounts.size(); ++i) {
            EXPECT_EQ(progress.wordCounts[i].second, words);
            if (i) {
                EXPECT_LE(progress.wordCounts[i - 1].first, progress.wordCounts[i].first);
            }
        }
    }
}

// The copy of an upload's request.
SyncCopy UploadedCopy(const std::string& request)
{
    // The upload body must start with the same account fields as a download, followed by the data
    // field.
    const std::string start = "op=upload&email=ann%40example.org&password=Geheim%20%C3%BC%26%3D%2B&data=";
    EXPECT_EQ(request.compare(0, start.size(), start), 0) << request;
    // The data is base64 in the URL alphabet without padding.
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // Each character adds 6 bits, and a byte is emitted whenever 8 or more bits are waiting. Four
    // characters give 24 bits, which is 3 bytes. Three characters give 18 bits, which is 2 bytes
    // with 2 bits left over and dropped, as unpadded base64 leaves them.
    std::string deflated;
    uint32_t bits = 0;
    int count = 0;
    // The min keeps substr from throwing when the request is shorter than the expected start,
    // which the check above has already reported.
    for (char c : request.substr(std::min(start.size(), request.size()))) {
        size_t value = kAlphabet.find(c);
        EXPECT_NE(value, std::string::npos) << c;
        // Bits shifted past the top of the 32-bit value are lost, but only the lowest count bits
        // are read, and count stays below 8 after each byte.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if ((count += 6) >= 8)
            deflated += static_cast<char>((bits >> (count -= 8)) & 0xFF);
    }
    SyncCopy copy;
    EXPECT_TRUE(DecodeSyncCopy(deflated, copy));
    return copy;
}

TEST_F(SyncTest, AnUploadMergesTheListsIntoTheAccountsCopyAsItsNextVersion)
{
    // The account has no copy yet.
    http.nextReplies = {Reply(""), Reply("OK\n")};
    ASSERT_EQ(Download(1), DATABASE_OK);
    // Only the download was archived; the upload is still in request.
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0], "op=download&email=ann%40example.org&password=Geheim%20%C3%BC%26%3D%2B");
    EXPECT_EQ(http.size, http.request.size());
    SyncCopy copy = UploadedCopy(http.request);
    // The first copy of an account gets version 1.
    EXPECT_EQ(copy.version, 1);
    ASSERT_EQ(copy.lists.size(), 1u);
    EXPECT_EQ(copy.lists[0].name, L"Local");
    EXPECT_EQ(copy.lists[0].guid.size(), 32u);
    EXPECT_TRUE(IsSyncStamp(copy.lists[0].changed)) << copy.lists[0].changed;
    ASSERT_EQ(copy.lists[0].entries.size(), 1u);
    const SyncEntry& entry = copy.lists[0].entries[0];
    EXPECT_EQ(copy.languages[entry.wordLanguage].name, L"English");
    EXPECT_EQ(copy.languages[entry.meaningLanguage].name, L"German");
    // Local entries carry the type named Manual in the uploaded copy.
    EXPECT_EQ(copy.types[entry.type].name, L"Manual");
    EXPECT_EQ(entry.word + L" " + entry.meaning + L" " + entry.enteredDate + L" " + entry.statusDate,
              L"sun Sonne 2024-01-10 2024-01-10");
    EXPECT_TRUE(IsSyncStamp(entry.changed)) << entry.changed;

    // The list keeps its stable id from one upload to the next.
    std::string first = http.request;
    http.nextReplies = {Reply(""), Reply("OK\n")};
    ASSERT_EQ(Download(1), DATABASE_OK);
    // The second upload is the same byte for byte, so the list's id and the times of change did
    // not move.
    EXPECT_EQ(http.request, first);

    // The account's lists stay; when another upload came in between, the
    // merge is made again with the newer copy.
    SyncCopy online = ThreeLists();
    // The account's copy is at version 6. A conflicting upload in between moves it to 7, with list
    // Three gone and guid-c recorded as deleted.
    online.version = 6;
    SyncCopy newer = online;
    newer.version = 7;
    newer.lists.pop_back();
    newer.deleted.push_back({"guid-c", "2024-01-03T00:00:00Z"});
    // Download, conflicting upload, a second download of the newer copy, and an upload that is
    // accepted.
    http.nextReplies = {Reply(EncodeSyncCopy(online)), Reply("", "409 Conflict"), Reply(EncodeSyncCopy(newer)),
                        Reply("OK\n")};
    std::vector<std::wstring> before = Lists();
    ASSERT_EQ(Download(1), DATABASE_OK);
    copy = UploadedCopy(http.request);
    // The upload is the next version after the newer copy: 7 + 1.
    EXPECT_EQ(copy.version, 8);
    std::vector<std::wstring> names;
    for (const SyncList& list : copy.lists)
        names.push_back(list.name);
    // The account's lists come first and the local list after them. Three stays out because the
    // newer copy deleted it.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"One", L"Two", L"Local"}));
    ASSERT_EQ(copy.deleted.size(), 1u);
    EXPECT_EQ(copy.deleted[0].guid, "guid-c");
    // An upload leaves the file as it was.
    EXPECT_EQ(Lists(), before);

    // Another computer that keeps uploading first makes the upload fail.
    http.nextReplies.clear();
    // Ten rounds in which each download is followed by a 409 reply to the upload.
    for (int i = 0; i < 10; ++i) {
        http.nextReplies.push_back(Reply(EncodeSyncCopy(online)));
        http.nextReplies.push_back(Reply("", "409 Conflict"));
    }
    http.requests.clear();
    http.request.clear();
    EXPECT_EQ(Download(1), DATABASE_FAILED);
    // Fifteen archived requests plus the one left in request make sixteen, that is eight
    // download-and-upload rounds before DATABASE_FAILED.
    EXPECT_EQ(http.requests.size(), 15u);
}

TEST_F(SyncTest, RemovalsOfListsThatTravelledAreKeptUntilTheEntryComesBack)
{
    // This first upload makes the local list one that has travelled.
    http.nextReplies = {Reply(""), Reply("OK\n")};
    ASSERT_EQ(Download(1), DATABASE_OK);
    int64_t listId = std::stoll(Rows(*db, db->QueryVocabularyLists(LIST_QUERY_ALL, L"Local"))[0][0]);
    std::vector<WordRecord> words = Words(listId);
    ASSERT_EQ(words.size(), 1u);
    // The entry is removed after it travelled, so the next upload must carry a record of its
    // removal.
    ASSERT_EQ(db->SetWordStatus(0, words[0].linkId, WORD_STATUS_REMOVE), DATABASE_OK);
    // A list created and deleted before any upload; it must leave no deleted record.
    int64_t neverSent = MakeList(L"Never sent", {{L"moon", L"Mond"}});
    ASSERT_EQ(db->DeleteVocabularyList(neverSent, 0), DATABASE_OK);

    http.nextReplies = {Reply(""), Reply("OK\n")};
    ASSERT_EQ(Download(1), DATABASE_OK);
    SyncCopy copy = UploadedCopy(http.request);
    ASSERT_EQ(copy.lists.size(), 1u);
    EXPECT_TRUE(copy.lists[0].entries.empty());
    ASSERT_EQ(copy.lists[0].removed.size(), 1u);
    // The record holds the meaning in lower case, unlike the entry's Sonne.
    EXPECT_EQ(copy.lists[0].removed[0].word + L" " + copy.lists[0].removed[0].meaning, L"sun sonne");
    EXPECT_TRUE(IsSyncStamp(copy.lists[0].removed[0].changed));
    // A list that never travelled leaves no record.
    EXPECT_TRUE(copy.deleted.empty());

    // Added back at once, the entry is alive again.
    WordKeyRecord word;
    word.text = L"Sun";
    word.language = kEnglish;
    MeaningRecord meaning;
    meaning.text = L"Sonne";
    meaning.language = kGerman;
    // The word is added back as Sun, differing only in case from the removed sun, and it still
    // clears the removal record.
    ASSERT_EQ(db->AddMeaning(word, meaning, 0), DATABASE_OK);
    WordLinkRecord link;
    link.listId = listId;
    link.wordId = word.id;
    link.meaningId = meaning.id;
    ASSERT_EQ(db->AddListEntry(link, 0), DATABASE_OK);
    http.nextReplies = {Reply(""), Reply("OK\n")};
    ASSERT_EQ(Download(1), DATABASE_OK);
    copy = UploadedCopy(http.request);
    ASSERT_EQ(copy.lists.size(), 1u);
    EXPECT_EQ(copy.lists[0].entries.size(), 1u);
    EXPECT_TRUE(copy.lists[0].removed.empty());

    // A removed list that travelled is kept as a record.
    ASSERT_EQ(db->DeleteVocabularyList(listId, 0), DATABASE_OK);
    // After the travelled list is deleted, its removal is sent as a deleted record carrying the
    // 32-character id.
    http.nextReplies = {Reply(""), Reply("OK\n")};
    ASSERT_EQ(Download(1), DATABASE_OK);
    copy = UploadedCopy(http.request);
    EXPECT_TRUE(copy.lists.empty());
    ASSERT_EQ(copy.deleted.size(), 1u);
    EXPECT_EQ(copy.deleted[0].guid.size(), 32u);
}

TEST_F(SyncTest, ARefusedMalformedOrCutReplyLeavesTheFileAsItWas)
{
    std::string copy = EncodeSyncCopy(ThreeLists());
    std::string reply = Reply(copy);
    SyncCopy badSecondList = ThreeLists();
    // Only the second list is invalid, so a refusal must undo what was read of the first list as
    // well.
    badSecondList.lists[1].entries[0].status = 6;
    SyncCopy twice = ThreeLists();
    // Two lists share one id.
    twice.lists[2].guid = twice.lists[0].guid;
    const std::pair<const char*, std::string> cases[] = {
        {"server failure", Reply("", "500 Internal Server Error")},
        {"body cut short", reply.substr(0, reply.size() - 1)},
        {"body longer than said", reply + "x"},
        {"no length", "HTTP/1.0 200 OK\r\n\r\n" + copy},
        {"two lengths", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\nContent-Length: " + std::to_string(copy.size()) +
                            "\r\n\r\n" + copy},
        {"head never ends", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n"},
        {"no status line", "HTTP/1.0\r\nContent-Length: 0\r\n\r\n"},
        {"not deflated", Reply("{\"format\":1}")},
        {"stream cut short", Reply(copy.substr(0, copy.size() - 4))},
        {"bytes after the stream", Reply(copy + "x")},
        {"not JSON", Reply(Deflate("{\"format\":1,"))},
        {"another format", Reply(Deflate("{\"format\":3,\"version\":1,\"languages\":[],\"types\":[],\"lists\":[],"
                                         "\"deleted\":[]}"))},
        {"no version", Reply(Deflate("{\"format\":2,\"languages\":[],\"types\":[],\"lists\":[],\"deleted\":[]}"))},
        {"a day that does not exist",
         Reply(Deflate("{\"format\":1,\"languages\":[{\"name\":\"E\",\"code\":\"\",\"rtl\":0}],\"types\":[],"
                       "\"lists\":[{\"guid\":\"a\",\"name\":\"x\",\"text\":\"\",\"from\":0,\"to\":0,"
                       "\"editable\":1,\"extra\":0,\"entries\":[[\"w\",0,\"m\",0,-1,1,\"2024-13-45\",\"\"]]}]}"))},
        {"removal without a time",
         Reply(Deflate("{\"format\":2,\"version\":1,\"languages\":[],\"types\":[],\"lists\":[],"
                       "\"deleted\":[{\"guid\":\"a\",\"changed\":\"\"}]}"))},
        {"time of change that does not exist",
         Reply(Deflate("{\"format\":2,\"version\":1,\"languages\":[],\"types\":[],\"lists\":[],"
                       "\"deleted\":[{\"guid\":\"a\",\"changed\":\"2024-02-30T10:00:00Z\"}]}"))},
        {"removed list also alive",
         Reply(Deflate("{\"format\":2,\"version\":1,\"languages\":[{\"name\":\"E\",\"code\":\"\",\"rtl\":0}],"
                       "\"types\":[],\"lists\":[{\"guid\":\"a\",\"name\":\"x\",\"text\":\"\",\"from\":0,"
                       "\"to\":0,\"editable\":1,\"extra\":0,\"changed\":\"\",\"entries\":[],\"removed\":[]}],"
                       "\"deleted\":[{\"guid\":\"a\",\"changed\":\"2024-02-03T10:00:00Z\"}]}"))},
        {"language out of range",
         Reply(Deflate("{\"format\":1,\"languages\":[],\"types\":[],\"lists\":[{\"guid\":\"a\",\"name\":\"x\","
                       "\"text\":\"\",\"from\":0,\"to\":0,\"editable\":1,\"extra\":0,\"entries\":[]}]}"))},
        {"bad date", Reply(Deflate("{\"format\":1,\"languages\":[{\"name\":\"E\",\"code\":\"\",\"rtl\":0}],\"types\":[],"
                                   "\"lists\":[{\"guid\":\"a\",\"name\":\"x\",\"text\":\"\",\"from\":0,\"to\":0,"
                                   "\"editable\":1,\"extra\":0,\"entries\":[[\"w\",0,\"m\",0,-1,1,\"2024-1-1\","
                                   "\"\"]]}]}"))},
        {"second list malformed", Reply(EncodeSyncCopy(badSecondList))},
        {"list twice", Reply(EncodeSyncCopy(twice))},
    };
    std::vector<std::wstring> before = Lists();
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        http.reply = text;
        // Every case fails in the same way and leaves the lists as they were.
        EXPECT_EQ(Download(), DATABASE_FAILED);
        EXPECT_EQ(Lists(), before);
    }
    // An account refused by the service is told apart from other failures.
    http.reply = Reply("", "401 Unauthorized");
    EXPECT_EQ(Download(), DATABASE_WRONG_ACCOUNT);
    // An account without a copy yet.
    http.reply = Reply("");
    // A 200 reply with an empty body is success with nothing to merge.
    EXPECT_EQ(Download(), DATABASE_OK);
    EXPECT_EQ(Lists(), before);
}

TEST_F(SyncTest, ACancelDuringTheMergeUndoesTheWholeMerge)
{
    std::vector<std::wstring> before = Lists();
    http.reply = Reply(EncodeSyncCopy(ThreeLists()));
    // The merge reports Local, One, Two and then Three. Stopping at the last list means two lists
    // were already stored, and all of them must still be undone.
    progress.stopAt = L"Three";
    EXPECT_EQ(Download(), DATABASE_CANCELLED);
    EXPECT_EQ(Lists(), before);
}

TEST_F(SyncTest, NoAddressNoAccountOrAnOpenAddressSendNothing)
{
    std::vector<std::wstring> before = Lists();
    http.reply = Reply("");
    // Plain http is refused for a remote host. That includes a host name that only begins like the
    // loopback address, and loopback placed before the @. Any scheme other than http or https is
    // refused too.
    const std::pair<std::wstring, int> addresses[] = {
        {L"", DATABASE_NOT_SET_UP},
        {L"http://sync.example.org/kvx/sync", DATABASE_FAILED},
        {L"http://127.0.0.1.example.org/sync", DATABASE_FAILED},
        {L"http://127.0.0.1@example.org/sync", DATABASE_FAILED},
        {L"ftp://127.0.0.1/sync", DATABASE_FAILED},
    };
    for (const auto& [address, result] : addresses) {
        links.address = address;
        EXPECT_EQ(Download(), result) << Narrow(address);
    }
    links.address = kAddress;
    // An empty e-mail or password is refused as a wrong account, and a direction other than 0 or 1
    // as an invalid argument.
    EXPECT_EQ(db->Synchronize(&http, L"", L"x", 0), DATABASE_WRONG_ACCOUNT);
    EXPECT_EQ(db->Synchronize(&http, L"ann@example.org", L"", 1), DATABASE_WRONG_ACCOUNT);
    EXPECT_EQ(db->Synchronize(&http, L"ann@example.org", L"x", 2), DATABASE_INVALID_ARGUMENT);
    // None of the refusals above opened the HTTP file.
    EXPECT_EQ(http.opens, 0);

    // A component without a link table has no sync address.
    CSqliteDataBase unlinked(nullptr, nullptr);
    ASSERT_EQ(unlinked.Open(DATABASE_OPEN_OPTIONS{1, 0}, path.c_str()), DATABASE_OK);
    EXPECT_EQ(unlinked.Synchronize(&http, L"ann@example.org", L"x", 0), DATABASE_NOT_SET_UP);
    EXPECT_EQ(http.opens, 0);

    // Plain http is accepted for the loopback host, whatever the case of scheme and host and
    // whatever the port.
    for (const wchar_t* address : {L"http://127.0.0.1:8080/kvx/sync", L"HTTP://LOCALHOST/sync", L"http://[::1]:81/"}) {
        links.address = address;
        EXPECT_EQ(Download(), DATABASE_OK) << Narrow(address);
    }
    // An Open that fails is reported as no connection in both directions, and nothing is merged.
    http.openResult = -1;
    EXPECT_EQ(Download(), DATABASE_NO_CONNECTION);
    EXPECT_EQ(Download(1), DATABASE_NO_CONNECTION);
    EXPECT_EQ(Lists(), before);
}

TEST_F(SyncTest, AFileOfTheFormerLayoutGetsStableIdsWhenItsListsFirstTravel)
{
    db.reset();
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(folder.Sub("Quenzel.pkv").c_str(), &file), SQLITE_OK);
    // The file is taken back to the former layout, and the list id column and its index are
    // dropped.
    EXPECT_EQ(sqlite3_exec(file,
                           (std::string(kBackToLayout2) +
                            "DROP INDEX vocab_list_guid; ALTER TABLE vocab_list DROP COLUMN guid; PRAGMA user_version = 1")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(file);
    sqlite3_close(file);
    db = std::make_unique<CSqliteDataBase>(&progress, &links);
    ASSERT_EQ(db->Open(DATABASE_OPEN_OPTIONS{1, 0}, path.c_str()), DATABASE_OK);
    // The component still opens and reads a file of the former layout.
    EXPECT_EQ(Lists(), (std::vector<std::wstring>{L"Local (1)", L"  sun = Sonne 0 2024-01-10"}));
    http.nextReplies = {Reply(""), Reply("OK\n")};
    ASSERT_EQ(Download(1), DATABASE_OK);
    EXPECT_NE(http.request.find("&data="), std::string::npos);
    // The id it was given stays.
    std::string upload = http.request;
    http.nextReplies = {Reply(""), Reply("OK\n")};
    ASSERT_EQ(Download(1), DATABASE_OK);
    // The id given at the first upload was stored in the file.
    EXPECT_EQ(http.request, upload);
    // An entry's status date stands for the time of its last change.
    SyncCopy copy = UploadedCopy(upload);
    ASSERT_EQ(copy.lists.size(), 1u);
    ASSERT_EQ(copy.lists[0].entries.size(), 1u);
    // With no time of change kept, the entry's status date is used at midnight.
    EXPECT_EQ(copy.lists[0].entries[0].changed, "2024-01-10T00:00:00.000Z");
}

TEST_F(SyncTest, ACopyWithATextHoldingNulIsRefusedWholeAndMatchesNoShorterWord)
{
    SyncCopy copy = ThreeLists();
    // The explicit length keeps the NUL and the characters after it in the word.
    copy.lists[1].entries[0].word = std::wstring(L"sun\0shine", 9);
    http.reply = Reply(EncodeSyncCopy(copy));
    std::vector<std::wstring> before = Lists();
    // The whole copy is refused, not only the list holding the word, and nothing is stored.
    EXPECT_EQ(Download(), DATABASE_INVALID_ARGUMENT);
    EXPECT_EQ(Lists(), before);
}

}  // namespace
}  // namespace dbtest

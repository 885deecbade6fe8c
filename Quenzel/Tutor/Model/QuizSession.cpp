/*
 * Runs a vocabulary quiz over a database cursor. Restart queries the words and reads the first
 * into the history, and each Answer stores the shown word's new status count and today's date,
 * then either reads the next word or steps forward through the history. m_position is the 1-based
 * shown entry of the history and m_meaningIndex the 0-based entry whose meaning shows, so the show
 * mode derives it as position minus 2 (previous) or minus 1 (current). Back only moves the
 * position and the counters, never the cursor. Answers need a cursor, which only Restart opens, so
 * SetQueryOptions and Start come first.
 */
#include "Quenzel/Tutor/Model/QuizSession.h"

#include <algorithm>
#include <mutex>

#include "Quenzel/Model/StorageCall.h"
#include "utility/BasicDateTime.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = ".\\QuizDlg";
constexpr int kMaximumCount = 5;
constexpr int kAnswerLineLength = 510;

// The mutex guards only the test day; the clock is read outside the lock.
std::mutex g_todayMutex;
CBasicString g_todayForTests;

} // namespace

CBasicString TutorTodayText() {
    {
        std::lock_guard<std::mutex> lock(g_todayMutex);
        // An empty test day falls through to the clock, so setting an empty text undoes the
        // override.
        if (!g_todayForTests.IsEmpty()) return g_todayForTests;
    }
    const CBasicDateTime now = GetCurrentLocalTime();
    CBasicString text;
    // Zero-padded fields keep the text a fixed ten characters.
    text.Format(L"%04d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
    return text;
}

void TutorSetTodayForTests(const CBasicString& day) {
    std::lock_guard<std::mutex> lock(g_todayMutex);
    g_todayForTests = day;
}

QuizSession::QuizSession(CAbstractDataBase* database) : m_database(database) {}

QuizSession::~QuizSession() { ReleaseCursor(); }

void QuizSession::SetQueryOptions(const CQueryOptions& options) {
    m_options = options;
    // A pair (text language, picture) becomes (picture, text), so IsSwapped and PictureWordId see
    // the picture language as the first one.
    if (m_options.SecondLanguage == kPictureLanguageId)
        std::swap(m_options.FirstLanguage, m_options.SecondLanguage);
}

bool QuizSession::IsPictureQuiz() const {
    return m_options.FirstLanguage == kPictureLanguageId || m_options.SecondLanguage == kPictureLanguageId;
}

void QuizSession::Start() {
    m_known = 0;
    m_unknown = 0;
    // Starting finished means that once the cursor runs out, the next answer on the newest word
    // reports the end at once; only Back clears the flag.
    m_finished = true;
    Restart();
}

void QuizSession::ReleaseCursor() {
    // The pointer is cleared either way, so a second release, as from the destructor after
    // Restart, does nothing.
    if (m_cursor && m_database) m_database->ReleaseRecordSet(m_cursor);
    m_cursor = nullptr;
}

void QuizSession::Restart() {
    ReleaseCursor();
    m_history.clear();
    m_position = 0;
    m_total = 0;
    m_meaningIndex = -1;
    m_meaningColor = QUIZ_COLOR_NORMAL;
    // Without a database the quiz stays empty: total 0 and no shown word.
    if (!m_database) return;
    m_cursor = m_database->QueryWords(m_options);
    if (!m_cursor) {
        ReportAssertion(0, kSourceFile, 233);
        return;
    }
    // m_total caps the known and unknown counters in Answer.
    m_total = m_cursor->GetCount();
    ReadNextWord();
    // At position 1 the previous mode asks for index -1, so no meaning shows before the first
    // answer.
    ApplyShowMode();
}

bool QuizSession::ReadNextWord() {
    // Reads the record at the cursor's current place without moving it; Answer calls MoveNext
    // first.
    if (!m_cursor || m_cursor->IsEOF()) return false;
    WordRecord word;
    if (m_database->ReadWord(m_cursor, word) != DATABASE_OK) {
        ReportAssertion(0, kSourceFile, 262);
        return false;
    }
    m_history.push_back(word);
    m_position = static_cast<int64_t>(m_history.size());
    return true;
}

const WordRecord* QuizSession::GetShownWord() const {
    if (m_position < 1 || m_position > static_cast<int64_t>(m_history.size())) return nullptr;
    return &m_history[static_cast<size_t>(m_position - 1)];
}

const WordRecord* QuizSession::GetMeaningWord() const {
    if (m_meaningIndex < 0 || m_meaningIndex >= static_cast<int64_t>(m_history.size())) return nullptr;
    return &m_history[static_cast<size_t>(m_meaningIndex)];
}

bool QuizSession::IsSwapped(const WordRecord& word) const { return word.languageId != m_options.FirstLanguage; }

CBasicString QuizSession::WordSideText(const WordRecord& word) const {
    return IsSwapped(word) ? word.meaningText : word.wordText;
}

CBasicString QuizSession::MeaningSideText(const WordRecord& word) const {
    return IsSwapped(word) ? word.wordText : word.meaningText;
}

void QuizSession::PronunciationTarget(const WordRecord& word, bool meaning, int64_t& id, int& side) const {
    // In a picture quiz only the second (text) side has sounds.
    const bool wordSide = IsPictureQuiz() ? IsSwapped(word) : (IsSwapped(word) == meaning);
    // Trace: in a text quiz, an unswapped word with meaning false gives IsSwapped == meaning true,
    // so the word id and the word side.
    id = wordSide ? word.wordId : word.meaningId;
    side = wordSide ? kPronunciationWord : kPronunciationMeaning;
}

int64_t QuizSession::PictureWordId(const WordRecord& word) const {
    return word.languageId == kPictureLanguageId ? word.wordId : word.meaningId;
}

void QuizSession::ShowMeaningOf(int64_t historyIndex, bool colourByCount) {
    m_meaningIndex = historyIndex;
    const WordRecord* word = GetMeaningWord();
    // Only the previous-word mode colours by count: a count above 0 is known, 0 unknown.
    if (!word || !colourByCount)
        m_meaningColor = QUIZ_COLOR_NORMAL;
    else
        m_meaningColor = word->statusCount > 0 ? QUIZ_COLOR_KNOWN : QUIZ_COLOR_UNKNOWN;
}

void QuizSession::ApplyShowMode() {
    switch (m_showMode) {
    // Minus 2 is the entry before the shown one, which after an answer at the newest word is the
    // word just answered.
    case QUIZ_SHOW_PREVIOUS: ShowMeaningOf(m_position - 2, true); break;
    case QUIZ_SHOW_CURRENT: ShowMeaningOf(m_position - 1, false); break;
    default: ShowMeaningOf(-1, false); break;
    }
}

void QuizSession::SetShowMode(QuizShowMode mode) {
    m_showMode = mode;
    ApplyShowMode();
}

void QuizSession::ShowCurrentMeaning() { ShowMeaningOf(m_position - 1, false); }

QuizAnswerResult QuizSession::Answer(bool known) {
    const int64_t size = static_cast<int64_t>(m_history.size());
    if (!m_cursor || !m_database || size == 0 || m_position < 1 || m_position > size) {
        ReportAssertion(0, kSourceFile, 610);
        return ANSWER_IGNORED;
    }
    const int64_t answered = m_position - 1;
    const bool newest = m_position == size;
    const bool wasFinished = m_finished;
    if (newest && m_cursor->IsEOF()) {
        // The last word has been answered and nothing more can be read.
        if (m_showMode == QUIZ_SHOW_PREVIOUS) ShowMeaningOf(answered, true);
        // With the flag already set nothing is stored; after a Back the flag is clear, so this
        // answer is stored once and then the flag is set.
        if (m_finished) return ANSWER_FINISHED;
        m_finished = true;
    }

    WordRecord& word = m_history[static_cast<size_t>(answered)];
    // Example: count 4 and Known gives 5, count 5 and Known stays 5, and any Unknown gives 0.
    const int count = known ? std::min(word.statusCount + 1, kMaximumCount) : 0;
    WordLinkRecord link;
    link.linkId = word.linkId;
    link.listId = word.listId;
    link.wordId = word.wordId;
    link.meaningId = word.meaningId;
    link.statusCount = count;
    // The quiz sets the date of the answer only; the date the word was
    // entered stays.
    link.statusDate = TutorTodayText();
    const int stored = CallDataBase([&] { return m_database->SaveWordLink(link, 0); });
    if (stored != DATABASE_OK) {
        ReportAssertion(0, kSourceFile, 652);
        // The flag is put back so that the failed answer leaves the quiz unchanged and can be
        // repeated.
        m_finished = wasFinished;
        return IsStorageFailure(stored) ? ANSWER_NOT_SAVED : ANSWER_IGNORED;
    }
    // The history copy changes only after the store succeeded, so it matches what the database
    // holds.
    word.statusCount = count;
    word.dateText = link.statusDate;

    // The counters stop once together they reach m_total, so answering again after Back cannot
    // push them past the word count.
    if (m_known + m_unknown < m_total) ++(known ? m_known : m_unknown);
    if (m_showMode == QUIZ_SHOW_PREVIOUS) ShowMeaningOf(answered, true);

    if (newest) {
        // If MoveNext reaches the end, the position stays on the last word, and the next answer
        // finds the cursor at EOF.
        if (m_cursor->MoveNext() == DATABASE_OK && !m_cursor->IsEOF()) ReadNextWord();
    } else {
        // Behind the newest entry, after a Back: step forward through the history without reading.
        ++m_position;
    }
    if (m_showMode == QUIZ_SHOW_CURRENT)
        ShowMeaningOf(m_position - 1, false);
    else if (m_showMode == QUIZ_SHOW_NONE)
        ShowMeaningOf(-1, false);
    return ANSWER_STORED;
}

bool QuizSession::Back() {
    const int64_t size = static_cast<int64_t>(m_history.size());
    if (size == 0 || m_position < 1 || m_position > size) return false;
    m_finished = false;
    // The position never drops below 1; each counter above 0 then drops by one.
    m_position = std::max<int64_t>(1, m_position - 1);
    ApplyShowMode();
    if (m_known > 0) --m_known;
    if (m_unknown > 0) --m_unknown;
    return true;
}

bool QuizSession::Verify(const std::vector<CBasicString>& lines, QuizAnswerResult* result) {
    if (result) *result = ANSWER_IGNORED;
    const WordRecord* word = GetShownWord();
    if (!word) return false;
    const CBasicString expected = MeaningSideText(*word);
    for (const CBasicString& line : lines) {
        // Only the first 510 characters of a line are compared.
        const CBasicString typed = line.Left(kAnswerLineLength);
        if (typed.CompareNoCase(expected.GetString()) != 0) continue;
        // The first matching line answers Known; later lines are not checked.
        const QuizAnswerResult answer = Answer(true);
        if (result) *result = answer;
        return true;
    }
    // A wrong answer stays in the box in the unknown colour, whatever the
    // meaning shown before it was drawn in.
    m_meaningColor = QUIZ_COLOR_UNKNOWN;
    return false;
}

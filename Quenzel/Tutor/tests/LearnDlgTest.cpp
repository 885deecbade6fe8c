// The learning view offscreen over the database component.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QDir>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <climits>
#include <filesystem>
#include <functional>

#include "LearnTestData.h"
#include "LearnTestFixture.h"
#include "Pendrel/Controls/AdvertiseDialog.h"
#include "Pendrel/Dialogs/PrintDialog.h"
#include "Pendrel/Dialogs/VirtualFrameWnd.h"
#include "Pendrel/Dialogs/VirtualPreview.h"
#include "Pendrel/Dialogs/tests/PdfReadBack.h"
#include "Pendrel/Platform/KVXFileDialog.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Pendrel/Platform/KVXPrinterDeviceContext.h"
#include "Pendrel/Platform/KVXWindowMessages.h"
#include "Quenzel/App/DataBaseCall.h"
#include "Quenzel/Shared/MultilineListBox.h"
#include "Quenzel/Tutor/LearnDlg.h"
#include "Quenzel/Tutor/Model/QuizSession.h"
#include "testing/FullDisk.h"

using namespace learntest;

namespace {

// A page as the printer gets it: every text drawn, with its font's size in
// pixels and its place.
class PrintedTexts : public QPaintDevice {
public:
    // One record for each text item the painter hands over: the string, its font's pixel size and
    // the point the painter passed with it.
    struct Text {
        QString text;
        int pixelSize;
        QPointF at;
    };
    // The device keeps a reference to the printer, so the printer must outlive it. m_texts is
    // declared before m_engine, so the vector exists before the engine binds its reference to it.
    explicit PrintedTexts(const QPrinter& printer) : m_printer(printer), m_engine(m_texts) {}
    const std::vector<Text>& Texts() const { return m_texts; }
    // Gives the first recorded item whose text matches exactly, or nullptr when none does. The
    // pointer goes stale if more text is drawn, because the vector may reallocate.
    const Text* Find(const QString& text) const {
        for (const Text& item : m_texts)
            if (item.text == text) return &item;
        return nullptr;
    }
    // QPainter asks the device for its engine when painting begins. The method is const but
    // returns a writable engine, which is why m_engine is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // Reports the printer's own size, millimetres and resolution, so text laid out on this device
    // is sized as on the real page. The same resolution answers all four DPI queries; for example,
    // at 1200 dpi a 12-point font measures 12 × 1200 / 72 = 200 pixels.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return m_printer.width();
        case PdmHeight: return m_printer.height();
        case PdmWidthMM: return m_printer.widthMM();
        case PdmHeightMM: return m_printer.heightMM();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_printer.resolution();
        // Depth and colour count describe a full-colour device; they are not taken from the
        // printer.
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // The scaled ratio is the ratio of 1 multiplied by QPaintDevice's fixed scale factor.
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        // Any metric not listed above is reported as 0.
        return 0;
    }

private:
    // The engine keeps only text. Pixmaps, polygons and state changes are dropped. It claims
    // AllFeatures so the painter hands text straight to drawTextItem instead of emulating features
    // the engine lacks.
    class Engine : public QPaintEngine {
    public:
        explicit Engine(std::vector<Text>& texts) : QPaintEngine(AllFeatures), m_texts(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            // Appends to the vector owned by the enclosing PrintedTexts, in drawing order.
            m_texts.push_back({item.text(), item.font().pixelSize(), at});
        }
        Type type() const override { return User; }

    private:
        std::vector<Text>& m_texts;
    };
    const QPrinter& m_printer;
    std::vector<Text> m_texts;
    mutable Engine m_engine;
};

// Fixture for the learning view. Message boxes and file dialogs are answered by handlers that
// record what was asked, so no real dialog ever opens.
class LearnDlgTest : public LearnTest {
protected:
    void SetUp() override {
        LearnTest::SetUp();
        // The handler reads m_answer at each call, so a test sets m_answer just before the action
        // that asks. Each call appends the text and flags, keeping m_messages and m_flags the same
        // length and in step.
        KVXSetMessageBoxHandler([this](QWidget*, const CBasicString& text, const CBasicString&, UINT flags) {
            m_messages.emplace_back(text.GetString());
            m_flags.push_back(flags);
            return m_answer;
        });
        KVXSetFileDialogHandler([this](QWidget*, const KVXFileDialogRequest& request, KVXFileDialogAnswer& answer) {
            m_request = request;
            // With no file set, the handler returns false and leaves the answer's path untouched.
            // Export therefore gets no path.
            if (m_file.empty()) return false;
            answer.path = CBasicString(m_file.c_str());
            return true;
        });
        // The owner is shown so tests can check that it hides while the view is open and comes
        // back when the view closes.
        m_owner.resize(400, 300);
        m_owner.show();
    }
    // All three handlers are reset before the base teardown. The message-box and file handlers
    // capture this fixture, and the print handler one test installs captures that test's locals,
    // so a later call would reach dead objects.
    void TearDown() override {
        KVXSetFileDialogHandler({});
        KVXSetMessageBoxHandler({});
        KVXSetPrintDialogHandler({});
        LearnTest::TearDown();
    }

    // Builds a view over all words of one list and opens it. It then waits for the load job, so
    // the caller sees the rows already loaded. The progress recorder is attached only when one is
    // given.
    std::unique_ptr<CLearnDlg> Open(int64_t listId, RecordingProgress* progress = nullptr) {
        auto view = std::make_unique<CLearnDlg>(m_app.Services(), &m_owner);
        view->SetListRecord(ListRecord());
        view->SetQueryOptions(AllWordsOf(listId));
        if (progress) view->SetJobProgress(progress);
        EXPECT_TRUE(view->Open());
        WaitForJob(*view);
        return view;
    }
    // The view is idle only when no job is set and none is running; both must hold. EXPECT rather
    // than ASSERT lets a timed-out test carry on and report its own failures.
    static void WaitForJob(CLearnDlg& view) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.GetJob() == LEARN_JOB_NONE && !view.IsJobRunning(); }, 60000));
    }
    // A missing or non-label item gives an empty string, so a comparison fails with a message
    // instead of crashing.
    static QString Label(CLearnDlg& view, UINT id) {
        auto* label = view.GetDlgItem<QLabel>(id);
        return label ? label->text() : QString();
    }
    QWidget m_owner;
    std::vector<std::wstring> m_messages;
    std::vector<UINT> m_flags;
    // The reply given to every message box until a test changes it.
    int m_answer = IDOK;
    std::string m_file;
    // The last request the file dialog got, kept so tests can check its filter, extension and save
    // flag.
    KVXFileDialogRequest m_request;
    // Holds the exported and printed files of each test.
    kvxtest::TempFolder m_files;
};

// 250 words load with progress after every 100 rows and at the end: 100, 200, 250. The list has
// 251 rows because row 0 is the heading, whose meaning cell holds the language name "German".
TEST_F(LearnDlgTest, LoadsTheWordsBehindProgressAndShowsThem) {
    const int64_t list = MakeList(Db(), L"long", Numbered(250));
    RecordingProgress progress;
    auto view = Open(list, &progress);
    EXPECT_EQ(progress.steps, (std::vector<int>{100, 200, 250}));
    EXPECT_EQ(progress.captions, std::vector<std::wstring>{L"English to German"});
    EXPECT_FALSE(m_owner.isVisible());
    ASSERT_EQ(view->GetList()->GetRowCount(), 251);
    EXPECT_EQ(std::wstring(view->GetList()->GetRow(1)->word.m_text.GetString()), L"word001");
    EXPECT_EQ(std::wstring(view->GetList()->GetRow(0)->meaning.m_text.GetString()), L"German");
    EXPECT_EQ(view->GetList()->model()->rowCount(), 251);
    EXPECT_EQ(Label(*view, IDC_LEARN_KNOWN_VALUE), QStringLiteral("0 / 250"));
    EXPECT_EQ(Label(*view, IDC_LEARN_UNKNOWN_VALUE), QStringLiteral("250 / 250"));
    EXPECT_EQ(Label(*view, IDC_LEARN_LANGUAGES), QStringLiteral("English to German"));
    EXPECT_TRUE(view->GetDlgItem(IDC_LEARN_SAVE)->isEnabled());
    EXPECT_GE(view->width(), 800);
    EXPECT_GE(view->height(), 600);
    // The advertisement panel lies over its placeholder.
    auto* panel = view->findChild<CAdvertiseDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), view->GetDlgItem(IDC_LEARN_ADVERTISEMENT)->geometry());
    EXPECT_GE(view->GetList()->y(), panel->geometry().bottom());
    Screenshot(*view, "learn-view.png");

    // Without it the list takes its place.
    m_app.GetOptions().SetAdvertisement(0);
    // Nothing is marked yet, so this close asks no question.
    view->GetDlgItem<QPushButton>(IDOK)->click();
    ASSERT_TRUE(view->Open());
    WaitForJob(*view);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(view->GetList()->y(), view->GetDlgItem(IDC_LEARN_ADVERTISEMENT)->y());
}

TEST_F(LearnDlgTest, ClicksMarkAndUncoverAndTheKnownButtonMarksTheSelection) {
    const int64_t list = MakeList(Db(), L"three", {{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}});
    auto view = Open(list);
    CMultilineListBox& box = *view->GetList();
    // Hiding the meanings hides them in every row.
    view->GetDlgItem<QCheckBox>(IDC_LEARN_HIDE_MEANINGS)->click();
    EXPECT_TRUE(box.GetRow(2)->IsMeaningHidden());
    // A click on a hidden meaning uncovers it and marks nothing.
    ClickCell(box, 2, 1);
    EXPECT_FALSE(box.GetRow(2)->IsMeaningHidden());
    EXPECT_TRUE(box.GetRow(1)->IsMeaningHidden());
    EXPECT_FALSE(view->Session().IsModified());
    // A click on the word marks it Known, the next one Unknown.
    ClickCell(box, 1, 0);
    EXPECT_TRUE(box.GetRow(1)->IsStatusA());
    EXPECT_EQ(Label(*view, IDC_LEARN_KNOWN_VALUE), QStringLiteral("1 / 3"));
    EXPECT_EQ(Label(*view, IDC_LEARN_TOTAL_VALUE), QStringLiteral("1 / 3"));
    ClickCell(box, 1, 0);
    EXPECT_EQ(Label(*view, IDC_LEARN_KNOWN_VALUE), QStringLiteral("0 / 3"));
    EXPECT_EQ(Label(*view, IDC_LEARN_UNKNOWN_VALUE), QStringLiteral("3 / 3"));

    box.selectAll();
    view->GetDlgItem<QPushButton>(IDC_LEARN_KNOWN)->click();
    // Marking the selection runs as a job, so the counters are read only after it ends.
    WaitForJob(*view);
    EXPECT_EQ(Label(*view, IDC_LEARN_KNOWN_VALUE), QStringLiteral("3 / 3"));
    EXPECT_TRUE(box.GetRow(3)->IsStatusA());
    Screenshot(*view, "learn-view-marked.png");
    // Every message box from here on, including any during the view's destruction at the end of
    // the test, gets the reply No.
    m_answer = IDNO;
}

// The view opens on its first word, selected, so that Known and Unknown
// act at once; the counters show the known and unknown words and the
// number of the row marked last, each against the total. Moving the
// selection changes no counter; only a mark moves "Total".
TEST_F(LearnDlgTest, TheFirstWordIsSelectedAndTotalShowsTheRowMarkedLast) {
    // Marks the words at indices 2, 7, 12, 17 and 22 (every i with i % 5 == 2) with a status count
    // of 2. The view opens with these five counted as known: "5 / 25".
    const int64_t list = MakeList(Db(), L"twenty-five", Numbered(25));
    // Five words known since an earlier day.
    CAbstractRecordSet* set = Db().QueryWords(AllWordsOf(list));
    // The loop stops on a null record set, at its end, or after 25 words, whichever comes first.
    for (int i = 0; set && !set->IsEOF() && i < 25; ++i, set->MoveNext()) {
        WordRecord word;
        ASSERT_EQ(Db().ReadWord(set, word), DATABASE_OK);
        if (i % 5 != 2) continue;
        WordLinkRecord link;
        link.linkId = word.linkId;
        link.wordId = word.wordId;
        link.meaningId = word.meaningId;
        link.statusCount = 2;
        link.enteredDate = link.statusDate = L"2030-01-01";
        ASSERT_EQ(Db().SaveWordLink(link, 0), DATABASE_OK);
    }
    // The record set is released only after every read from it.
    Db().ReleaseRecordSet(set);

    auto view = Open(list);
    CMultilineListBox& box = *view->GetList();
    std::vector<int> selected;
    box.GetSelectedRows(selected);
    EXPECT_EQ(selected, std::vector<int>{1});
    const auto counters = [&] {
        return std::vector<QString>{Label(*view, IDC_LEARN_KNOWN_VALUE), Label(*view, IDC_LEARN_UNKNOWN_VALUE),
                                    Label(*view, IDC_LEARN_TOTAL_VALUE)};
    };
    using Shown = std::vector<QString>;
    // Total starts at 0 because no row has been marked yet.
    EXPECT_EQ(counters(), (Shown{"5 / 25", "20 / 25", "0 / 25"}));

    // Each step and the counters after it.
    struct Step {
        const char* what;
        std::function<void()> act;
        Shown shown;
    };
    const auto markButton = [&](UINT id) {
        view->GetDlgItem<QPushButton>(id)->click();
        WaitForJob(*view);
    };
    // The steps run in order and each builds on the state left by the one before. Known on row 1
    // gives 6/19 and Total 1. Clicking row 10 (index 9, not known before) gives 7/18 and Total 10.
    // Down moves the selection to row 11. Unknown on row 11 (index 10, already unknown) changes no
    // count but moves Total to 11. The moves after it change nothing.
    const Step steps[] = {
        {"Known on the first word", [&] { markButton(IDC_LEARN_KNOWN); }, {"6 / 25", "19 / 25", "1 / 25"}},
        {"a click marks row 10", [&] { ClickCell(box, 10, 0); }, {"7 / 25", "18 / 25", "10 / 25"}},
        {"Down", [&] { QTest::keyClick(&box, Qt::Key_Down); }, {"7 / 25", "18 / 25", "10 / 25"}},
        {"Unknown on row 11", [&] { markButton(IDC_LEARN_UNKNOWN); }, {"7 / 25", "18 / 25", "11 / 25"}},
        {"Up twice",
         [&] {
             QTest::keyClick(&box, Qt::Key_Up);
             QTest::keyClick(&box, Qt::Key_Up);
         },
         {"7 / 25", "18 / 25", "11 / 25"}},
        {"the selection moves to row 4", [&] { box.SetCurrentCell(4, 0); }, {"7 / 25", "18 / 25", "11 / 25"}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(counters(), step.shown) << step.what;
    }
    // Unknown leaves row 11 with status B.
    EXPECT_TRUE(box.GetRow(11)->IsStatusB());
    m_answer = IDNO;
}

// No caption runs into its button's edge: the rightmost dark pixel of each
// button lies some pixels inside its frame.
TEST_F(LearnDlgTest, EveryButtonCaptionFitsItsButton) {
    const int64_t list = MakeList(Db(), L"captions", Numbered(3));
    auto view = Open(list);
    // The ids are cast to UINT so the initializer list has a single element type.
    for (UINT id : {UINT(ID_FILE_PRINT_PREVIEW), UINT(ID_FILE_PRINT), IDC_LEARN_KNOWN, IDC_LEARN_UNKNOWN,
                    IDC_LEARN_EXPORT, IDC_LEARN_SAVE, UINT(IDOK)}) {
        QWidget* button = view->GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        const QImage picture = button->grab().toImage();
        // Stays at -1 when no dark pixel is found, which passes the check.
        int rightmost = -1;
        // The outer three pixel rows at top and bottom are skipped so the button's frame is not
        // taken for caption. A pixel with grey level under 96 counts as dark. The rightmost dark
        // column must lie at least four pixels inside; for an 80-pixel button, x must be 75 or
        // less.
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 3; y < picture.height() - 3; ++y)
                if (qGray(picture.pixel(x, y)) < 96) rightmost = x;
        EXPECT_LE(rightmost, picture.width() - 5) << id << " " << view->GetDlgItemText(id).GetString();
    }
}

// With nothing marked the view closes without asking and the owner returns. With a mark, Cancel
// keeps the view open, No closes without saving, and Yes saves first.
TEST_F(LearnDlgTest, ClosingWithUnsavedMarksAsksAndYesSavesFirst) {
    const int64_t list = MakeList(Db(), L"close", {{L"a", L"1"}, {L"b", L"2"}});
    auto view = Open(list);
    // Without marks it closes at once.
    view->GetDlgItem<QPushButton>(IDOK)->click();
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_owner.isVisible());

    view->Open();
    WaitForJob(*view);
    ClickCell(*view->GetList(), 1, 0);
    // Enter and Escape neither close the view nor ask.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(m_messages.empty());
    // Cancel is set before the click so the question is answered by keeping the view open.
    m_answer = IDCANCEL;
    view->GetDlgItem<QPushButton>(IDOK)->click();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"Do you want to save the status count of the modified words?");
    EXPECT_EQ(m_flags[0], UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_TRUE(view->isVisible());

    m_answer = IDNO;
    view->GetDlgItem<QPushButton>(IDOK)->click();
    EXPECT_FALSE(view->isVisible());
    // After No, the stored status count of the first entry is still 0.
    EXPECT_EQ(Entries(Db(), list)[0].count, 0);

    view->Open();
    WaitForJob(*view);
    // Reopening loads the words again, so the earlier mark no longer counts as a change.
    EXPECT_FALSE(view->Session().IsModified());
    ClickCell(*view->GetList(), 1, 0);
    m_answer = IDYES;
    view->GetDlgItem<QPushButton>(IDOK)->click();
    // The view closes only once the save has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 60000));
    EXPECT_EQ(Entries(Db(), list)[0].count, 1);
    EXPECT_EQ(Entries(Db(), list)[0].answered, kToday);
    EXPECT_TRUE(m_owner.isVisible());
}

// The first message is the save question, answered Yes. The second is the error from the refused
// write. The mark and the Save button survive the failure.
TEST_F(LearnDlgTest, ASaveTheDiskRefusesKeepsTheViewOpenWithItsMarks) {
    const int64_t list = MakeList(Db(), L"full", {{L"a", L"1"}, {L"b", L"2"}});
    auto view = Open(list);
    ClickCell(*view->GetList(), 1, 0);
    m_answer = IDYES;
    {
        kvxtest::FullDisk full;
        ASSERT_TRUE(full.IsActive());
        view->GetDlgItem<QPushButton>(IDOK)->click();
        WaitForJob(*view);
        // Runs events still queued after the job before the block ends and the disk is freed.
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1], StorageFailureText().GetString());
    EXPECT_EQ(m_flags[1], UINT(MB_ICONERROR));
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->Session().IsModified());
    EXPECT_TRUE(view->GetDlgItem(IDC_LEARN_SAVE)->isEnabled());
    EXPECT_EQ(Entries(Db(), list)[0].count, 0);

    // Closing again saves the kept mark and closes.
    view->GetDlgItem<QPushButton>(IDOK)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 60000));
    EXPECT_EQ(Entries(Db(), list)[0].count, 1);
}

TEST_F(LearnDlgTest, ExportUsesTheSeparatorOfTheExtension) {
    const int64_t list = MakeList(Db(), L"export", {{L"a", L"1"}, {L"b", L"2"}});
    auto view = Open(list);
    // The upper-case extension still selects the comma separator.
    m_file = m_files.Sub("words.CSV");
    view->GetDlgItem<QPushButton>(IDC_LEARN_EXPORT)->click();
    WaitForJob(*view);
    EXPECT_TRUE(m_request.save);
    EXPECT_EQ(std::wstring(m_request.defaultExtension.GetString()), L"txt");
    EXPECT_EQ(std::wstring(m_request.filter.GetString()),
              L"Text File ( Tab separated ) (*.txt)|*.txt|CSV File ( Comma separated ) (*.csv)|*.csv|");
    // Each exported row is written as word, separator, meaning and CRLF.
    EXPECT_EQ(kvxtest::TempFolder::ReadFile(m_file), "a,1\r\nb,2\r\n");
    ASSERT_FALSE(m_messages.empty());
    EXPECT_NE(m_messages.back().find(L"Successfully exported the vocabulary list to ("), std::wstring::npos);

    // Another extension: nothing is written.
    m_messages.clear();
    // With an extension of neither filter, no file is written and no message is shown.
    m_file = m_files.Sub("words.doc");
    view->GetDlgItem<QPushButton>(IDC_LEARN_EXPORT)->click();
    WaitForJob(*view);
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_TRUE(m_messages.empty());
}

// 65 words at 30 per page fill 30, 30 and 5 rows, so three pages. The handler records the page
// count it is offered and sends the printout to a PDF file.
TEST_F(LearnDlgTest, PrintingGivesAPageForEveryThirtyWords) {
    const int64_t list = MakeList(Db(), L"print", Numbered(65));
    auto view = Open(list);
    const std::string pdf = m_files.Sub("words.pdf");
    UINT maxPage = 0;
    KVXSetPrintDialogHandler([&](QWidget*, QPrinter& printer, CPrintInfo& info) -> BOOL {
        maxPage = info.GetMaxPage();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return TRUE;
    });
    view->GetDlgItem<QPushButton>(ID_FILE_PRINT)->click();
    EXPECT_EQ(maxPage, 3u);
    EXPECT_EQ(kvxdialogtest::PdfPageCount(kvxtest::TempFolder::ReadFile(pdf)), 3);

    // The preview shows the same pages in place of the view.
    view->GetDlgItem<QPushButton>(ID_FILE_PRINT_PREVIEW)->click();
    // A QPointer clears itself once the preview frame is deleted later.
    QPointer<CVirtualFrameWnd> frame;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CVirtualFrameWnd*>(widget); found && found->isVisible()) frame = found;
    ASSERT_TRUE(frame);
    EXPECT_FALSE(view->isVisible());
    // Builds the preview pages before they are counted.
    frame->GetPreview()->PreviewWidget()->updatePreview();
    EXPECT_EQ(frame->GetPreview()->PreviewWidget()->pageCount(), 3);
    // Size and fit are set only to make the screenshot readable.
    frame->showNormal();
    frame->resize(900, 1100);
    QApplication::processEvents();
    frame->GetPreview()->PreviewWidget()->fitInView();
    QApplication::processEvents();
    Screenshot(*frame, "learn-view-preview.png");
    frame->close();
    EXPECT_TRUE(view->isVisible());
    // Runs the pending deferred deletions, so the closed preview frame is destroyed before the
    // next part starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An empty list still prints its heading on one page.
    const int64_t empty = MakeList(Db(), L"empty", {});
    auto none = Open(empty);
    // The button is enabled by hand, and the command is sent as a message rather than as a click.
    // The print path is reached over an empty list even though its button starts disabled.
    none->GetDlgItem<QPushButton>(ID_FILE_PRINT)->setEnabled(true);
    SendMessage(none.get(), WM_COMMAND, ID_FILE_PRINT, 0);
    EXPECT_EQ(maxPage, 1u);
    // The same PDF path is written again, so it now holds only the one page.
    EXPECT_EQ(kvxdialogtest::PdfPageCount(kvxtest::TempFolder::ReadFile(pdf)), 1);
    // Only Close is enabled over an empty list.
    EXPECT_FALSE(none->GetDlgItem(IDC_LEARN_SAVE)->isEnabled());
    EXPECT_TRUE(none->GetDlgItem(IDOK)->isEnabled());
}

// A printed page names the lists it shows at its top and gives its page
// number at its foot in a size of the words' own order.
TEST_F(LearnDlgTest, APrintedPageNamesItsListsAndNumbersItsPageInSmallPrint) {
    const int64_t animals = MakeList(Db(), L"Animals", {{L"dog", L"Hund"}, {L"cat", L"Katze"}});
    const int64_t verbs = MakeList(Db(), L"Verbs", {{L"go", L"gehen"}});
    auto view = std::make_unique<CLearnDlg>(m_app.Services(), &m_owner);
    view->SetListRecord(ListRecord());
    CQueryOptions options = AllWordsOf(animals);
    options.ListIds.push_back(verbs);
    view->SetQueryOptions(options);
    ASSERT_TRUE(view->Open());
    WaitForJob(*view);

    // A PDF-format printer supplies page size and resolution without an installed printer. The
    // page is painted on PrintedTexts, never on the printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(m_files.Sub("page.pdf")));
    PrintedTexts page(printer);
    QPainter painter(&page);
    CKVXPrinterDeviceContext dc(painter, printer);
    CPrintInfo info;
    // Three words fit on one page, so the footer reads "PAGE 1 of 1".
    info.SetMaxPage(view->GetPageCount());
    info.m_currentPage = 1;
    // The draw area is the whole printer page in device pixels.
    info.m_drawRect = RECT{0, 0, printer.width(), printer.height()};
    view->OnPrint(&dc, &info);
    // Painting is ended before the recorded texts are read.
    painter.end();

    // The title joins the names of both queried lists with a comma and a space.
    const PrintedTexts::Text* title = page.Find(QStringLiteral("Animals, Verbs"));
    const PrintedTexts::Text* word = page.Find(QStringLiteral("dog"));
    const PrintedTexts::Text* footer = page.Find(QStringLiteral("PAGE 1 of 1"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(word, nullptr);
    ASSERT_NE(footer, nullptr);
    EXPECT_LT(title->at.y(), word->at.y());
    EXPECT_GT(footer->at.y(), word->at.y());
    // The title is drawn in a font at least as large as the words' font.
    EXPECT_GE(title->pixelSize, word->pixelSize);
    // At most twelve points.
    EXPECT_LE(footer->pixelSize, 12 * printer.resolution() / 72);
    m_answer = IDNO;
}

} // namespace

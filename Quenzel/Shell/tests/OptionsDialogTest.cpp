/*
 * Exercises the options dialog inside the fixture's application with every outside dialog
 * replaced. The fixture creates a plug-in folder and records each message box's text, answering
 * Yes or OK. It answers file dialogs with m_chosenFile and turns every font or colour choice into
 * a fixed font and colour. Helpers act as a user does: they click list cells, press buttons and
 * choose combo items. ChangeEverything touches every page, so Save and Cancel can be compared with
 * snapshots of the home folder and the database. Other tests cover language removal and renaming,
 * PNG flags, the statistics page's background count and its races, font names, and layout checked
 * pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

#include "Pendrel/Controls/BasicListCtrlHdr.h"
#include "Pendrel/Controls/WinButton.h"
#include "Pendrel/Dialogs/ProgressDlg.h"
#include "Pendrel/Platform/KVXFileDialog.h"
#include "Pendrel/Platform/KVXFontColorDialog.h"
#include "Pendrel/Platform/KVXFonts.h"
#include "Pendrel/Platform/KVXMessageBox.h"
#include "Pendrel/Platform/KVXText.h"
#include "Pendrel/Theme/AbstractWinTheme.h"
#include "Pendrel/Theme/WinTheme.h"
#include "Quenzel/Shared/LanguageComboBox.h"
#include "Quenzel/Shell/CheckColumnListCtrl.h"
#include "Quenzel/Shell/FontColorCtrl.h"
#include "Quenzel/Shell/LanguageListCtrl.h"
#include "Quenzel/Shell/MainDlg.h"
#include "Quenzel/Shell/OptionsDialog.h"
#include "Quenzel/Shell/PageFonts.h"
#include "Quenzel/Shell/PageLanguage.h"
#include "Quenzel/Shell/PagePlugin.h"
#include "Quenzel/Shell/PageSettings.h"
#include "Quenzel/Shell/PageStatics.h"
#include "Quenzel/Shell/PluginListCtrl.h"
#include "Quenzel/Shell/TabCtrlEx.h"
#include "QuenzelAppFixture.h"
#include "utility/Posix/BasicRegistry.h"

namespace {

namespace fs = std::filesystem;

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // A std::map keyed by path, so two snapshots compare equal whatever order the directory walk
    // visits the files in.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = bytes.str();
    }
    return files;
}

// What the database holds of the languages and plug-ins, as one text.
std::wstring DataBaseState(CAbstractDataBase& database) {
    std::wostringstream out;
    // Fields are separated by '|' and each record ends in a newline, so two states compare as one
    // string. Of the picture, only its byte count is written.
    for (const LanguageRecord& language : database.GetLanguages(1))
        out << language.id << L'|' << language.name.GetString() << L'|' << language.code.GetString() << L'|'
            << language.rightToLeft << L'|' << language.picture.size() << L'\n';
    for (const PluginEntry& plugin : database.GetPlugins())
        out << plugin.fileName.GetString() << L'=' << plugin.enabled << L'\n';
    return out.str();
}

void WritePng(const std::string& path, QColor color) {
    // A 16 by 11 picture of one colour. The flag checks read pixel (3, 3), which lies inside it.
    QImage image(16, 11, QImage::Format_ARGB32);
    image.fill(color);
    // ASSERT_TRUE needs a void function. On failure it returns from this helper only, and the
    // caller goes on.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

class OptionsDialogTest : public QuenzelAppFixture {
protected:
    void SetUp() override {
        QuenzelAppFixture::SetUp();
        // Two plug-ins in the program's folder, no stored flags yet.
        m_plugins = m_data.Path() + "/plugins";
        fs::create_directories(m_plugins);
        for (const char* name : {"pluginWeb.so", "pluginDict.so", "other.so"})
            std::ofstream(m_plugins + "/" + name) << "x";
        m_app.GetOptions().SetPluginFolder(CBasicString(fs::path(m_plugins).wstring().c_str()));
        // Loaded after the folder is set, so the options start from it.
        m_app.GetOptions().Load();

        KVXSetMessageBoxHandler([this](QWidget*, const CBasicString& text, const CBasicString&, UINT flags) {
            m_messages.push_back(text.GetString());
            // Every message is recorded. A yes/no question is answered Yes and anything else OK,
            // so confirmations such as the removal question go ahead.
            return (flags & MB_YESNO) ? IDYES : IDOK;
        });
        KVXSetFileDialogHandler([this](QWidget*, const KVXFileDialogRequest& request, KVXFileDialogAnswer& answer) {
            // The filter is kept for the save test. An empty m_chosenFile answers as a cancelled
            // dialog.
            m_fileFilter = request.filter.GetString();
            if (m_chosenFile.empty()) return false;
            answer.path = CBasicString(fs::path(m_chosenFile).wstring().c_str());
            return true;
        });
        KVXSetFontColorDialogHandler([](QWidget*, KVXFontColorRequest& request) {
            if (request.kind == KVXFontColorRequest::Font) {
                // Starts from an all-zero LOGFONTW, then sets the face, a negative height (a
                // character height in LOGFONT terms) and weight 700, bold.
                request.font = LOGFONTW{};
                wcsncpy(request.font.lfFaceName, L"Test Serif", LF_FACESIZE - 1);
                request.font.lfHeight = -15;
                request.font.lfWeight = 700;
            } else {
                // Any colour request gets 0x123456, which the save test later finds in the
                // registry.
                request.color = 0x123456;
            }
            return true;
        });
    }
    void TearDown() override {
        // The theme pointer is cleared before m_theme is destroyed with the fixture, so nothing
        // keeps pointing at it. The empty handlers drop the recording lambdas, which capture this.
        KVXSetCurrentWinTheme(nullptr);
        KVXSetMessageBoxHandler({});
        KVXSetFileDialogHandler({});
        KVXSetFontColorDialogHandler({});
        QuenzelAppFixture::TearDown();
    }

    // The dialog, created, with its first count done.
    void Open(COptionsDialog& dialog) {
        ASSERT_TRUE(dialog.Create());
        CPageStatics* statics = dialog.GetTabCtrl()->GetStaticsPage();
        ASSERT_NE(statics, nullptr);
        // The statistics page counts when the dialog opens, and up to 60 seconds are allowed. OK
        // must be enabled once the count is done.
        QTRY_VERIFY_WITH_TIMEOUT(!statics->IsCounting(), 60000);
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
    }

    // The dialog opened and shown, its buttons drawn through the window
    // theme as in the program.
    void ShowDrawnAsInTheProgram(COptionsDialog& dialog) {
        m_theme.reset(CreateWinTheme());
        KVXSetCurrentWinTheme(m_theme.get());
        Open(dialog);
        dialog.show();
    }

    static void Press(COptionsDialog& dialog, UINT id) {
        // qobject_cast gives null for a control that is not a QPushButton, and the assertion
        // reports that.
        auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        button->click();
        // Lets whatever the click queued run, such as the dialog closing.
        QApplication::processEvents();
    }

    static void ClickCell(CBasicListCtrl* list, int row, int column) {
        RECT rect;
        ASSERT_TRUE(list->GetSubItemRect(row, column, LVIR_BOUNDS, &rect));
        // RECT's right and bottom are exclusive, so right - left is the width, and the click lands
        // at the cell's centre.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QRect(rect.left, rect.top, rect.right - rect.left,
                                                                      rect.bottom - rect.top).center());
    }

    // Chooses a language on the statistics page as the user does.
    static void Choose(CLanguageComboBox* combo, int languageId) {
        int index = -1;
        // The last item carrying the id wins. When none does, -1 stays and the assertion stops the
        // helper.
        for (int i = 0; i < combo->count(); ++i)
            if (combo->GetItemData(i) == languageId) index = i;
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which the page reacts to, so it is emitted as a
        // user's choice would emit it.
        emit combo->activated(index);
    }

    static int RowOf(CLanguageListCtrl* list, int languageId) {
        // A row's language id is held in its third.m_value; -1 means no row has the id.
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (static_cast<GridRow*>(list->GetItem(row))->third.m_value == static_cast<ULONGLONG>(languageId))
                return row;
        return -1;
    }

    int64_t AddList(int from, int to) {
        VocabularyListRecord list;
        list.name = L"Animals";
        list.fromLanguage = from;
        list.toLanguage = to;
        // The new list's id; the tests treat a value above 0 as created.
        return m_app.GetDataBase()->CreateVocabularyList(list);
    }

    void AddEntry(int64_t list, int from, int to, const wchar_t* word, const wchar_t* meaning, int status) {
        WordKeyRecord key;
        key.text = word;
        key.language = from;
        MeaningRecord mean;
        mean.text = meaning;
        mean.language = to;
        // The link below uses key.id and mean.id as they stand after AddMeaning. Both calls must
        // return 0.
        ASSERT_EQ(m_app.GetDataBase()->AddMeaning(key, mean, 0), 0);
        WordLinkRecord link;
        link.listId = list;
        link.wordId = key.id;
        link.meaningId = mean.id;
        // The statistics test below shows which status falls under which count.
        link.statusCount = status;
        ASSERT_EQ(m_app.GetDataBase()->AddListEntry(link, 0), 0);
    }

    // Changes something on every page: both first fonts and colours, the
    // first language's name, reading order and flag, the first plug-in and
    // the advertisement switch.
    void ChangeEverything(COptionsDialog& dialog, int languageId) {
        CTabCtrlEx* tab = dialog.GetTabCtrl();
        CPageFonts* fonts = tab->GetFontsPage();
        fonts->ChooseFont(CPageFonts::LeftFont);
        fonts->ChooseColor(CPageFonts::KnownColor);

        tab->setCurrentWidget(tab->GetLanguagePage());
        CLanguageListCtrl* languages = tab->GetLanguagePage()->GetList();
        const int row = RowOf(languages, languageId);
        ASSERT_GE(row, 0);
        // A new name, not merely a case change of the old one, so the page counts it as modified.
        languages->ItemEdited(row, CLanguageListModel::ColumnName, L"Klingon");
        // A click on the reading-order cell flips its check.
        ClickCell(languages, row, CLanguageListModel::ColumnRightToLeft);
        // Selected so that the icon change applies to this language, and the file handler then
        // answers with the red flag.png.
        languages->SelectItem(row);
        m_chosenFile = m_data.Path() + "/flag.png";
        WritePng(m_chosenFile, Qt::red);
        tab->GetLanguagePage()->OnChangeIcon();

        tab->setCurrentWidget(tab->GetPluginPage());
        // Row 0, column 1 toggles the first plug-in.
        ClickCell(tab->GetPluginPage()->GetList(), 0, 1);

        // Cleared from its default of 1, which the cancel test expects to survive.
        tab->GetSettingsPage()->GetDlgItem<QCheckBox>(IDC_SETTINGS_ADVERTISEMENT)->setChecked(false);
    }

    static bool PageFlagIsRed(COptionsDialog& dialog, int languageId) {
        const QImage* flag = dialog.GetTabCtrl()->GetLanguagePage()->GetModel().FindFlag(languageId);
        // Null when the page holds no flag for the language.
        return flag && flag->pixelColor(3, 3) == QColor(Qt::red);
    }

    std::string m_plugins;
    std::vector<std::wstring> m_messages;
    std::wstring m_fileFilter;
    std::string m_chosenFile;
    std::unique_ptr<CAbstractWinTheme> m_theme;
};

} // namespace

TEST_F(OptionsDialogTest, CancelWritesNothingAndLeavesTheFlagsShownElsewhere) {
    // The first language in the database is the one changed.
    const int languageId = m_app.GetDataBase()->GetLanguages(0).front().id;
    // The application's image cache is filled first, so the flag the rest of the program shows is
    // known before the dialog opens.
    m_app.FillImageCache(m_app.GetDataBase()->GetLanguages(0));
    const bool hadFlag = m_app.FindFlag(languageId) != nullptr;
    // Snapshots of every file under m_home and of the database, to compare with after Cancel.
    const auto registry = Snapshot(m_home.Path());
    const std::wstring stored = DataBaseState(*m_app.GetDataBase());
    {
        // Scoped so the dialog is destroyed before the checks below; nothing may be written on its
        // way out either.
        COptionsDialog dialog(m_app.Services(), nullptr);
        Open(dialog);
        ChangeEverything(dialog, languageId);
        EXPECT_TRUE(dialog.GetTabCtrl()->GetLanguagePage()->IsModified());
        EXPECT_TRUE(dialog.GetTabCtrl()->GetPluginPage()->IsModified());
        // The new flag shows on the page only.
        EXPECT_TRUE(PageFlagIsRed(dialog, languageId));
        const QImage* shown = m_app.FindFlag(languageId);
        // The application's flag is neither added nor removed while the dialog is open.
        EXPECT_EQ(shown != nullptr, hadFlag);
        EXPECT_TRUE(!shown || shown->pixelColor(3, 3) != QColor(Qt::red));
        Press(dialog, IDCANCEL);
        EXPECT_EQ(dialog.result(), IDCANCEL);
    }
    EXPECT_EQ(Snapshot(m_home.Path()), registry);
    EXPECT_EQ(DataBaseState(*m_app.GetDataBase()), stored);
    COptions& options = m_app.GetOptions();
    LOGFONTW left{};
    options.GetLeftFont(left);
    EXPECT_STRNE(left.lfFaceName, L"Test Serif");
    // The colour and the switch keep the values the options held before the dialog, not 0x123456
    // and 0.
    EXPECT_EQ(options.GetKnownColor(), 0x8000u);
    EXPECT_EQ(options.GetAdvertisement(), 1);
    EXPECT_EQ(m_app.FindFlag(languageId) != nullptr, hadFlag);
}

TEST_F(OptionsDialogTest, SaveWritesFontsColoursSettingsPluginFlagsAndLanguagesAndRefreshesTheMainWindow) {
    const int languageId = m_app.GetDataBase()->GetLanguages(0).front().id;
    CMainDlg main(m_app.Services());
    ASSERT_TRUE(main.Create());
    {
        // The main window is passed in; after Save its combos are checked for the new name.
        COptionsDialog dialog(main.Services(), &main, &main);
        Open(dialog);
        QStringList tabs;
        for (int i = 0; i < dialog.GetTabCtrl()->count(); ++i) tabs << dialog.GetTabCtrl()->tabText(i);
        // All six pages, in this order.
        EXPECT_EQ(tabs.join(QLatin1Char(',')), QStringLiteral("Statics,Settings,Language,Plugins,Fonts,Update"));
        ChangeEverything(dialog, languageId);
        // The filter the icon change passed to the file dialog.
        EXPECT_EQ(m_fileFilter, L"PNG File (*.png)|*.png|");
        const QImage* before = m_app.FindFlag(languageId);
        EXPECT_TRUE(!before || before->pixelColor(3, 3) != QColor(Qt::red));
        Press(dialog, IDOK);
        EXPECT_EQ(dialog.result(), IDOK);
        // 1 because a language was renamed and given a flag.
        EXPECT_EQ(dialog.IsLanguagesChanged(), 1);
    }

    // Reads the stored settings back the way the program does.
    CBasicRegistry registry(L"Morvane", L"Quenzel", HKEY_CURRENT_USER);
    EXPECT_STREQ(registry.GetString(L"Fonts\\LeftFont", L"FaceName", L"").GetString(), L"Test Serif");
    EXPECT_EQ(registry.GetDWORD(L"Fonts\\LeftFont", L"Weight", 0), 700u);
    EXPECT_EQ(registry.GetDWORD(L"Settings", L"KnownColor", 0), 0x123456u);
    EXPECT_EQ(registry.GetDWORD(L"Settings", L"Advertisement", 1), 0u);

    const std::vector<PluginEntry> plugins = m_app.GetDataBase()->GetPlugins();
    ASSERT_EQ(plugins.size(), 2u);
    // The default 7 is neither 0 nor 1, so a flag that was never written fails the comparison.
    for (const PluginEntry& plugin : plugins)
        EXPECT_EQ(registry.GetDWORD(L"Settings", plugin.fileName.GetString(), 7), static_cast<DWORD>(plugin.enabled))
            << plugin.fileName.GetString();
    // Exactly one of the two plug-ins ends enabled.
    EXPECT_EQ(plugins[0].enabled + plugins[1].enabled, 1);

    LanguageRecord saved;
    for (const LanguageRecord& language : m_app.GetDataBase()->GetLanguages(1))
        if (language.id == languageId) saved = language;
    EXPECT_STREQ(saved.name.GetString(), L"Klingon");
    // The flag's bytes were saved with the language.
    EXPECT_NE(saved.picture.size(), 0u);
    // The flag shows everywhere now, and the main window lists the new name.
    const QImage* flag = m_app.FindFlag(languageId);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->pixelColor(3, 3), QColor(Qt::red));
    bool listed = false;
    // The main window's first combo now lists the new name.
    for (int i = 0; i < main.GetFirstCombo()->count(); ++i)
        listed = listed || std::wstring(main.GetFirstCombo()->GetItemText(i).GetString()) == L"Klingon";
    EXPECT_TRUE(listed);
    main.DestroyWindow();
}

TEST_F(OptionsDialogTest, APluginToggledOnAndOffIsStillWrittenBack) {
    COptionsDialog dialog(m_app.Services(), nullptr);
    Open(dialog);
    CPagePlugin* page = dialog.GetTabCtrl()->GetPluginPage();
    dialog.GetTabCtrl()->setCurrentWidget(page);
    CPluginListCtrl* list = page->GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    const std::vector<PluginEntry> shown = list->GetEntries();
    // Column 0 of row 1 flips the second plug-in, and a second click flips it back.
    ClickCell(list, 1, 0);
    EXPECT_NE(list->GetEntries()[1].enabled, shown[1].enabled);
    ClickCell(list, 1, 0);
    EXPECT_EQ(list->GetEntries()[1].enabled, shown[1].enabled);
    // The page stays modified even though the row is as it was, and Save then writes the rows
    // back.
    EXPECT_EQ(page->IsModified(), 1);

    // Someone else changed the component's flags meanwhile: the page's rows
    // go back all the same.
    std::vector<PluginEntry> other = shown;
    // The flags in the database are inverted while the dialog is open.
    for (PluginEntry& entry : other) entry.enabled = 1 - entry.enabled;
    m_app.GetDataBase()->SetPlugins(other);
    // Save writes the page's rows as shown, overwriting the inverted flags. The stored entries
    // then equal the ones first shown, in the same order.
    Press(dialog, IDOK);
    const std::vector<PluginEntry> stored = m_app.GetDataBase()->GetPlugins();
    ASSERT_EQ(stored.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_STREQ(stored[i].fileName.GetString(), shown[i].fileName.GetString());
        EXPECT_EQ(stored[i].enabled, shown[i].enabled);
    }
}

TEST_F(OptionsDialogTest, ALanguageInUseStopsTheRemovalThereAndSaysWhichOne) {
    const std::vector<LanguageRecord> languages = m_app.GetDataBase()->GetLanguages(0);
    ASSERT_GE(languages.size(), 4u);
    const LanguageRecord& used = languages[1];
    // A list from the second language to the fourth puts the second one in use.
    ASSERT_GT(AddList(used.id, languages[3].id), 0);

    COptionsDialog dialog(m_app.Services(), nullptr);
    Open(dialog);
    CPageLanguage* page = dialog.GetTabCtrl()->GetLanguagePage();
    CLanguageListCtrl* list = page->GetList();
    const int count = list->GetItemCount();
    // Selected in list order: a free language, the used one, another free one.
    list->ClearSelection();
    // Selected by id; the rows' order in the list decides where the removal stops.
    for (int id : {languages[0].id, used.id, languages[2].id})
        list->SetItemState(RowOf(list, id), LVIS_SELECTED, LVIS_SELECTED);
    page->OnRemove();
    // One confirmation for all three, then one refusal naming the language in use. The removal
    // stops there: the free language before it goes and the one after it stays.
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0], L"Are you sure to delete (3) languages.");
    EXPECT_EQ(m_messages[1], L"A vocabulary list for this language is present. Please remove all the vocabulary "
                             L"lists for (" + std::wstring(used.name.GetString()) + L") language to continue.");
    EXPECT_EQ(list->GetItemCount(), count - 1);
    EXPECT_EQ(RowOf(list, languages[0].id), -1);
    EXPECT_GE(RowOf(list, used.id), 0);
    EXPECT_GE(RowOf(list, languages[2].id), 0);

    // Nothing selected: the page asks for a language.
    m_messages.clear();
    list->ClearSelection();
    page->OnRemove();
    EXPECT_EQ(m_messages, std::vector<std::wstring>{L"Please select a language to continue."});

    // Save writes the removal; the database then lacks languages[0] only.
    Press(dialog, IDOK);
    std::vector<int> ids;
    for (const LanguageRecord& language : m_app.GetDataBase()->GetLanguages(1)) ids.push_back(language.id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), languages[0].id), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), used.id), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), languages[2].id), 1);
}

TEST_F(OptionsDialogTest, RenamingOnlyTheCaseOrBackIsNoChange) {
    const LanguageRecord language = m_app.GetDataBase()->GetLanguages(0).front();
    const std::wstring name = language.name.GetString();
    std::wstring upper = name;
    // towupper follows the current locale. The assertion makes sure the name has a letter whose
    // case changes.
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    ASSERT_NE(upper, name);

    struct Case {
        int column;
        std::wstring text;
        int modified;
    };
    // A case-only change, a change back, and the unchanged code leave the page unmodified; a new
    // letter or a new code modifies it.
    const Case cases[] = {
        {CLanguageListModel::ColumnName, upper, 0},
        {CLanguageListModel::ColumnName, name, 0},
        {CLanguageListModel::ColumnCode, std::wstring(language.code.GetString()), 0},
        {CLanguageListModel::ColumnName, name + L"x", 1},
        {CLanguageListModel::ColumnCode, L"zz", 1},
    };
    for (const Case& c : cases) {
        // The wide text is narrowed one character at a time for the trace.
        SCOPED_TRACE(testing::Message() << c.column << " " << std::string(c.text.begin(), c.text.end()));
        // A new dialog per case, cancelled at the end, so each edit starts from the stored
        // language.
        COptionsDialog dialog(m_app.Services(), nullptr);
        Open(dialog);
        CPageLanguage* page = dialog.GetTabCtrl()->GetLanguagePage();
        CLanguageListCtrl* list = page->GetList();
        const int row = RowOf(list, language.id);
        list->ItemEdited(row, c.column, c.text.c_str());
        // The cell shows the text as entered, even when it counts as no change.
        EXPECT_EQ(std::wstring(list->GetItemText(row, c.column).GetString()), c.text);
        EXPECT_EQ(page->IsModified(), c.modified);
        Press(dialog, IDCANCEL);
    }
}

// The language page's columns share the list's width, and none is cut
// below its title: "Right To Left Reading Order" shows whole.
TEST_F(OptionsDialogTest, EveryLanguageColumnShowsItsWholeTitle) {
    COptionsDialog dialog(m_app.Services(), nullptr);
    Open(dialog);
    CLanguageListCtrl* list = dialog.GetTabCtrl()->GetLanguagePage()->GetList();
    CBasicListCtrlHdr* header = list->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->count(), 3);
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
        // Each section is at least as wide as TitleWidth says its title needs.
        EXPECT_GE(header->sectionSize(column), header->TitleWidth(title)) << title.toStdString();
        total += header->sectionSize(column);
    }
    // Together the sections fit inside the viewport.
    EXPECT_LE(total, list->viewport()->width());
    Press(dialog, IDCANCEL);
}

// The face a button keeps right of its caption, in pixels: the button drawn
// with and without its caption, compared column by column from the right.
int RoomRightOfCaption(CWinButton* button) {
    // grab renders the button as it is drawn now, caption included.
    const QImage with = button->grab().toImage();
    const QString caption = button->text();
    button->SetButtonText(L"");
    const QImage without = button->grab().toImage();
    // The caption is put back before returning, so the dialog is left as it was.
    button->SetButtonText(KVXFromQString(caption).GetString());
    for (int x = with.width() - 1; x >= 0; --x)
        for (int y = 0; y < with.height(); ++y)
            if (with.pixel(x, y) != without.pixel(x, y)) return with.width() - 1 - x;
    // No difference at all counts as the whole width.
    return with.width();
}

// Every button on every page shows its caption whole, with room to its
// right edge as wide as its picture keeps from the left one.
TEST_F(OptionsDialogTest, EveryButtonShowsItsCaptionWithRoomToItsEdge) {
    COptionsDialog dialog(m_app.Services(), nullptr);
    // Drawn through the window theme, since the room depends on how the themed button draws.
    ShowDrawnAsInTheProgram(dialog);
    CTabCtrlEx* tab = dialog.GetTabCtrl();
    int buttons = 0;
    for (int i = 0; i < tab->count(); ++i) {
        tab->setCurrentIndex(i);
        QApplication::processEvents();
        // findChildren finds the buttons of every page, and those on hidden tabs are skipped until
        // their tab is current. Save and Cancel are visible on every tab and are measured on each
        // pass.
        for (CWinButton* button : dialog.findChildren<CWinButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            ++buttons;
            // At least 4 pixels from the caption to the right edge.
            EXPECT_GE(RoomRightOfCaption(button), 4)
                << tab->tabText(i).toStdString() << ": " << button->text().toStdString();
        }
    }
    EXPECT_GE(buttons, 4); // Save, Cancel, Remove, Change Icon at least
    Press(dialog, IDCANCEL);
}

// The reading-order cell draws its check box whole, right edge included,
// and centred in the row like the text beside it.
TEST_F(OptionsDialogTest, TheReadingOrderCheckBoxIsDrawnWholeAndCentred) {
    COptionsDialog dialog(m_app.Services(), nullptr);
    ShowDrawnAsInTheProgram(dialog);
    CTabCtrlEx* tab = dialog.GetTabCtrl();
    CPageLanguage* page = tab->GetLanguagePage();
    tab->setCurrentWidget(page);
    QApplication::processEvents();
    CLanguageListCtrl* list = page->GetList();
    ASSERT_GT(list->GetItemCount(), 0);
    // Row 0 is deselected, so its background is the plain row colour and not the selection's.
    list->SetItemState(0, 0, LVIS_SELECTED);
    RECT cell{};
    ASSERT_TRUE(list->GetSubItemRect(0, CLanguageListModel::ColumnRightToLeft, LVIR_BOUNDS, &cell));
    // The margin and size passed to CheckBoxRect to find where the box lies in the cell.
    const int margin = 2 * QFontMetrics(list->font()).horizontalAdvance(QLatin1Char(' '));
    const int size = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    const QRect box = CCheckColumnListCtrl::CheckBoxRect(CKVXRect(cell), margin, size);
    // The gaps above and below the box may differ by one pixel; cell.bottom is exclusive, hence
    // the -1.
    EXPECT_LE(std::abs((box.top() - cell.top) - (cell.bottom - 1 - box.bottom())), 1);
    const QImage picture = list->viewport()->grab().toImage();
    // The background is read two pixels right of the box, at its middle row.
    const QRgb background = picture.pixel(box.right() + 2, box.center().y());
    // The box's two rightmost columns, away from its corners: its frame is
    // there, not the row's background.
    int framed = 0;
    // Counts the pixels in the box's two rightmost columns, three rows clear of its corners, that
    // differ from the background. Any count above zero means the frame's right edge was drawn.
    for (int x = box.right() - 1; x <= box.right(); ++x)
        for (int y = box.top() + 3; y <= box.bottom() - 3; ++y) framed += picture.pixel(x, y) != background;
    EXPECT_GT(framed, 0);
    // "No" beside it, and the language code, are centred in the row as the
    // box is, not drawn at the row's top.
    RECT code{};
    ASSERT_TRUE(list->GetSubItemRect(0, CLanguageListModel::ColumnCode, LVIR_BOUNDS, &code));
    // Two ranges: the text right of the box within the reading-order cell, and the code cell.
    for (const auto& [left, right] :
         {std::pair{box.right() + 3, cell.right - 2}, std::pair{code.left + 1, code.right - 2}}) {
        // Starts inverted, top below bottom, so a range with no ink fails the assertion that
        // follows.
        int inkTop = cell.bottom, inkBottom = cell.top - 1;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = left; x < right; ++x)
                if (picture.pixel(x, y) != background) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
        ASSERT_LE(inkTop, inkBottom) << left;
        // A sum of top and bottom is twice a centre, so the limit of 3 lets the two centres differ
        // by up to 1.5 pixels. Ink from 10 to 18 and a box from 9 to 21 give |28 - 30| = 2,
        // accepted.
        EXPECT_LE(std::abs((inkTop + inkBottom) - (box.top() + box.bottom())), 3) << inkTop << " " << inkBottom;
    }
    Press(dialog, IDCANCEL);
}

TEST_F(OptionsDialogTest, AFileThatIsNoPngIsRefusedAsAFlag) {
    const int languageId = m_app.GetDataBase()->GetLanguages(0).front().id;
    COptionsDialog dialog(m_app.Services(), nullptr);
    Open(dialog);
    CPageLanguage* page = dialog.GetTabCtrl()->GetLanguagePage();
    CLanguageListCtrl* list = page->GetList();
    list->SelectItem(RowOf(list, languageId));
    // Whether a flag was shown before; each refused file must leave that as it was.
    const bool hadFlag = page->GetModel().FindFlag(languageId) != nullptr;

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Text, an empty file, and a file that ends after the start of its header.
    const Case cases[] = {
        {"text.png", "this is no picture"},
        {"empty.png", ""},
        {"truncated.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        m_chosenFile = m_data.Path() + "/" + c.name;
        std::ofstream(m_chosenFile, std::ios::binary) << c.bytes;
        // The file handler answers with this case's file.
        page->OnChangeIcon();
        EXPECT_EQ(m_messages, std::vector<std::wstring>{L"Please provide a valid picture file in PNG format."});
        EXPECT_EQ(page->GetModel().FindFlag(languageId) != nullptr, hadFlag);
        // A refused file does not mark the page modified.
        EXPECT_EQ(page->IsModified(), 0);
    }
    // A JPEG is a picture, but not a flag.
    m_chosenFile = m_data.Path() + "/flag.jpg";
    QImage jpeg(16, 11, QImage::Format_RGB32);
    jpeg.fill(Qt::blue);
    // A real JPEG saved by Qt under a .jpg name; for it only the number of messages is checked.
    ASSERT_TRUE(jpeg.save(QString::fromStdString(m_chosenFile), "JPG"));
    m_messages.clear();
    page->OnChangeIcon();
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(page->IsModified(), 0);
}

TEST_F(OptionsDialogTest, TheStatisticsPageShowsTheCountsOfTheSelectedLanguage) {
    const std::vector<LanguageRecord> languages = m_app.GetDataBase()->GetLanguages(0);
    ASSERT_GE(languages.size(), 3u);
    const int from = languages[0].id, to = languages[1].id;
    const int64_t list = AddList(from, to);
    ASSERT_GT(list, 0);
    // Statuses 0, 3, 5, 5, 0, 0 give the counts expected below: 3 unknown (the zeros), 1 short
    // term (the 3), 2 long term (the fives), 6 words in all.
    const std::pair<const wchar_t*, int> entries[] = {{L"cat", 0}, {L"dog", 3}, {L"pig", 5},
                                                      {L"owl", 5}, {L"bee", 0}, {L"ant", 0}};
    for (const auto& [word, status] : entries) AddEntry(list, from, to, word, word, status);

    COptionsDialog dialog(m_app.Services(), nullptr);
    Open(dialog);
    CPageStatics* page = dialog.GetTabCtrl()->GetStaticsPage();
    CLanguageComboBox* combo = page->GetLanguageCombo();
    struct Case {
        int language;
        const wchar_t *words, *shortTerm, *longTerm, *unknown;
    };
    // Each case shows other numbers than the one before, so that a choice
    // left uncounted shows.
    const Case cases[] = {{from, L"6", L"1", L"2", L"3"}, {languages[2].id, L"0", L"0", L"0", L"0"},
                          {to, L"6", L"1", L"2", L"3"}};
    // The list's two languages both show its counts, while the third language has no list and
    // shows zeros.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Chosen right after the last count's numbers arrived: its thread
        // may still be ending.
        Choose(combo, c.language);
        // Choosing starts a count at once; the numbers are read only after it has ended.
        ASSERT_TRUE(page->IsCounting());
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsCounting(), 60000);
        EXPECT_STREQ(page->GetDlgItemText(IDC_STATICS_WORDS).GetString(), c.words);
        EXPECT_STREQ(page->GetDlgItemText(IDC_STATICS_SHORT_TERM).GetString(), c.shortTerm);
        EXPECT_STREQ(page->GetDlgItemText(IDC_STATICS_LONG_TERM).GetString(), c.longTerm);
        EXPECT_STREQ(page->GetDlgItemText(IDC_STATICS_UNKNOWN).GetString(), c.unknown);
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
        // The buttons and the tabs come back enabled after each count.
        EXPECT_TRUE(dialog.GetTabCtrl()->isEnabled());
    }
    Press(dialog, IDCANCEL);
}

TEST_F(OptionsDialogTest, ALanguageChosenWhileACountRunsOrEndsIsCountedAfterIt) {
    const std::vector<LanguageRecord> languages = m_app.GetDataBase()->GetLanguages(0);
    ASSERT_GE(languages.size(), 3u);
    const int a = languages[0].id, b = languages[2].id;
    const int64_t list = AddList(a, languages[1].id);
    for (const wchar_t* word : {L"cat", L"dog", L"pig"}) AddEntry(list, a, languages[1].id, word, word, 0);
    const std::map<int, std::wstring> words = {{a, L"3"}, {b, L"0"}};

    COptionsDialog dialog(m_app.Services(), nullptr);
    Open(dialog);
    CPageStatics* page = dialog.GetTabCtrl()->GetStaticsPage();
    CLanguageComboBox* combo = page->GetLanguageCombo();

    // The second choice comes while the first count runs, or as its
    // numbers arrive (the buttons come back), when its thread is about to
    // end; each round ends on the other language than the one before.
    struct SecondChoice : QObject {
        std::function<void()> choose;
        bool chosen = false;
        // Watches the OK button: once it turns enabled, the count's numbers have arrived.
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(object)->isEnabled() && choose) {
                // choose is moved out and cleared, so the second choice is made once even if the
                // button is enabled again.
                auto second = std::move(choose);
                choose = nullptr;
                // Queued, so the choice runs after the enabling has been handled, while the ending
                // count's thread may still be running.
                QMetaObject::invokeMethod(
                    this, [this, second] { second(); chosen = true; }, Qt::QueuedConnection);
            }
            // Returns false so the event still reaches the button.
            return false;
        }
    };
    QWidget* ok = dialog.GetDlgItem(IDOK);
    for (const bool asTheNumbersArrive : {false, true}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << (asTheNumbersArrive ? "as the numbers arrive" : "at once")
                                            << ", round " << round);
            // Rounds alternate which language comes last, so each round expects a different count
            // than the round before and stale numbers cannot pass.
            const int first = round % 2 ? a : b, last = round % 2 ? b : a;
            SecondChoice second;
            if (asTheNumbersArrive) {
                Choose(combo, first);
                second.choose = [&] { Choose(combo, last); };
                ok->installEventFilter(&second);
            } else {
                Choose(combo, first);
                Choose(combo, last);
                // Both choices have already been made, so only the count is left to wait for.
                second.chosen = true;
            }
            // Waits both for the second choice to be made and for the count it started to end.
            QTRY_VERIFY_WITH_TIMEOUT(second.chosen && !page->IsCounting(), 60000);
            // Removed before second leaves scope at the end of the round.
            ok->removeEventFilter(&second);
            EXPECT_EQ(combo->GetItemData(combo->currentIndex()), last);
            // The count of the language chosen last: 3 for a, 0 for b.
            EXPECT_EQ(page->GetDlgItemText(IDC_STATICS_WORDS).GetString(), words.at(last));
            EXPECT_TRUE(ok->isEnabled());
            EXPECT_TRUE(dialog.GetTabCtrl()->isEnabled());
        }
    }
    Press(dialog, IDCANCEL);
}

TEST_F(OptionsDialogTest, ACountCancelledInTheProgressDialogLeavesTheNumbers) {
    const std::vector<LanguageRecord> languages = m_app.GetDataBase()->GetLanguages(0);
    const int64_t list = AddList(languages[0].id, languages[1].id);
    // Status 5 counts as long term, so the first language shows 1 word and 1 long term.
    AddEntry(list, languages[0].id, languages[1].id, L"cat", L"Katze", 5);
    COptionsDialog dialog(m_app.Services(), nullptr);
    Open(dialog);
    CPageStatics* page = dialog.GetTabCtrl()->GetStaticsPage();
    CLanguageComboBox* combo = page->GetLanguageCombo();
    Choose(combo, languages[0].id);
    QTRY_VERIFY_WITH_TIMEOUT(!page->IsCounting(), 60000);
    ASSERT_STREQ(page->GetDlgItemText(IDC_STATICS_WORDS).GetString(), L"1");

    // The user presses Cancel as soon as the progress dialog shows (the
    // count waits for it to show), then picks a language without words.
    struct CancelOnShow : QObject {
        CProgressDlg* progress;
        int shown = 0;
        explicit CancelOnShow(CProgressDlg* dialog) : progress(dialog) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                ++shown;
                // SetRunning(FALSE) is the Cancel a user would press, made while the dialog shows.
                progress->SetRunning(FALSE);
            }
            return false;
        }
    } cancel(m_app.GetProgressDlg());
    // Installed on the application's progress dialog, which the count shows.
    m_app.GetProgressDlg()->installEventFilter(&cancel);
    Choose(combo, languages[2].id);
    QTRY_VERIFY_WITH_TIMEOUT(!page->IsCounting(), 60000);
    m_app.GetProgressDlg()->removeEventFilter(&cancel);
    // The count was made and cancelled, not left out.
    EXPECT_EQ(cancel.shown, 1);
    // The first language's numbers stay instead of languages[2]'s zeros.
    EXPECT_STREQ(page->GetDlgItemText(IDC_STATICS_WORDS).GetString(), L"1");
    EXPECT_STREQ(page->GetDlgItemText(IDC_STATICS_LONG_TERM).GetString(), L"1");
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
    Press(dialog, IDCANCEL);
}

TEST_F(OptionsDialogTest, TheFontsPageShowsFaceAndWeightAndACancelledChoiceChangesNothing) {
    LOGFONTW zero{};
    // An empty face gives an empty name followed by a space and the weight.
    EXPECT_STREQ(CPageFonts::FormatFont(zero).GetString(), L" 0");
    COptionsDialog dialog(m_app.Services(), nullptr);
    Open(dialog);
    CPageFonts* page = dialog.GetTabCtrl()->GetFontsPage();
    const CBasicString before = page->GetDlgItemText(IDC_FONTS_RIGHT_TEXT);
    const COLORREF color = page->GetColor(CPageFonts::UnknownColor);
    // The unknown colour as the options start it.
    EXPECT_EQ(color, 0xFFu);
    KVXSetFontColorDialogHandler([](QWidget*, KVXFontColorRequest& request) {
        request.color = 0x00FF00;
        wcsncpy(request.font.lfFaceName, L"Changed", LF_FACESIZE - 1);
        // The handler changes the request but returns false, as a cancelled dialog does, so the
        // page must take nothing from it.
        return false;
    });
    page->ChooseFont(CPageFonts::RightFont);
    page->ChooseColor(CPageFonts::UnknownColor);
    EXPECT_STREQ(page->GetDlgItemText(IDC_FONTS_RIGHT_TEXT).GetString(), before.GetString());
    EXPECT_EQ(page->GetColor(CPageFonts::UnknownColor), color);

    KVXSetFontColorDialogHandler([](QWidget*, KVXFontColorRequest& request) {
        wcsncpy(request.font.lfFaceName, L"Test Serif", LF_FACESIZE - 1);
        request.font.lfWeight = 400;
        return true;
    });
    page->ChooseFont(CPageFonts::RightFont);
    // The face shown is the one the windows draw with.
    LOGFONTW chosen{};
    wcsncpy(chosen.lfFaceName, L"Test Serif", LF_FACESIZE - 1);
    // QFontInfo gives the family actually used, which differs from the face asked for when no such
    // font is installed.
    const QString used = QFontInfo(KVXFontFromLogFont(chosen)).family();
    // The page shows that family followed by the weight, 400.
    EXPECT_EQ(KVXToQString(page->GetDlgItemText(IDC_FONTS_RIGHT_TEXT).GetString()), used + QStringLiteral(" 400"));
    Press(dialog, IDCANCEL);
}

// A face the system has no font of is shown as the face put in its place,
// the one a window given that font draws with.
TEST_F(OptionsDialogTest, TheFontsPageShowsTheFaceTheWindowsDrawWith) {
    struct Case {
        const wchar_t* face;
        LONG weight;
    };
    // Each face is compared with what a label given that font really uses, whether the face is
    // installed or not.
    for (const Case& c : {Case{L"MS Shell Dlg", 400}, Case{L"Arial", 700}, Case{L"DejaVu Sans", 400}}) {
        LOGFONTW font{};
        wcsncpy(font.lfFaceName, c.face, LF_FACESIZE - 1);
        font.lfWeight = c.weight;
        QLabel drawn(QStringLiteral("x"));
        drawn.setFont(KVXFontFromLogFont(font));
        const QString shown = KVXToQString(CPageFonts::FormatFont(font).GetString());
        EXPECT_EQ(shown, drawn.fontInfo().family() + QStringLiteral(" %1").arg(c.weight)) << shown.toStdString();
        // When the system lacks the face, the page must not show the face's own name.
        if (!QFontDatabase::families().contains(KVXToQString(c.face))) {
            EXPECT_FALSE(shown.startsWith(KVXToQString(c.face))) << shown.toStdString();
        }
    }
}

#ifdef KVX_SCREENSHOT_FOLDER
TEST_F(OptionsDialogTest, EveryPageRendersForTheScreenshots) {
    const std::vector<LanguageRecord> languages = m_app.GetDataBase()->GetLanguages(0);
    const int64_t list = AddList(languages[0].id, languages[1].id);
    AddEntry(list, languages[0].id, languages[1].id, L"cat", L"Katze", 5);
    m_chosenFile = m_data.Path() + "/flag.png";
    WritePng(m_chosenFile, Qt::red);
    // Fills the image cache so that flags show on the pages.
    m_app.FillImageCache(languages);
    COptionsDialog dialog(m_app.Services(), nullptr);
    ShowDrawnAsInTheProgram(dialog);
    CTabCtrlEx* tab = dialog.GetTabCtrl();
    CLanguageListCtrl* languageList = tab->GetLanguagePage()->GetList();
    languageList->SelectItem(0);
    // Changes row 0's flag to the red flag.png.
    tab->GetLanguagePage()->OnChangeIcon();
    QDir().mkpath(QStringLiteral(KVX_SCREENSHOT_FOLDER));
    for (int i = 0; i < tab->count(); ++i) {
        tab->setCurrentIndex(i);
        QApplication::processEvents();
        // One file per tab, named after the tab's text.
        const QString name = QStringLiteral(KVX_SCREENSHOT_FOLDER "/options-%1.png").arg(tab->tabText(i));
        // grab renders the whole dialog with the current page.
        EXPECT_TRUE(dialog.grab().save(name));
    }
    Press(dialog, IDCANCEL);
}
#endif

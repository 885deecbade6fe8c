/*
 * Tests CBasicListCtrl through the TestList and ListFixture helpers, each test building a fixture
 * with a dialog, a list and rows owned by the fixture. The tests drive the list with header
 * clicks, keys and mouse events from QTest, or with direct calls. Results are read back through
 * the list's item-state API (GetItemState, GetSelectedRows, GetItemRect) and through counters kept
 * by TestList. Painting is checked by grabbing the viewport and reading single pixels against
 * system colours. The areas covered are stable sorting, header presses, row ownership, paint cost,
 * model batching, keyboard movement, dialog keys, selection colours, check-box click order,
 * separator lines, packed message positions, drop targets and the shared icon lists.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include "ListTestSupport.h"
#include "Pendrel/Platform/KVXSysColors.h"
#include "Pendrel/Platform/KVXSystemImageList.h"

using kvxlisttest::ListFixture;
using kvxlisttest::Row;
using kvxlisttest::TestList;

namespace {

// A stable ascending sort on the key column gives afbdec (a,f with 1; b,d,e with 2; c with 3), and
// a stable descending sort gives cbdeaf.
std::vector<std::pair<std::wstring, int>> Letters() {
    // Keys with ties: b, d and e share 2; a and f share 1.
    return {{L"a", 1}, {L"b", 2}, {L"c", 3}, {L"d", 2}, {L"e", 2}, {L"f", 1}};
}

} // namespace

TEST(BasicListCtrl, HeaderClicksSortStablyAndTheSelectionFollowsItsRows) {
    ListFixture f(Letters());
    TestList& list = *f.list;
    list.ClearSelection();
    // Row 3 is selected before any sort, so every step below checks that the selection and focus
    // moved with row "d" to its new index.
    list.SelectItem(3);  // "d"
    struct Step {
        int column;
        const wchar_t* order;
        int sortedColumn;
        BOOL ascending;
        int sortCalls;
    };
    // Each step gives the clicked column, the expected name order, the sorted column, the
    // ascending flag and the running count of SortArrays calls. The count stays at 3 in step four,
    // which shows the unsortable column never reached SortArrays. Step five counts as a new column
    // after column 0, so it sorts ascending again.
    const Step steps[] = {
        {1, L"afbdec", 1, TRUE, 1},   // a new column sorts ascending, ties keep their order
        {1, L"cbdeaf", 1, FALSE, 2},  // the same column reverses, ties still in order
        {0, L"cbdeaf", 0, TRUE, 3},   // column 0 sorts, but SortEntries ignores it: all equal
        {2, L"cbdeaf", 0, TRUE, 3},   // an unsortable column does nothing
        {1, L"afbdec", 1, TRUE, 4},
    };
    for (const Step& step : steps) {
        // Column 1 is clicked three times, so the trace tells failures apart by column only
        // together with the step order.
        SCOPED_TRACE(step.column);
        f.ClickHeader(step.column);
        EXPECT_EQ(f.Names(), step.order);
        EXPECT_EQ(list.GetSortedColumn(), step.sortedColumn);
        EXPECT_EQ(list.IsAscSorted(), step.ascending);
        EXPECT_EQ(list.sortArraysCalls, step.sortCalls);
        // The selected and focused row is still "d".
        const std::vector<int> selected = list.GetSelectedRows();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(list.RowAt(selected[0])->name, L"d");
        EXPECT_EQ(list.GetItemState(selected[0], LVIS_FOCUSED), LVIS_FOCUSED);
    }
    // A column of -1 sorts again by the current column, 1, and keeps it as the sorted column.
    list.SortArrays(-1, TRUE);
    EXPECT_EQ(f.Names(), L"afbdec");
    EXPECT_EQ(list.GetSortedColumn(), 1);
}

TEST(BasicListCtrl, UnsortableHeaderNeverLooksPressed) {
    ListFixture f(Letters());
    CBasicListCtrlHdr* header = f.list->GetHeaderCtrl();
    QSignalSpy pressed(header, &QHeaderView::sectionPressed);
    // Ten pixels into section 2 and five below the header top lands inside the unsortable column's
    // section.
    const int x = header->sectionViewportPosition(2) + 10;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(pressed.count(), 0);
    // A click on sortable column 1 yields exactly one press, which shows the spy does see presses.
    f.ClickHeader(1);
    EXPECT_EQ(pressed.count(), 1);
}

TEST(BasicListCtrl, RowsOutsideTheListAreNullAndRowsAreNeverFreed) {
    ListFixture f(Letters());
    // Only indexes 0..5 name rows here; -1 and 6 give null, and SetItem refuses index 6, one past
    // the end.
    EXPECT_EQ(f.list->GetItem(-1), nullptr);
    EXPECT_EQ(f.list->GetItem(6), nullptr);
    EXPECT_EQ(f.list->GetItem(5), f.owned[5].get());
    EXPECT_FALSE(f.list->SetItem(6, f.owned[0].get()));
    // FALSE leaves the rows in place and TRUE empties the list. Even after the list itself is
    // deleted, the fixture counts no destroyed row, because the rows stay owned by f.owned.
    f.list->DeleteListItems(FALSE);
    EXPECT_EQ(f.list->GetItemCount(), 6);
    f.list->DeleteListItems(TRUE);
    EXPECT_EQ(f.list->GetItemCount(), 0);
    f.Add(L"g", 7);
    delete f.list;
    EXPECT_EQ(f.destroyed, 0);
}

TEST(BasicListCtrl, PaintAsksTheDisplayHookOnlyForVisibleCells) {
    ListFixture f;
    for (int i = 0; i < 100000; ++i) f.Add(L"row", i);
    // The counter is reset after the 100000 adds, so only the one paint done by grab() is counted.
    f.list->displayCalls = 0;
    (void)f.list->grab();
    // One partly shown row is allowed beyond the full page. For example, with 20 rows per page and
    // 3 columns the hook may run at most 63 times, not 300000.
    const int visibleRows = f.list->GetCountPerPage() + 1;
    EXPECT_GT(f.list->displayCalls, 0);
    EXPECT_LE(f.list->displayCalls, visibleRows * f.list->GetColumnCount());
}

// A fill of an empty list reaches the view as one new content (the view
// measures the rows at once), rows added to a list that has rows as one
// insertion; every operation right after AddItem (before the event loop
// ran) already sees the new rows.
TEST(BasicListCtrl, AFillReachesTheViewAtOnceAndIsUsableAtOnce) {
    ListFixture f;
    std::vector<std::pair<int, int>> insertions;
    int resets = 0;
    QObject::connect(f.list->model(), &QAbstractItemModel::rowsInserted, f.list,
                     [&](const QModelIndex&, int first, int last) { insertions.emplace_back(first, last); });
    QObject::connect(f.list->model(), &QAbstractItemModel::modelReset, f.list, [&] { ++resets; });
    // The row count is set before the fill.
    f.list->SetItemCount(1000);
    for (int i = 0; i < 1000; ++i) f.Add(L"row", i);
    EXPECT_EQ(f.list->GetItemCount(), 1000);
    f.list->SelectItem(999);
    EXPECT_EQ(f.list->GetSelectedRows(), std::vector<int>{999});
    EXPECT_TRUE(f.list->EnsureVisible(999, FALSE));
    // The top index plus the rows per page reaching 1000 means row 999 sits on the last line of
    // the page.
    EXPECT_EQ(f.list->GetTopIndex() + f.list->GetCountPerPage(), 1000);
    // The 1000 adds to an empty list arrive as one reset and no insertion signal.
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(insertions.empty());

    // Rows added later come in one insertion at the next event-loop pass,
    // keep the selection, and are painted.
    f.Add(L"late", 1000);
    f.Add(L"later", 1001);
    // The model still reports 1000 rows until the event loop runs, although the two new rows
    // already exist in the list.
    EXPECT_EQ(f.list->model()->rowCount(), 1000);
    QCoreApplication::processEvents();
    // Both late rows arrive as one insertion covering rows 1000..1001.
    EXPECT_EQ(insertions, (std::vector<std::pair<int, int>>{{1000, 1001}}));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(f.list->GetSelectedRows(), std::vector<int>{999});
    f.list->EnsureVisible(1001, FALSE);
    f.list->displayCalls = 0;
    (void)f.list->grab();
    EXPECT_GT(f.list->displayCalls, 0);
    EXPECT_STREQ(f.list->GetItemText(1001, 0).GetString(), L"later");
}

// Keys move the focused row as in a list: a row, a page, the first and last
// row; left and right scroll the columns and keep the row.
TEST(BasicListCtrl, KeysMoveTheFocusedRowAndScrollTheColumns) {
    ListFixture f;
    for (int i = 0; i < 100; ++i) f.Add(L"row", i);
    TestList& list = *f.list;
    // A 2000-pixel column is wider than the viewport, which gives the horizontal scroll bar a
    // range for the Left and Right keys.
    list.SetColumnWidth(0, 2000);
    list.setFocus();
    list.SelectItem(10);
    const int page = list.GetCountPerPage();
    ASSERT_GT(page, 2);
    struct Step {
        Qt::Key key;
        int row;
    };
    // With 20 rows per page, PageDown from row 10 reaches row 29 and PageUp returns to 10. Down on
    // the last row, and Up or PageUp on row 0, keep the row where it is.
    const Step steps[] = {
        {Qt::Key_Down, 11},   {Qt::Key_Up, 10},  {Qt::Key_PageDown, 10 + page - 1},
        {Qt::Key_PageUp, 10}, {Qt::Key_End, 99}, {Qt::Key_Down, 99},
        {Qt::Key_Home, 0},    {Qt::Key_Up, 0},   {Qt::Key_PageUp, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        QTest::keyClick(&list, step.key);
        EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{step.row});
        EXPECT_EQ(list.GetItemState(step.row, LVIS_FOCUSED), LVIS_FOCUSED);
    }
    list.EnsureVisible(99, FALSE);
    EXPECT_GT(list.GetTopIndex(), 0);
    QTest::keyClick(&list, Qt::Key_End);
    QTest::keyClick(&list, Qt::Key_Right);
    // Right and Left move only the horizontal scroll bar, and row 99 stays selected.
    EXPECT_GT(list.horizontalScrollBar()->value(), 0);
    QTest::keyClick(&list, Qt::Key_Left);
    EXPECT_EQ(list.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{99});
}

TEST(BasicListCtrl, EnterAndEscapeDoNotCloseTheDialog) {
    ListFixture f(Letters());
    auto* ok = new QPushButton(QStringLiteral("OK"), &f.dialog);
    // As the default button, OK would accept the dialog on Return or Enter, so the loop checks
    // that the list keeps these keys and Escape from the dialog.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &f.dialog, &QDialog::accept);
    f.list->setFocus();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(f.list, static_cast<Qt::Key>(key));
        EXPECT_TRUE(f.dialog.isVisible()) << key;
        // A result of 0 means the dialog was neither accepted nor rejected.
        EXPECT_EQ(f.dialog.result(), 0);
    }
}

TEST(BasicListCtrl, SelectionColoursRunToTheTextEndOrTheLastColumn) {
    ListFixture f({{L"ab", 1}, {L"cd", 2}});
    TestList& list = *f.list;
    list.SelectItem(0);
    list.setFocus();
    RECT label, bounds;
    list.GetItemRect(0, &label, LVIR_LABEL);
    list.GetItemRect(0, &bounds, LVIR_BOUNDS);
    const int y = (label.top + label.bottom) / 2;
    const QRgb highlight = KVXToQColor(GetSysColor(COLOR_HIGHLIGHT)).rgb();
    // The probe reads two pixels above the label's bottom edge, inside the row but clear of its
    // border.
    auto probe = [&](int x) { return list.viewport()->grab().toImage().pixel(x, label.bottom - 2) == highlight; };
    (void)y;
    // Without full-row selection: behind the text of column 0 only.
    EXPECT_TRUE(probe(label.left + 1));
    // Five pixels left of the label's right end already lies past the two-letter text, so without
    // full-row selection the highlight stops before it.
    EXPECT_FALSE(probe(label.right - 5));
    EXPECT_FALSE(probe(bounds.right - 5));
    list.SetFullRowSel(TRUE);
    EXPECT_TRUE(probe(label.left + 1));
    EXPECT_TRUE(probe(bounds.right - 5));
    // Without the focus the button-face colours are used.
    list.clearFocus();
    QApplication::processEvents();
    // After the focus leaves, the selected row is drawn in the button-face colour instead of the
    // highlight.
    const QRgb face = KVXToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
    EXPECT_EQ(list.viewport()->grab().toImage().pixel(bounds.right - 5, label.bottom - 2), face);
}

TEST(BasicListCtrl, CheckBoxClickReachesItsHookBeforeTheSelectionChanges) {
    ListFixture f(Letters());
    TestList& list = *f.list;
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    list.SelectItem(0);
    // Row 0 is selected before the click on row 2's check box.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CheckBoxPoint(2));
    ASSERT_EQ(list.selectedAtStateClick.size(), 1u);
    // The state hook saw row 2 not yet selected, and the selection changed to row 2 only after it.
    EXPECT_FALSE(list.selectedAtStateClick[0]);
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(list.events, (std::vector<std::string>{"state 2", "clicked 2"}));

    // A double click on the check box is one more check-box click, not a
    // double click on the row; elsewhere on the row it is.
    list.events.clear();
    f.DoubleClick(list.CheckBoxPoint(2));
    f.DoubleClick(list.CellCentre(2, 1));
    // The double click on the check box adds another state and clicked pair. Only the double click
    // on cell (2,1) reports "double 2".
    EXPECT_EQ(list.events,
              (std::vector<std::string>{"state 2", "clicked 2", "state 2", "clicked 2", "double 2"}));
}

TEST(BasicListCtrl, SeparatorLinesFollowHorizontalScrolling) {
    ListFixture f(Letters());
    TestList& list = *f.list;
    // Widening column 2 to 400 pixels gives the view room to scroll 30 pixels to the right.
    list.SetColumnWidth(2, 400);
    list.EnableSeparatorLines(TRUE);
    QApplication::processEvents();
    // The separator of column 0 is drawn on its last pixel column, its width minus 1.
    const int border = list.GetColumnWidth(0) - 1;
    auto blackAt = [&](int x) {
        return list.viewport()->grab().toImage().pixel(x, list.viewport()->height() - 3) == qRgb(0, 0, 0);
    };
    EXPECT_TRUE(blackAt(border));
    list.Scroll(30, 0);
    EXPECT_FALSE(blackAt(border));
    // After scrolling 30 pixels, the line is found 30 pixels further left and not at its old
    // place.
    EXPECT_TRUE(blackAt(border - 30));
}

TEST(BasicListCtrl, MessagePositionsUnpackSignedCoordinates) {
    ListFixture f(Letters());
    TestList& list = *f.list;
    // Builds a packed position with x in the low 16 bits and y in the high 16 bits, each cut to a
    // signed short. An x of -30 packs to 0xFFE2 and must unpack as -30, not 65506.
    auto pack = [](QPoint screen) {
        return static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(screen.x()))) |
               (static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(screen.y()))) << 16);
    };
    EXPECT_EQ(list.GetItemFromMessagePos(pack(list.viewport()->mapToGlobal(list.CellCentre(4, 1)))), 4);
    // Left of the list: a negative x stays negative.
    const QPoint left = list.viewport()->mapToGlobal(QPoint(-30, list.CellCentre(4, 1).y()));
    EXPECT_EQ(list.GetItemFromMessagePos(pack(left)), -1);
}

TEST(BasicListCtrl, DropTargetRowShowsTheSelectionColoursAndTheRowsPictures) {
    ListFixture f(Letters());
    TestList& list = *f.list;
    list.ClearSelection();
    list.SelectDropTarget(3);
    // The drop target row carries LVIS_DROPHILITED without becoming selected.
    EXPECT_EQ(list.GetItemState(3, LVIS_DROPHILITED | LVIS_SELECTED), LVIS_DROPHILITED);
    RECT label;
    list.GetItemRect(3, &label, LVIR_LABEL);
    const QImage picture = list.viewport()->grab().toImage();
    // The drop target's label is still painted in the highlight colour.
    EXPECT_EQ(picture.pixel(label.left + 1, label.bottom - 2), KVXToQColor(GetSysColor(COLOR_HIGHLIGHT)).rgb());
    list.SelectDropTarget(-1);
    EXPECT_EQ(list.GetItemState(3, LVIS_DROPHILITED), 0u);
    // Drop-highlighted rows blend their picture by half, while focus alone draws it only
    // transparent.
    EXPECT_EQ(list.GetImageBlend(LVIS_DROPHILITED), static_cast<UINT>(ILD_TRANSPARENT | ILD_BLEND50));
    EXPECT_EQ(list.GetImageBlend(LVIS_FOCUSED), static_cast<UINT>(ILD_TRANSPARENT));
}

TEST(BasicListCtrl, BaseListTakesTheSharedFileIconLists) {
    QDialog dialog;
    class PlainList : public CBasicListCtrl {
    public:
        // Empty display hook: the base class needs one, and this test never reads cell text.
        void UnTyped_DisplayListCtrlData(void*, LVITEMW*) override {}
    };
    auto* list = new PlainList;
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE, CKVXRect(0, 0, 200, 100), &dialog, 7));
    // Create alone gives the list both the small and the normal image lists.
    ASSERT_NE(list->GetImageList(LVSIL_SMALL), nullptr);
    ASSERT_NE(list->GetImageList(LVSIL_NORMAL), nullptr);
    EXPECT_EQ(list->GetImageList(LVSIL_SMALL)->cx, 16);
    // The picture sits between the check-box area and the label.
    list->AddColumn(0, L"Name", 100);
    // A row with no data is enough to measure the icon and label rectangles.
    list->AddItem(nullptr);
    RECT icon, label;
    list->GetItemRect(0, &icon, LVIR_ICON);
    list->GetItemRect(0, &label, LVIR_LABEL);
    EXPECT_EQ(icon.right - icon.left, 16);
    // The label starts exactly at the icon's right edge, with no gap.
    EXPECT_EQ(label.left, icon.right);
    delete list;
    // The shared lists outlive the list.
    EXPECT_GT(KVXGetSystemImageList(SHGFI_SMALLICON)->Pictures().size(), 0u);
}

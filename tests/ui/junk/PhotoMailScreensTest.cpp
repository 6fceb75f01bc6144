/*
 * Drives the Photos and Mail result screens through real windows, in two ways. The parameterised
 * test runs a whole scan and follows "View" to the results and back. The others skip the scan:
 * show() puts six known files into the window's feature, marks the scan as ended and moves to the
 * results tab, so counts, sizes and order can be stated exactly. The files exist on disk under the
 * fixture home, which lets the cleaning tests check what is really deleted. Dialog answers and
 * texts pass through the fixture's dialogAnswer and dialogTexts.
 */
#include "JunkScreenFixture.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"
#include "platform/Appearance.h"
#include "platform/FullDiskAccess.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/clean/MainWindowController.h"
#include "ui/junk/PhotoMailJunkDetailViewController.h"
#include "ui/kit/Button.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/View.h"
#include "ui/kit/iPhotoJunkDetailDetailDD.h"

#include <QComboBox>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

using namespace junktest;

namespace {

// A screen of the family where the screen table sends the feature's
// results, over three categories of real files in the fixture home.
template <class Screen>
class PhotoMailScreen : public JunkScreenTest
{
protected:
    // Returns null when the feature is not in the registry or when its results tab holds a class
    // other than Screen, so callers assert on the result before using it.
    Screen *show(const QString &title)
    {
        if (!open(title))
            return nullptr;
        std::optional<FeatureInfo> f = feature();
        QList<CategoryInfo> categories;
        // Sizes are 1000 and 1001 bytes in category 0, 2000 and 2001 in category 1, 3000 and 3001
        // in category 2. Titles follow the same numbers: "file1-0.eml" is the first item of
        // category 1. The tests below rely on both.
        for (int c = 0; c < 3; ++c) {
            QList<DetailInfoRef> details;
            for (int i = 0; i < 2; ++i) {
                const QString path = home(QStringLiteral("mail/c%1/file%2.eml").arg(c).arg(i));
                // Written out, so each takes blocks as a real mail does.
                testsupport::writeFile(path, QByteArray(1000 * (c + 1) + i, 'm'));
                DetailInfo::Init init{.state = 0,
                                      .findex = i,
                                      .title = QStringLiteral("file%1-%2.eml").arg(c).arg(i),
                                      .size = 1000 * (c + 1) + i,
                                      .description = {},
                                      .childrenInfos = {}};
                init.url = QUrl::fromLocalFile(path);
                init.kind = DetailKind::File;
                details.append(DetailInfo::make(std::move(init)));
            }
            // The category size must match its two items: for c = 1, 2000 + 2001 = 4001 = 2000 * 2
            // + 1. The three totals add up to 12 003.
            categories.append(CategoryInfo(0, c, QStringLiteral("Category %1").arg(c), {}, std::nullopt,
                                           2000 * (c + 1) + 1, {}, CategoryKind::Clean, details));
        }
        f->categoryInfo = categories;
        // The feature was edited as a copy, so it has to be put back into the window before the
        // results tab is entered.
        window->setFeatureInfo(f);
        // No scan has run here; the state is written by hand so that the feature counts as
        // scanned.
        Service::ScanStatus::setValue(f->finder, ScanState::end);
        // The results tab is looked up by title, because it depends on the feature.
        const int results = CleanSuperViewController::tabFor(title, CleanSuperViewController::statusEnum::detail);
        tabs()->transition(tabs()->selectedTabViewItemIndex(), results, TabViewController::Transition::SlideLeft);
        settle();
        return qobject_cast<Screen *>(tab(results));
    }
};

using PhotosScreen = PhotoMailScreen<iPhotoJunkDetailViewController>;
using MailScreen = PhotoMailScreen<EmailJunkDetailViewController>;

// Whether the button's title shows: its picture with the title differs
// from its picture without.
bool drawsTitle(Button *button)
{
    // The original title is kept whole, attributes included, and only its string is emptied for
    // the second picture. That way the two pictures can differ only through the text. The title is
    // put back before returning, and an empty title gives false whatever the pictures show.
    const AttributedString title = button->attributedTitle();
    const QImage with = button->grab().toImage();
    AttributedString none = title;
    none.string.clear();
    button->setAttributedTitle(none);
    const QImage without = button->grab().toImage();
    button->setAttributedTitle(title);
    return !title.string.isEmpty() && with != without;
}

struct ViewCase {
    const char *title;
    const char *screen; // the class of the results screen "View" opens
};

class PhotoMailView : public JunkScreenTest, public ::testing::WithParamInterface<ViewCase>
{};

// The shipped registry's Photos and Mail features: a scan from their scan
// screen, then "View" opens their own result screen, filled from the scan.
TEST_P(PhotoMailView, ViewAfterAScanOpensTheFeaturesOwnScreen)
{
    // The window keeps the registry's own feature here, so the results come from the scan and not
    // from show()'s files.
    const ViewCase &c = GetParam();
    FullDiskAccess::setProbeForTesting([](const QStringList &) { return true; });
    ASSERT_NE(open(QString::fromUtf8(c.title)), nullptr);
    ASSERT_TRUE(scanToCompletion());
    EXPECT_EQ(scanScreen()->scanBtn->attributedTitle().string, QStringLiteral("View"));
    scanScreen()->scanBtn->click();
    settle();
    FullDiskAccess::setProbeForTesting({});
    // Asks which tab is selected instead of naming one, so the test finds out where "View" really
    // went.
    ViewController *shown = tab(tabs()->selectedTabViewItemIndex());
    ASSERT_NE(shown, nullptr);
    // The class name pins the exact class, while the cast below only needs the base class that
    // both screens share.
    EXPECT_STREQ(shown->metaObject()->className(), c.screen);
    auto *results = qobject_cast<PhotoMailJunkDetailViewController *>(shown);
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    ASSERT_NE(results->categoryTableDD, nullptr);
    EXPECT_EQ(results->categoryTableDD->categories.size(), feature()->categoryInfo.size());
    // Back returns to the scan screen.
    results->backBtn->click();
    settle();
    // Tab 4 is the one scanScreen() reads.
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(), 4);
}

// The screen's class name becomes the test name suffix; it has only letters, as GoogleTest
// requires of such names.
INSTANTIATE_TEST_SUITE_P(Features, PhotoMailView,
                         ::testing::Values(ViewCase{"iPhoto Junk", "iPhotoJunkDetailViewController"},
                                           ViewCase{"Email Junk", "EmailJunkDetailViewController"}),
                         [](const auto &info) { return std::string(info.param.screen); });

TEST_F(PhotosScreen, BackAndCleanDrawTheirTitles)
{
    iPhotoJunkDetailViewController *screen = show(QStringLiteral("iPhoto Junk"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(drawsTitle(screen->backBtn));
    EXPECT_TRUE(drawsTitle(screen->cleanBtn));
}

TEST_F(MailScreen, BackAndCleanDrawTheirTitles)
{
    EmailJunkDetailViewController *screen = show(QStringLiteral("Email Junk"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(drawsTitle(screen->backBtn));
    EXPECT_TRUE(drawsTitle(screen->cleanBtn));
}

TEST_F(PhotosScreen, TheQuestionCountsTheCheckedItemsTheSearchHides)
{
    iPhotoJunkDetailViewController *screen = show(QStringLiteral("iPhoto Junk"));
    ASSERT_NE(screen, nullptr);
    // Setting the state does not stand in for a click, so the action is called directly
    // afterwards; it is what checks all the items.
    screen->leftCategoryBtn->setState(1);
    screen->leftCategoryAction(screen->leftCategoryBtn);
    screen->searchField->setText(QStringLiteral("file1-0"));
    settle();
    // Answer 1 is the refusing button: the question is recorded, but the files stay.
    dialogAnswer = 1;
    screen->cleanBtn->click();
    settle();
    // All six files are checked, one is shown: five go unseen.
    ASSERT_EQ(dialogTexts.size(), 2);
    // The visible file is file1-0 with 2000 bytes, so the hidden five hold 12 003 - 2 000 = 10 003
    // bytes. Index 1 is the dialog's detail text.
    EXPECT_EQ(dialogTexts[1],
              "You will delete this file and cannot recover this file\n"
              "Items hidden by the search that will also be deleted: 5 ("
                  + ByteCount::string(12'003 - 2'000) + ")");
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("mail/c0/file0.eml"))));
}

// The panes take the theme's colours in light and dark, as on the other
// result screens, with their search placeholder and left pane width; the
// buttons keep their English titles.
TEST_F(PhotosScreen, TheThemesLooksAndEnglishButtonsInEveryAppearance)
{
    iPhotoJunkDetailViewController *screen = show(QStringLiteral("iPhoto Junk"));
    ASSERT_NE(screen, nullptr);
    QList<QColor> panes;
    for (const char *name : {"NSAppearanceNameDarkAqua", "NSAppearanceNameAqua"}) {
        SCOPED_TRACE(name);
        // The forced appearance is shared by the whole process. The loop body uses only EXPECT, so
        // a mismatch does not return early and the reset after the loop is still reached.
        Appearance::shared().setForcedName(QString::fromLatin1(name));
        settle();
        // The colours are read from UIInfo after the switch, so each pass compares the panes with
        // the theme in force at that moment.
        screen->setView();
        const QColor left = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color"));
        const QColor right = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
        EXPECT_EQ(screen->leftTopCustomView->layer()->backgroundColor, left);
        EXPECT_EQ(screen->detailScrollView->layer()->backgroundColor, right);
        EXPECT_EQ(screen->rightTopCustomView->layer()->backgroundColor, right);
        panes << left;
        EXPECT_EQ(screen->backBtn->attributedTitle().string, "< Back");
        EXPECT_EQ(screen->cleanBtn->attributedTitle().string, "Clean");
        EXPECT_EQ(screen->cleanBtn->layer()->backgroundColor, QColor(116, 24, 116));
    }
    Appearance::shared().setForcedName(std::nullopt);
    settle();
    // Without this check the loop would also pass if both appearances gave the same colours.
    EXPECT_NE(panes.value(0), panes.value(1));
    EXPECT_EQ(screen->searchField->placeholderText(), "Search");
    EXPECT_EQ(screen->leftTopCustomView->width(), TwoPaneResultFrame::Metrics().left);
    EXPECT_TRUE(screen->cleanSizeTextField->isHidden());
    EXPECT_TRUE(screen->cleanProgressIndicator->isHidden());
    EXPECT_EQ(screen->categoryTableDD->filterCategories.size(), 3);
    // Three categories are listed, but only the current category's two items.
    EXPECT_EQ(screen->detailOutlineDD->filterDetailsList.size(), 2);
}

// Cleans twice, first refused and then accepted. With no search set, the detail text has no line
// about hidden items, which is why the whole dialog list can be compared.
TEST_F(PhotosScreen, CleanAsksInEnglishAndReportsWhatWentAway)
{
    iPhotoJunkDetailViewController *screen = show(QStringLiteral("iPhoto Junk"));
    ASSERT_NE(screen, nullptr);
    screen->leftCategoryBtn->setState(1);
    screen->leftCategoryAction(screen->leftCategoryBtn);
    dialogAnswer = 1;
    screen->cleanBtn->click();
    settle();
    EXPECT_EQ(dialogTexts,
              (QStringList{"Are you sure to delete files?", "You will delete this file and cannot recover this file"}));
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("mail/c0/file0.eml"))));

    dialogAnswer = 0;
    // Disk use has to be measured before the click, since the cleaned amount is the difference
    // between the two readings.
    const qint64 before = testsupport::usedBytes(home(QStringLiteral("mail")));
    screen->cleanBtn->click();
    // Cleaning goes on after the click returns, so the test waits for it to finish before looking
    // at files and labels.
    ASSERT_TRUE(testsupport::spinUntil([screen] { return !screen->isCleaning(); }));
    settle();
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("mail/c2/file1.eml"))));
    // What left the disk (the mails' blocks), not their 12 003 listed bytes.
    const qint64 gone = before - testsupport::usedBytes(home(QStringLiteral("mail")));
    EXPECT_EQ(screen->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(gone));
    EXPECT_TRUE(screen->cleanSizeTextField->isVisible());
    EXPECT_TRUE(screen->detailOutlineDD->filterDetailsList.isEmpty());
}

// A search without a match empties both lists but must leave the current index at 2, although no
// row has that number any more.
TEST_F(PhotosScreen, ANoMatchSearchEmptiesTheListsAndKeepsTheCurrentRow)
{
    iPhotoJunkDetailViewController *screen = show(QStringLiteral("iPhoto Junk"));
    ASSERT_NE(screen, nullptr);
    screen->categoryTableDD->shouldSelectRow(screen->categoryTableView, 2);
    ASSERT_EQ(screen->currentCategoryIndex, 2);
    screen->searchField->setText(QStringLiteral("nothing like it"));
    settle();
    EXPECT_TRUE(screen->categoryTableDD->filterCategories.isEmpty());
    EXPECT_TRUE(screen->detailOutlineDD->filterDetailsList.isEmpty());
    EXPECT_EQ(screen->currentCategoryIndex, 2);
    screen->searchField->setText(QStringLiteral("FILE1-0"));
    settle();
    // The search ignores case and leaves category 1 as the only row. The index counts filtered
    // rows, so it becomes 0 and not 1.
    EXPECT_EQ(screen->currentCategoryIndex, 0);
    ASSERT_EQ(screen->detailOutlineDD->filterDetailsList.size(), 1);
    EXPECT_EQ(screen->detailOutlineDD->filterDetailsList.front()->title, "file1-0.eml");
}

TEST_F(PhotosScreen, ReloadingTheCategoriesKeepsTheCurrentRowMailLeavesItToTheCaller)
{
    iPhotoJunkDetailViewController *screen = show(QStringLiteral("iPhoto Junk"));
    ASSERT_NE(screen, nullptr);
    screen->categoryTableDD->shouldSelectRow(screen->categoryTableView, 2);
    // The index is moved behind the table's back: row 2 is still selected and its items are still
    // listed. Reloading must follow the index, so both the items and the selection go to row 1.
    screen->currentCategoryIndex = 1;
    screen->reloadCategoryTableView();
    EXPECT_EQ(screen->detailOutlineDD->filterDetailsList.front()->title, "file1-0.eml");
    EXPECT_EQ(screen->categoryTableView->selectionModel()->selectedRows().value(0).row(), 1);
}

TEST_F(MailScreen, ReloadingTheCategoriesLeavesTheItemsAlone)
{
    EmailJunkDetailViewController *screen = show(QStringLiteral("Email Junk"));
    ASSERT_NE(screen, nullptr);
    screen->categoryTableDD->shouldSelectRow(screen->categoryTableView, 2);
    ASSERT_EQ(screen->detailOutlineDD->filterDetailsList.front()->title, "file2-0.eml");
    // Same steps as in the Photos test above, with the opposite result: the index stays at 1 while
    // the items of row 2 remain listed. A caller that wants them to agree must refresh the items
    // itself.
    screen->currentCategoryIndex = 1;
    screen->reloadCategoryTableView();
    EXPECT_EQ(screen->detailOutlineDD->filterDetailsList.front()->title, "file2-0.eml");
    EXPECT_EQ(screen->currentCategoryIndex, 1);
}

TEST_F(MailScreen, SortingUsesTheMenuTitlesAndOrdersOnlyTheItems)
{
    EmailJunkDetailViewController *screen = show(QStringLiteral("Email Junk"));
    ASSERT_NE(screen, nullptr);
    QComboBox *sort = screen->sortBtn;
    sort->setCurrentIndex(sort->findText(QStringLiteral("Size")));
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand.
    emit sort->activated(sort->currentIndex());
    sort->setCurrentIndex(sort->findText(QStringLiteral("Descending")));
    emit sort->activated(sort->currentIndex());
    settle();
    // In category 0 the items have 1000 and 1001 bytes, so descending by size puts file0-1 first.
    EXPECT_EQ(screen->detailOutlineDD->filterDetailsList.front()->title, "file0-1.eml");
    EXPECT_EQ(sort->itemData(sort->findText(QStringLiteral("Descending")), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(sort->itemData(sort->findText(QStringLiteral("Ascending")), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Category 0 is the smallest, 2001 bytes against 6001 for category 2. It would move to the end
    // if the sort reached the categories too.
    EXPECT_EQ(screen->categoryTableDD->filterCategories.front().title, "Category 0");
}

} // namespace

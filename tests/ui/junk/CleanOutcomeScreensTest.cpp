// Every result screen tells a clean's whole outcome the same way: a real
// clean on a temporary home in which one ticked file changed after it was
// listed. The file stays, its row lists what it holds now, the end says why
// it stayed, and "Cleaned" is what left the disk as `du` sees it (the trash's
// bookkeeping of what went included). Empty lists say that they are empty.
#include "JunkScreenFixture.h"

#include "core/ByteCount.h"
#include "core/SeenStat.h"
#include "core/Service.h"
#include "platform/Appearance.h"
#include "support/DiskUsage.h"
#include "support/MountSet.h"
#include "support/TestSupport.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/MainWindowController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/junk/PhotoMailJunkDetailViewController.h"
#include "ui/junk/SystemJunkDetailViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/TableView.h"
#include "ui/largeold/LargeAndOldFileDetailViewController.h"
#include "ui/largeold/LargeOldScenes.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

using namespace junktest;

namespace {

constexpr qint64 MB = 1024 * 1024;

struct OutcomeCase {
    const char *name;
    const char *feature;
    enum Fill {
        Listed,   // records written straight into the window, as a scan leaves them
        Trash,    // the trash scanned, each entry with its .trashinfo
        LargeOld, // the home scanned for large files
    } fill;
};

class CleanOutcomeScreens : public JunkScreenTest, public ::testing::WithParamInterface<OutcomeCase>
{
protected:
    void SetUp() override
    {
        JunkScreenTest::SetUp();
        registerLargeOldScenes();
    }

    // Where the case's files live; what `du` measures.
    QString root() const
    {
        switch (GetParam().fill) {
        case OutcomeCase::Trash: return QFileInfo(trash()).path();
        case OutcomeCase::LargeOld: return home(QStringLiteral("Downloads"));
        case OutcomeCase::Listed: break;
        }
        return home(QStringLiteral("junk"));
    }
    QString file(const char *name) const
    {
        return GetParam().fill == OutcomeCase::Trash ? trash(QLatin1String(name))
                                                     : root() + QLatin1Char('/') + QLatin1String(name);
    }

    // Two files that will go and one that will change, listed and ticked;
    // the result screen in view.
    TwoPaneResultFrame *listAndView()
    {
        const OutcomeCase &c = GetParam();
        const qint64 size = c.fill == OutcomeCase::LargeOld ? 6 * MB : 40'000;
        for (const char *name : {"gone-1.bin", "gone-2.bin", "changed.bin"}) {
            testsupport::writeFile(file(name), QByteArray(size, 'x'));
            if (c.fill == OutcomeCase::Trash)
                testsupport::writeFile(root() + QStringLiteral("/info/%1.trashinfo").arg(QLatin1String(name)),
                                       "[Trash Info]\nPath=/tmp/" + QByteArray(name)
                                           + "\nDeletionDate=2026-01-01T10:00:00\n");
        }
        if (!open(QString::fromUtf8(c.feature)))
            return nullptr;
        if (c.fill == OutcomeCase::Listed)
            return listed();
        if (!scanToCompletion())
            return nullptr;
        scanScreen()->scanBtn->click(); // "View"
        settle();
        ViewController *shown = tab(tabs()->selectedTabViewItemIndex());
        if (auto *largeOld = qobject_cast<LargeAndOldFileDetailViewController *>(shown)) {
            largeOld->leftCategoryBtn->setState(1);
            largeOld->leftCategoryAction(largeOld->leftCategoryBtn);
        }
        return dynamic_cast<TwoPaneResultFrame *>(shown);
    }

    TwoPaneResultFrame *listed()
    {
        std::optional<FeatureInfo> f = feature();
        QList<DetailInfoRef> details;
        int findex = 0;
        for (const char *name : {"gone-1.bin", "gone-2.bin", "changed.bin"}) {
            DetailInfo::Init init{.state = 1,
                                  .findex = findex++,
                                  .title = QLatin1String(name),
                                  .size = 40'000,
                                  .description = {},
                                  .childrenInfos = {}};
            init.url = QUrl::fromLocalFile(file(name));
            init.kind = DetailKind::File;
            DetailInfoRef record = DetailInfo::make(std::move(init));
            record->seen = SeenStat::of(file(name));
            details.append(record);
        }
        f->categoryInfo = {
            CategoryInfo(1, 0, QStringLiteral("Caches"), {}, std::nullopt, 120'000, {}, CategoryKind::Clean, details)};
        window->setFeatureInfo(f);
        Service::ScanStatus::setValue(f->finder, ScanState::end);
        const int results = CleanSuperViewController::tabFor(f->title, CleanSuperViewController::statusEnum::detail);
        tabs()->transition(tabs()->selectedTabViewItemIndex(), results, TabViewController::Transition::SlideLeft);
        settle();
        return dynamic_cast<TwoPaneResultFrame *>(tab(results));
    }
};

TEST_P(CleanOutcomeScreens, TheEndTellsWhatWentWhatStayedAndWhy)
{
    TwoPaneResultFrame *screen = listAndView();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(record(QStringLiteral("changed.bin")));
    // Written to after it was listed: no longer the listed file.
    testsupport::writeFile(file("changed.bin"),
                           QByteArray(GetParam().fill == OutcomeCase::LargeOld ? 7 * MB : 50'000, 'y'));
    const qint64 before = testsupport::usedBytes(root());
    dialogTexts.clear();
    dialogAnswer = 0;

    screen->cleanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([this] { return dialogTexts.contains("Not everything was cleaned"); }));
    settle();

    EXPECT_FALSE(QFile::exists(file("gone-1.bin")));
    EXPECT_FALSE(QFile::exists(file("gone-2.bin")));
    ASSERT_TRUE(QFile::exists(file("changed.bin")));
    if (GetParam().fill == OutcomeCase::Trash) {
        EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/info/gone-1.bin.trashinfo")));
        EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/info/changed.bin.trashinfo")));
    }
    const qint64 gone = before - testsupport::usedBytes(root());
    EXPECT_GT(gone, 0);
    EXPECT_EQ(screen->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(gone));
    EXPECT_EQ(dialogTexts.mid(dialogTexts.indexOf("Not everything was cleaned")),
              (QStringList{"Not everything was cleaned", "1 item(s) changed since the scan and were not deleted."}));
    // The row left lists what the file holds now, not what the scan saw.
    const DetailInfoRef changed = record(QStringLiteral("changed.bin"));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->size, QFileInfo(file("changed.bin")).size());
}

// The outcome is what the footer says until the next scan or clean: a live
// switch between light and dark repaints the screen and keeps it; a tick,
// then, makes the selection the news.
TEST_P(CleanOutcomeScreens, TheOutcomeOutlivesALightDarkSwitch)
{
    TwoPaneResultFrame *screen = listAndView();
    ASSERT_NE(screen, nullptr);
    dialogAnswer = 0;
    screen->cleanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([screen] { return !screen->isCleaning(); }));
    settle();
    const QString told = screen->cleanSizeTextField->text();
    ASSERT_TRUE(told.startsWith(QLatin1String("Cleaned "))) << told.toStdString();
    ASSERT_NE(told, "Cleaned " + ByteCount::string(0));

    for (const char *name : {"NSAppearanceNameDarkAqua", "NSAppearanceNameAqua", "NSAppearanceNameDarkAqua"}) {
        SCOPED_TRACE(name);
        Appearance::shared().setForcedName(QString::fromLatin1(name));
        settle();
        EXPECT_TRUE(screen->cleanSizeTextField->isVisible());
        EXPECT_EQ(screen->cleanSizeTextField->text(), told);
    }

    // A scan started since: its results are the news, not the last clean.
    const qint64 finder = feature()->finder;
    Service::ScanStatus::setValue(finder, ScanState::start);
    Service::ScanStatus::setValue(finder, ScanState::end);
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameAqua"));
    settle();
    EXPECT_FALSE(screen->cleanSizeTextField->isVisible() && screen->cleanSizeTextField->text() == told);
    Appearance::shared().setForcedName(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Screens, CleanOutcomeScreens,
                         ::testing::Values(OutcomeCase{"Photos", "iPhoto Junk", OutcomeCase::Listed},
                                           OutcomeCase{"Mail", "Email Junk", OutcomeCase::Listed},
                                           OutcomeCase{"SystemJunk", "System Junk", OutcomeCase::Listed},
                                           OutcomeCase{"Trash", "Trash Bins", OutcomeCase::Trash},
                                           OutcomeCase{"LargeOld", "Large & Old Files", OutcomeCase::LargeOld}),
                         [](const auto &info) { return std::string(info.param.name); });

class EmptyListScreens : public CleanOutcomeScreens
{
protected:
    // The result screen over an empty category and one that lists a file
    // (kept.bin in Downloads, ticked), as a scan leaves them.
    TwoPaneResultFrame *viewAnEmptyAndAFullCategory()
    {
        const OutcomeCase &c = GetParam();
        testsupport::writeFile(home(QStringLiteral("Downloads/kept.bin")),
                               QByteArray((c.fill == OutcomeCase::LargeOld) ? 6 * MB : 4'000, 'k'));
        if (!open(QString::fromUtf8(c.feature)))
            return nullptr;
        if (c.fill == OutcomeCase::LargeOld) {
            if (!scanToCompletion())
                return nullptr;
            scanScreen()->scanBtn->click(); // "View"
            settle();
            return dynamic_cast<TwoPaneResultFrame *>(tab(tabs()->selectedTabViewItemIndex()));
        }
        std::optional<FeatureInfo> f = feature();
        DetailInfo::Init init{.state = 1,
                              .findex = 0,
                              .title = QStringLiteral("kept.bin"),
                              .size = 4'000,
                              .description = {},
                              .childrenInfos = {}};
        init.url = QUrl::fromLocalFile(home(QStringLiteral("Downloads/kept.bin")));
        init.kind = DetailKind::File;
        DetailInfoRef kept = DetailInfo::make(std::move(init));
        kept->seen = SeenStat::of(home(QStringLiteral("Downloads/kept.bin")));
        // As a scan leaves them: every category ticked, the first one empty.
        f->categoryInfo = {
            CategoryInfo(1, 0, QStringLiteral("Logs"), {}, std::nullopt, 0, {}, CategoryKind::Clean, {}),
            CategoryInfo(1, 1, QStringLiteral("Caches"), {}, std::nullopt, 4'000, {}, CategoryKind::Clean, {kept})};
        window->setFeatureInfo(f);
        Service::ScanStatus::setValue(f->finder, ScanState::end);
        const int results = CleanSuperViewController::tabFor(f->title, CleanSuperViewController::statusEnum::detail);
        tabs()->transition(tabs()->selectedTabViewItemIndex(), results, TabViewController::Transition::SlideLeft);
        settle();
        return dynamic_cast<TwoPaneResultFrame *>(tab(results));
    }
};

// A category that lists nothing says so over its empty list, and its box is
// not ticked while the categories that list something are.
TEST_P(EmptyListScreens, AnEmptyCategorySaysSoAndIsNotTicked)
{
    TwoPaneResultFrame *screen = viewAnEmptyAndAFullCategory();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(feature()->categoryInfo.first().details.isEmpty());
    ASSERT_NE(screen->emptyTextField, nullptr);
    EXPECT_TRUE(screen->emptyTextField->isVisible());
    EXPECT_EQ(screen->emptyTextField->text(), "There is nothing in this category.");

    auto *categories = dynamic_cast<DetailCategoryDD *>(screen->categoryTableView->dataSource());
    ASSERT_NE(categories, nullptr);
    const auto boxOf = [&](int row) {
        QWidget *cell = categories->viewFor(screen->categoryTableView, row);
        auto *box = cell ? cell->findChild<CheckBtn *>() : nullptr;
        return box ? box->state() : -2;
    };
    EXPECT_EQ(boxOf(0), 0);
    if (GetParam().fill != OutcomeCase::LargeOld) {
        EXPECT_EQ(boxOf(1), 1);
        // A category with items hides the line again.
        categories->shouldSelectRow(screen->categoryTableView, 1);
        settle();
        EXPECT_FALSE(screen->emptyTextField->isVisible());
    }
}

// After a clean each empty category says what is true of it: the one the
// clean emptied that nothing is left, the one the scan found empty that it
// holds nothing.
TEST_P(EmptyListScreens, AfterACleanEachEmptyCategorySaysItsOwnLine)
{
    TwoPaneResultFrame *screen = viewAnEmptyAndAFullCategory();
    ASSERT_NE(screen, nullptr);
    if (GetParam().fill == OutcomeCase::LargeOld) {
        screen->leftCategoryBtn->setState(1);
        emit screen->leftCategoryBtn->clicked();
        settle();
    }
    QSet<QString> held;
    const QList<CategoryInfo> listed = feature()->categoryInfo;
    for (const CategoryInfo &category : listed)
        if (!category.details.isEmpty())
            held.insert(category.title);
    ASSERT_FALSE(held.isEmpty());
    ASSERT_LT(held.size(), listed.size());

    dialogAnswer = 0;
    screen->cleanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([screen] { return !screen->isCleaning(); }));
    settle();
    ASSERT_FALSE(QFile::exists(home(QStringLiteral("Downloads/kept.bin"))));

    auto *categories = dynamic_cast<DetailCategoryDD *>(screen->categoryTableView->dataSource());
    ASSERT_NE(categories, nullptr);
    const QList<CategoryInfo> rows = categories->filterCategories;
    ASSERT_EQ(rows.size(), feature()->categoryInfo.size());
    for (int row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(rows.at(row).title.toStdString());
        categories->shouldSelectRow(screen->categoryTableView, row);
        settle();
        ASSERT_TRUE(screen->emptyTextField);
        EXPECT_TRUE(screen->emptyTextField->isVisible());
        EXPECT_EQ(screen->emptyTextField->text(),
                  held.contains(rows.at(row).title) ? "Nothing is left here: everything listed was cleaned."
                                                    : "There is nothing in this category.");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EmptyListScreens,
                         ::testing::Values(OutcomeCase{"Photos", "iPhoto Junk", OutcomeCase::Listed},
                                           OutcomeCase{"Mail", "Email Junk", OutcomeCase::Listed},
                                           OutcomeCase{"SystemJunk", "System Junk", OutcomeCase::Listed},
                                           OutcomeCase{"LargeOld", "Large & Old Files", OutcomeCase::LargeOld}),
                         [](const auto &info) { return std::string(info.param.name); });

// A trash whose files folder is a mount showing the user's Documents is not
// looked into: its empty list says which folder was left and why, in the
// words a clean uses for an item it left there.
class ViewedTrashScreen : public JunkScreenTest
{};

TEST_F(ViewedTrashScreen, TheEmptyListSaysWhichFolderWasLeftAndWhy)
{
    if (const std::string missing = MountSet::unavailable(MountSet::Shown::Bind); !missing.empty())
        GTEST_SKIP() << missing;
    testsupport::writeFile(home(QStringLiteral("Documents/plan.txt")), "the user's");
    testsupport::writeFile(QFileInfo(trash()).path() + QStringLiteral("/info/plan.txt.trashinfo"),
                           "[Trash Info]\nPath=/tmp/plan.txt\n");
    MountSet mounts;
    ASSERT_TRUE(mounts.show(MountSet::Shown::Bind, home(QStringLiteral("Documents")), trash(),
                            volumeRoot.filePath(QStringLiteral("scratch"))));
    ASSERT_TRUE(open(QStringLiteral("Trash Bins")));
    ASSERT_TRUE(scanToCompletion());
    scanScreen()->scanBtn->click(); // "View"
    settle();
    auto *screen = dynamic_cast<TwoPaneResultFrame *>(tab(tabs()->selectedTabViewItemIndex()));
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(record(QStringLiteral("plan.txt")));
    ASSERT_TRUE(screen->emptyTextField);
    EXPECT_TRUE(screen->emptyTextField->isVisible());
    EXPECT_EQ(screen->emptyTextField->text().toStdString(),
              (trash() + " was left: it is a mount that shows "
               + QDir(home(QStringLiteral("Documents"))).canonicalPath() + ", not a folder of its own.")
                  .toStdString());
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("Documents/plan.txt"))));
}

} // namespace

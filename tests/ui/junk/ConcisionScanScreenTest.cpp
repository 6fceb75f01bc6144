/*
 * Exercises the scan screen inside the clean window, from its idle look through progress and
 * completion to the tab that holds the results. The tests open a feature by its title through the
 * fixture, then set the scan state by hand or run a real scan, and read back labels, buttons and
 * the selected tab. Scan state, language, appearance and the chosen folders are reached through
 * static or shared services and not through the window, so a test that changes them has to mind
 * what the next one finds. The last group checks which folder the folder panel opens on.
 */
#include "JunkScreenFixture.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "platform/FullDiskAccess.h"
#include "platform/Paths.h"
#include "engines/duplicates/DuplicateService.h"
#include "engines/similar/SimilarService.h"
#include "support/TestSupport.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/MainWindowController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/DrawCyclesView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/View.h"
#include "ui/kit/OpenPanel.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/kit/UIInfo.h"
#include "ui/shell/RootMainWindowController.h"
#include "core/SwitchLanguageService.h"
#include "platform/Appearance.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>

#include <cmath>

using namespace junktest;

namespace {

class ConcisionScan : public JunkScreenTest
{
protected:
    // Row 0 is the "Found Files" row, with its title in entry 1 and its size in entry 2. A missing
    // entry or another widget type gives null, and the tests use the result without checking it,
    // so a change to the row's layout must be matched here.
    QLabel *foundSize() const { return qobject_cast<QLabel *>(scanScreen()->cateArray.value(0).value(2).data()); }
    // The title of the main button tells the phase: "Scan" before a scan, "View" once there are
    // results.
    QString mainTitle() const { return scanScreen()->scanBtn->attributedTitle().string; }
};

TEST_F(ConcisionScan, TheResultsOpenOnlyAfterAScanHasEnded)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    ConcisionScanViewController *screen = scanScreen();
    EXPECT_EQ(mainTitle(), "Scan");
    // No state is stored for this feature yet, which must count as not ended.
    EXPECT_FALSE(screen->watchAction());
    // A scan that was asked to stop has not ended either, so the selected tab must stay at 4.
    Service::ScanStatus::setValue(feature()->finder, ScanState::suspend);
    EXPECT_FALSE(screen->watchAction());
    settle();
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(), 4);
    // Only this state lets watchAction() move on, here to tab 1. The tab depends on the feature:
    // the tests below expect 5 for duplicates, 6 for large and old files and 7 for similar
    // pictures.
    Service::ScanStatus::setValue(feature()->finder, ScanState::end);
    EXPECT_TRUE(screen->watchAction());
    settle();
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(), 1);
}

TEST_F(ConcisionScan, APressDuringAScanAsksItToStopOnce)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    const qint64 finder = feature()->finder;
    // Written by hand, with no scan running, so that only the button's reaction is tested.
    Service::ScanStatus::setValue(finder, ScanState::start);
    scanScreen()->scanAction();
    EXPECT_EQ(Service::ScanStatus::value(finder), rawValue(ScanState::suspend));
    // The second press finds the state already at suspend and must leave it there, neither
    // resuming nor starting again.
    scanScreen()->scanAction();
    EXPECT_EQ(Service::ScanStatus::value(finder), rawValue(ScanState::suspend));
}

TEST_F(ConcisionScan, ScanningShowsPathPercentAndTheFoundFilesRow)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    ConcisionScanViewController *screen = scanScreen();
    // Forty characters is the longest path shown whole. With a 41st, the label keeps the first 40
    // and adds "...".
    const QString forty(40, QLatin1Char('p'));
    screen->progress(forty, 0);
    settle();
    EXPECT_EQ(screen->scanPath->text(), forty);
    screen->progress(forty + QLatin1Char('q'), 0);
    settle();
    EXPECT_EQ(screen->scanPath->text(), forty + QStringLiteral("..."));

    // Each call adds a step to a running sum, which is shown as a share of 1.1: 0.55 gives 50%,
    // then 0.55 + 0.45 = 1.0 gives 90%, and a further 0.1 reaches 1.1 and 100%.
    screen->showPercent(0.55f);
    settle();
    EXPECT_EQ(screen->scanPercent->text(), "50%");
    screen->showPercent(0.45f);
    settle();
    EXPECT_EQ(screen->scanPercent->text(), "90%");
    screen->showPercent(0.1f);
    settle();
    EXPECT_EQ(screen->scanPercent->text(), "100%");
    // The field holds the share that is shown, not the raw sum of 1.1.
    EXPECT_FLOAT_EQ(screen->percent, 1.0f);

    // The second argument replaces the size shown and is not added to it: 1000 followed by 2000
    // reads as 2000. The first argument does not pick another row, as 0 and 3 both update this
    // one.
    screen->singleDone(0, 1000);
    settle();
    EXPECT_EQ(qobject_cast<QLabel *>(screen->cateArray.value(0).value(1).data())->text(), "Found Files");
    EXPECT_EQ(foundSize()->text(), ByteCount::string(1000));
    screen->singleDone(3, 2000);
    settle();
    EXPECT_EQ(foundSize()->text(), ByteCount::string(2000));
    // A size of -1 clears the label instead of being formatted as a number.
    screen->singleDone(0, -1);
    settle();
    EXPECT_TRUE(foundSize()->text().isEmpty());

    // Once complete, late reports of path and percentage are dropped.
    screen->scanDone();
    screen->progress(QStringLiteral("/late/path"), 0);
    screen->showPercent(0.2f);
    settle();
    EXPECT_EQ(screen->scanPercent->text(), "Complete");
    EXPECT_TRUE(screen->scanPath->text().isEmpty());
    EXPECT_EQ(mainTitle(), "View");
}

TEST_F(ConcisionScan, WithoutFullDiskAccessMailAsksForItAndDoesNotScan)
{
    // Makes access look refused whatever the machine running the test has granted.
    FullDiskAccess::setProbeForTesting([](const QStringList &) { return false; });
    ASSERT_NE(open(QStringLiteral("Email Junk")), nullptr);
    scanScreen()->scanAction();
    settle();
    ASSERT_EQ(env->opened.size(), 1);
    EXPECT_EQ(env->opened.front().toString(), FullDiskAccess::settingsURL().toString());
    EXPECT_TRUE(dialogTexts.contains("Please Add Zentidy to Full Disk Access"));
    // No state at all may be stored, since even a start entry would make the page look busy.
    EXPECT_FALSE(Service::ScanStatus::contains(feature()->finder));
    EXPECT_EQ(mainTitle(), "Scan");

    // Re-scan after an ended scan opens the settings again, without the alert.
    Service::ScanStatus::setValue(feature()->finder, ScanState::end);
    // Cleared so that the check below speaks of the re-scan alone. The list of opened links is
    // kept, which is why it then holds 2.
    dialogTexts.clear();
    // Shown by hand, because the ended state was written directly and no scan has finished on this
    // page.
    scanScreen()->rescanBtn->show();
    scanScreen()->rescanAction();
    settle();
    EXPECT_EQ(env->opened.size(), 2);
    EXPECT_TRUE(dialogTexts.isEmpty());
    // The refused re-scan must leave the earlier results reachable: the button stays and the state
    // is still end.
    EXPECT_TRUE(scanScreen()->rescanBtn->isVisible());
    EXPECT_EQ(Service::ScanStatus::value(feature()->finder), rawValue(ScanState::end));
}

TEST_F(ConcisionScan, TrashBinsNeedNoFullDiskAccess)
{
    // Access is refused on purpose, and the scan must still run to its end without opening the
    // settings.
    FullDiskAccess::setProbeForTesting([](const QStringList &) { return false; });
    testsupport::writeSized(trash(QStringLiteral("old.log")), 3000);
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    ASSERT_TRUE(scanToCompletion());
    EXPECT_TRUE(env->opened.isEmpty());
    EXPECT_EQ(foundSize()->text(), ByteCount::string(3000));
    EXPECT_TRUE(scanScreen()->selectScanPath->isHidden());
}

TEST_F(ConcisionScan, DuplicatesOfferTheFolderOfTheNextScan)
{
    testsupport::writeSized(home(QStringLiteral("a/one.bin")), 700'000);
    testsupport::writeSized(home(QStringLiteral("b/one.bin")), 700'000);
    // The scan path belongs to the service and outlives this window, so it is kept here and put
    // back at the end.
    const QString before = DuplicateService::scanPath();
    DuplicateService::setScanPath(home());
    ASSERT_NE(open(QStringLiteral("Duplicate Finder")), nullptr);
    // A page wide enough for both buttons in one row.
    window->window()->resize(1100, 660);
    settle();
    ASSERT_TRUE(scanToCompletion());
    EXPECT_TRUE(scanScreen()->selectScanPath->isVisible());
    EXPECT_GT(scanScreen()->selectScanPath->x(), scanScreen()->rescanBtn->geometry().right());
    EXPECT_EQ(scanScreen()->selectScanPath->y(), scanScreen()->rescanBtn->y());

    const QString chosen = home(QStringLiteral("a"));
    // Stands in for the folder panel and answers at once, so click() returns with the choice
    // already handled.
    OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &request, const OpenPanel::Completion &done) {
        EXPECT_TRUE(request.canChooseDirectories);
        EXPECT_FALSE(request.canChooseFiles);
        // False means the panel was cancelled. A folder is passed all the same, to show that it is
        // ignored and the path stays at the home folder.
        done(false, {QUrl::fromLocalFile(home(QStringLiteral("b")))});
    });
    scanScreen()->selectScanPath->click();
    EXPECT_EQ(DuplicateService::scanPath(), home());
    OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &, const OpenPanel::Completion &done) {
        done(true, {QUrl::fromLocalFile(chosen)});
    });
    scanScreen()->selectScanPath->click();
    // The presenter refers to local variables of this test, so it must be gone before they are.
    OpenPanel::setPresenterForTesting({});
    EXPECT_EQ(DuplicateService::scanPath(), chosen);
    // Choosing a folder concerns the next scan only, so the results at hand stay open to view.
    EXPECT_EQ(mainTitle(), "View");
    DuplicateService::setScanPath(before);
}

TEST_F(ConcisionScan, SimilarPicturesScanTheChosenFolderAndOpenTheirResults)
{
    // The same picture twice, and one that looks like nothing else.
    QImage picture(96, 72, QImage::Format_RGB32);
    // Red grows with x up to 190 and green with y up to 213, so neither wraps. Blue does: at x =
    // 95, y = 71 the product 6745 leaves 89.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
    testsupport::makeDir(home(QStringLiteral("Shots")));
    ASSERT_TRUE(picture.save(home(QStringLiteral("Shots/beach.png"))));
    ASSERT_TRUE(picture.save(home(QStringLiteral("Shots/beach copy.png"))));
    // Flipped left to right, so red now falls from 190 to 0 across the picture instead of rising.
    ASSERT_TRUE(picture.mirrored(true, false).save(home(QStringLiteral("Shots/other.png"))));

    ASSERT_NE(open(QStringLiteral("Similar Photo")), nullptr);
    // Puts the page in the state of a finished scan, from which rescanAction() starts below. For
    // this route a re-scan needs no full disk access, while a first scan does.
    Service::ScanStatus::setValue(feature()->finder, ScanState::end);
    scanScreen()->selectScanPath->show();
    OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &, const OpenPanel::Completion &done) {
        done(true, {QUrl::fromLocalFile(home(QStringLiteral("Shots")))});
    });
    scanScreen()->selectPathAction();
    OpenPanel::setPresenterForTesting({});
    EXPECT_EQ(SimilarService::path(), home(QStringLiteral("Shots")));

    scanScreen()->rescanAction();
    // The outcome is kept in a variable and asserted only after the path has been reset, because a
    // failed ASSERT leaves the test at once and would skip the reset.
    const bool ended = testsupport::spinUntil([this] { return scanScreen()->scanDoneStatus == 1; });
    settle();
    SimilarService::resetPathForTesting();
    ASSERT_TRUE(ended);
    // Counts the pictures over all categories. More than 0 means that at least one picture was
    // grouped, without fixing how many groups there are.
    qint64 grouped = 0;
    const std::optional<FeatureInfo> scanned = feature();
    for (const CategoryInfo &c : scanned->categoryInfo)
        grouped += c.details.size();
    EXPECT_GT(grouped, 0);
    EXPECT_NE(foundSize()->text(), ByteCount::string(0));
    EXPECT_TRUE(scanScreen()->selectScanPath->isVisible());
    scanScreen()->scanBtn->click();
    settle();
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(), 7);
}

TEST_F(ConcisionScan, AFeatureWithoutAScannerKeepsItsIdleLook)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    // Only the title changes. The finder stays the same, so the state is looked up under the same
    // key, and the kind alone must not lead to a scanner.
    std::optional<FeatureInfo> unknown = feature();
    unknown->title = QStringLiteral("Mystery Files");
    window->setFeatureInfo(unknown);
    scanScreen()->scanBtn->click();
    settle();
    EXPECT_EQ(mainTitle(), "Scan");
    EXPECT_FALSE(Service::ScanStatus::contains(unknown->finder));
    // The press must not leave the page believing that a scan is under way, or the button would be
    // of no more use.
    EXPECT_TRUE(scanScreen()->canScan());
}

TEST_F(ConcisionScan, LargeAndOldFilesScanFromTheButtonAndViewOpensTheirResults)
{
    const QString thesis = home(QStringLiteral("Documents/thesis.odt"));
    // Filed under "5 MB to 100 MB" (age is taken from the creation date, which a test cannot set).
    testsupport::writeSized(thesis, 6 * 1024 * 1024);
    ASSERT_NE(open(QStringLiteral("Large & Old Files")), nullptr);
    // As the shipped registry gives it.
    ASSERT_EQ(feature()->kind, FeatureKind::Clean);
    // Other features share the kind Clean, so a completed scan also shows that the title is enough
    // to find this scanner.
    ASSERT_TRUE(scanToCompletion());
    EXPECT_EQ(Service::ScanStatus::value(feature()->finder), rawValue(ScanState::end));
    EXPECT_EQ(mainTitle(), "View");
    QStringList found;
    // feature() hands a copy; held here, it outlives the loop.
    const std::optional<FeatureInfo> scanned = feature();
    ASSERT_TRUE(scanned);
    for (const CategoryInfo &c : scanned->categoryInfo)
        for (const DetailInfoRef &d : c.details)
            found << d->url.toLocalFile();
    EXPECT_TRUE(found.contains(thesis)) << found.join(',').toStdString();
    EXPECT_FALSE(foundSize()->text().isEmpty());

    scanScreen()->scanBtn->click(); // "View"
    settle();
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(), 6);
}

TEST_F(ConcisionScan, ViewOnDuplicatesAndSimilarPicturesOpensTheirResults)
{
    // Each title is paired with the index of the tab that must show its results.
    const QList<std::pair<QString, int>> features{{QStringLiteral("Duplicate Finder"), 5},
                                                  {QStringLiteral("Similar Photo"), 7}};
    for (const auto &[title, resultTab] : features) {
        SCOPED_TRACE(title.toStdString());
        ASSERT_NE(open(title), nullptr);
        // Takes the place of a finished scan: the click leads to the results only when the state
        // is end, and setView() is called by hand because no scan runs to do it.
        Service::ScanStatus::setValue(feature()->finder, ScanState::end);
        scanScreen()->setView();
        scanScreen()->scanBtn->click();
        settle();
        EXPECT_EQ(tabs()->selectedTabViewItemIndex(), resultTab);
        // Each feature gets a window of its own. The fixture's pointer is cleared after the delete
        // so that nothing reaches the old window through it.
        window->close();
        delete window;
        window = nullptr;
        settle();
    }
}

TEST_F(ConcisionScan, SelectScanPathIsOfferedFromTheStartWhereAFolderIsChosen)
{
    const QList<std::pair<QString, bool>> features{
        {QStringLiteral("Similar Photo"), true}, {QStringLiteral("Duplicate Finder"), true},
        {QStringLiteral("Trash Bins"), false},   {QStringLiteral("Large & Old Files"), false},
        {QStringLiteral("iPhoto Junk"), false},  {QStringLiteral("Email Junk"), false}};
    for (const auto &[title, offered] : features) {
        SCOPED_TRACE(title.toStdString());
        ASSERT_NE(open(title), nullptr);
        // With no state stored, the button's visibility can only come from the feature and not
        // from an earlier scan.
        ASSERT_FALSE(Service::ScanStatus::contains(feature()->finder));
        EXPECT_EQ(scanScreen()->selectScanPath->isVisible(), offered);
        if (offered) {
            EXPECT_EQ(scanScreen()->selectScanPath->toolTip(), "Select Scan Path");
        }
        window->close();
        delete window;
        window = nullptr;
        settle();
    }
}

TEST_F(ConcisionScan, ReScanAndSelectScanPathShowTheirWholeTitlesAt900PixelsInEveryLanguage)
{
    ASSERT_NE(open(QStringLiteral("Duplicate Finder")), nullptr);
    window->window()->resize(900, 620);
    // Set by hand after the page was opened. The loop then expects both buttons to be visible once
    // the language has changed, although no scan has run.
    Service::ScanStatus::setValue(feature()->finder, ScanState::end);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.toStdString());
        SwitchLanguageService::changeLanguage(language);
        settle();
        ConcisionScanViewController *screen = scanScreen();
        ASSERT_TRUE(screen->rescanBtn->isVisible());
        ASSERT_TRUE(screen->selectScanPath->isVisible());
        const QRect page = screen->rect();
        for (Button *button :
             {static_cast<Button *>(screen->rescanBtn), static_cast<Button *>(screen->selectScanPath)}) {
            SCOPED_TRACE(button->text().toStdString());
            // Measured with the button's own font, in which a narrower button could not show the
            // whole title. The longest translation decides whether the row still fits at this
            // width.
            EXPECT_GE(button->width(), QFontMetrics(button->font()).horizontalAdvance(button->text()));
            EXPECT_TRUE(page.contains(button->geometry())) << button->geometry().right() << " > " << page.right();
            EXPECT_FALSE(button->geometry().intersects(screen->scanBtn->geometry()));
        }
        EXPECT_FALSE(screen->rescanBtn->geometry().intersects(screen->selectScanPath->geometry()));
    }
    // The language is shared by the whole process, and other tests compare English titles such as
    // "Scan" and "View".
    SwitchLanguageService::changeLanguage(QStringLiteral("en"));
    settle();
}

TEST_F(ConcisionScan, CompleteStaysInsideTheRingInEveryLanguage)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    ConcisionScanViewController *screen = scanScreen();
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ru")}) {
        SCOPED_TRACE(language.toStdString());
        SwitchLanguageService::changeLanguage(language);
        // Called again for each language, so the word is laid out afresh in that translation
        // before it is measured.
        screen->scanDone();
        settle();
        QLabel *complete = screen->scanPercent;
        ASSERT_EQ(complete->text(), SwitchLanguageService::getLocalString(QStringLiteral("Complete")));
        // The text's box, placed as the label centres it.
        const QFontMetrics metrics(complete->font());
        const QSize text(metrics.horizontalAdvance(complete->text()), metrics.height());
        const QRect box(complete->geometry().center() - QPoint(text.width() / 2, text.height() / 2), text);
        // The opening of the sweep ring: radius 122 less half its 26-point width.
        const QPointF centre = QRectF(screen->scanCircleBgView->geometry()).center();
        // QRect's right and bottom are the last pixel inside, one short of the true edge: a box at
        // x = 10 with width 60 has right() 69 and ends at 70. Hence the added 1 on those sides.
        for (const QPointF corner :
             {QPointF(box.topLeft()), QPointF(box.topRight()) + QPointF(1, 0),
              QPointF(box.bottomLeft()) + QPointF(0, 1), QPointF(box.bottomRight()) + QPointF(1, 1)}) {
            const QPointF d = corner - centre;
            // The point of a box farthest from a given centre is one of its corners, so four
            // corners within 122 - 13 = 109 put the whole text inside the ring.
            EXPECT_LT(std::hypot(d.x(), d.y()), 109.0) << corner.x() << "," << corner.y();
        }
        EXPECT_FALSE(box.intersects(screen->scanCircleImageView->geometry()));
    }
    SwitchLanguageService::changeLanguage(QStringLiteral("en"));
    settle();
}

TEST_F(ConcisionScan, AnAppearanceChangeRepaintsPageRingsAndTextsEvenDuringAScan)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    ConcisionScanViewController *screen = scanScreen();
    // Only the state says that a scan is running. The calls below supply the percentage, size and
    // path that the repaint must keep.
    Service::ScanStatus::setValue(feature()->finder, ScanState::start);
    screen->showPercent(0.55f);
    screen->singleDone(0, 1000);
    screen->progress(QStringLiteral("/home/tester/Pictures"), 0);
    settle();
    // Taken before the changes, so the check holds whatever title the button has at this point.
    const QString titleDuringScan = mainTitle();
    const auto label = [screen](int i) { return qobject_cast<QLabel *>(screen->cateArray.value(0).value(i).data()); };
    // Going through both names guarantees at least one real change, whichever appearance the test
    // starts in.
    for (const char *name : {"NSAppearanceNameDarkAqua", "NSAppearanceNameAqua"}) {
        SCOPED_TRACE(name);
        Appearance::shared().setForcedName(QString::fromLatin1(name));
        settle();
        EXPECT_EQ(UIInfo::colorModel(), QString::fromLatin1(name).contains("Dark") ? "Dark" : "Light");
        EXPECT_EQ(screen->palette().color(QPalette::Window), UIInfo::nsColor(QStringLiteral("clean_main_bg_color")));
        // Expected colours are read after the switch, so they belong to the new appearance and the
        // test need not name any colour itself.
        const QColor percent = UIInfo::nsMyUI(QStringLiteral("scanning_percent_font")).color();
        EXPECT_EQ(screen->scanPercent->palette().color(QPalette::WindowText), percent);
        EXPECT_EQ(screen->scanPath->palette().color(QPalette::WindowText),
                  UIInfo::nsMyUI(QStringLiteral("scanning_path_font")).color());
        EXPECT_EQ(label(1)->palette().color(QPalette::WindowText),
                  UIInfo::nsMyUI(QStringLiteral("scanning_category_font")).color());
        EXPECT_EQ(screen->animaCycle->gradientColor,
                  UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_scanCycle_gradual")));
        // Both optionals are dereferenced below, so the test must stop here if either is empty.
        ASSERT_TRUE(screen->middleEdgeBg->rootLayer().has_value());
        ASSERT_TRUE(screen->middleEdgeBg->rootLayer()->gradient.has_value());
        EXPECT_EQ(screen->middleEdgeBg->rootLayer()->gradient->colors,
                  UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_middleEdgeCycle_gradual")));
        // The scan's own look stays.
        EXPECT_EQ(mainTitle(), titleDuringScan);
        EXPECT_EQ(screen->scanPercent->text(), "50%");
    }
    // Gives up the forced appearance, which is held by a shared object and would otherwise stay
    // for later tests.
    Appearance::shared().setForcedName(std::nullopt);
    settle();
}

} // namespace

namespace {

struct StartFolderCase {
    const char *name;
    const char *feature;
    const char *chosen;   // the folder chosen before, relative to the home; empty: none
    bool chosenRemoved;   // that folder is gone since
    const char *expected; // relative to the home; "<pictures>": the Pictures folder
};

// The base fixture is already a gtest Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class SelectScanPathStart : public ConcisionScan, public ::testing::WithParamInterface<StartFolderCase>
{};

} // namespace

// "Select Scan Path" opens where the next scan would look, never in the
// process's working folder.
TEST_P(SelectScanPathStart, OpensOnTheFolderOfTheNextScan)
{
    const StartFolderCase &c = GetParam();
    // Both services keep a chosen folder between tests, and the "first time" cases hold only when
    // nothing has been chosen.
    DuplicateService::resetForTesting();
    SimilarService::resetPathForTesting();
    const QString pictures = Paths::current().path(Paths::Location::Pictures);
    // Created up front, so that "SimilarFirstTime" can expect a folder that exists.
    testsupport::makeDir(pictures);
    ASSERT_NE(open(QString::fromUtf8(c.feature)), nullptr);
    QList<OpenPanel::Request> asked;
    // An empty string means no earlier choice, and the panel is then opened just once.
    if (*c.chosen) {
        testsupport::makeDir(home(QString::fromUtf8(c.chosen)));
        OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &, const OpenPanel::Completion &done) {
            done(true, {QUrl::fromLocalFile(home(QString::fromUtf8(c.chosen)))});
        });
        scanScreen()->selectPathAction();
        // Removed only after it was chosen, so the service still holds a path that no longer
        // exists when the panel opens again.
        if (c.chosenRemoved) {
            ASSERT_TRUE(QDir(home(QString::fromUtf8(c.chosen))).removeRecursively());
        }
    }
    // Replaces the presenter that made the choice. This one notes the request and cancels, so the
    // starting folder can be read without changing anything.
    OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &request, const OpenPanel::Completion &done) {
        asked << request;
        done(false, {});
    });
    scanScreen()->selectPathAction();
    OpenPanel::setPresenterForTesting({});
    // Both services are reset before the checks, since a failed ASSERT would leave the test and
    // carry the choice into the next one.
    DuplicateService::resetForTesting();
    SimilarService::resetPathForTesting();
    ASSERT_EQ(asked.size(), 1);
    // An empty expected value stands for the home folder itself.
    const QString expected =
        QLatin1String(c.expected) == QLatin1String("<pictures>") ? pictures : home(QString::fromUtf8(c.expected));
    // Both sides are normalised, so a trailing or doubled slash does not count as a difference.
    EXPECT_EQ(QDir::cleanPath(asked[0].directory), QDir::cleanPath(expected));
    EXPECT_NE(QDir::cleanPath(asked[0].directory), QDir::cleanPath(QDir::currentPath()));
}

// With no usable choice the two features differ: duplicates start in the home folder, also when
// the chosen "Old" has been removed, while similar pictures start in Pictures.
INSTANTIATE_TEST_SUITE_P(
    Features, SelectScanPathStart,
    ::testing::Values(StartFolderCase{"DuplicatesFirstTime", "Duplicate Finder", "", false, ""},
                      StartFolderCase{"DuplicatesAfterAChoice", "Duplicate Finder", "Work/photos", false,
                                      "Work/photos"},
                      StartFolderCase{"DuplicatesChoiceGone", "Duplicate Finder", "Old", true, ""},
                      StartFolderCase{"SimilarFirstTime", "Similar Photo", "", false, "<pictures>"},
                      StartFolderCase{"SimilarAfterAChoice", "Similar Photo", "Shots", false, "Shots"}),
    [](const auto &info) { return std::string(info.param.name); });

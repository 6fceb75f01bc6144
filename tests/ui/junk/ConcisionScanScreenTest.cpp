#include "JunkScreenFixture.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "platform/FullDiskAccess.h"
#include "engines/duplicates/DuplicateService.h"
#include "engines/similar/SimilarService.h"
#include "support/TestSupport.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/MainWindowController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/OpenPanel.h"

#include <QImage>
#include <QLabel>

using namespace junktest;

namespace {

class ConcisionScan : public JunkScreenTest
{
protected:
    QLabel *foundSize() const
    {
        return qobject_cast<QLabel *>(scanScreen()->cateArray.value(0).value(2).data());
    }
    QString mainTitle() const { return scanScreen()->scanBtn->attributedTitle().string; }
};

TEST_F(ConcisionScan, TheResultsOpenOnlyAfterAScanHasEnded)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    ConcisionScanViewController *screen = scanScreen();
    EXPECT_EQ(mainTitle(), "Scan");
    EXPECT_FALSE(screen->watchAction());
    Service::ScanStatus::setValue(feature()->finder, ScanState::suspend);
    EXPECT_FALSE(screen->watchAction());
    settle();
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(), 4);
    Service::ScanStatus::setValue(feature()->finder, ScanState::end);
    EXPECT_TRUE(screen->watchAction());
    settle();
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(), 1);
}

TEST_F(ConcisionScan, APressDuringAScanAsksItToStopOnce)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    const qint64 finder = feature()->finder;
    Service::ScanStatus::setValue(finder, ScanState::start);
    scanScreen()->scanAction();
    EXPECT_EQ(Service::ScanStatus::value(finder), rawValue(ScanState::suspend));
    scanScreen()->scanAction();
    EXPECT_EQ(Service::ScanStatus::value(finder), rawValue(ScanState::suspend));
}

TEST_F(ConcisionScan, ScanningShowsPathPercentAndTheFoundFilesRow)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    ConcisionScanViewController *screen = scanScreen();
    const QString forty(40, QLatin1Char('p'));
    screen->progress(forty, 0);
    settle();
    EXPECT_EQ(screen->scanPath->text(), forty);
    screen->progress(forty + QLatin1Char('q'), 0);
    settle();
    EXPECT_EQ(screen->scanPath->text(), forty + QStringLiteral("..."));

    screen->showPercent(0.55f);
    settle();
    EXPECT_EQ(screen->scanPercent->text(), "50%");
    screen->showPercent(0.45f);
    settle();
    EXPECT_EQ(screen->scanPercent->text(), "90%");
    screen->showPercent(0.1f);
    settle();
    EXPECT_EQ(screen->scanPercent->text(), "100%");
    EXPECT_FLOAT_EQ(screen->percent, 1.0f);

    screen->singleDone(0, 1000);
    settle();
    EXPECT_EQ(qobject_cast<QLabel *>(screen->cateArray.value(0).value(1).data())->text(), "Found Files");
    EXPECT_EQ(foundSize()->text(), ByteCount::string(1000));
    screen->singleDone(3, 2000);
    settle();
    EXPECT_EQ(foundSize()->text(), ByteCount::string(2000));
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
    FullDiskAccess::setProbeForTesting([](const QStringList &) { return false; });
    ASSERT_NE(open(QStringLiteral("Email Junk")), nullptr);
    scanScreen()->scanAction();
    settle();
    ASSERT_EQ(env->opened.size(), 1);
    EXPECT_EQ(env->opened.front().toString(), FullDiskAccess::settingsURL().toString());
    EXPECT_TRUE(dialogTexts.contains("Please Add Zentidy to Full Disk Access"));
    EXPECT_FALSE(Service::ScanStatus::contains(feature()->finder));
    EXPECT_EQ(mainTitle(), "Scan");

    // Re-scan after an ended scan opens the settings again, without the alert.
    Service::ScanStatus::setValue(feature()->finder, ScanState::end);
    dialogTexts.clear();
    scanScreen()->rescanBtn->show();
    scanScreen()->rescanAction();
    settle();
    EXPECT_EQ(env->opened.size(), 2);
    EXPECT_TRUE(dialogTexts.isEmpty());
    EXPECT_TRUE(scanScreen()->rescanBtn->isVisible());
    EXPECT_EQ(Service::ScanStatus::value(feature()->finder), rawValue(ScanState::end));
}

TEST_F(ConcisionScan, TrashBinsNeedNoFullDiskAccess)
{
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
    const QString before = DuplicateService::scanPath();
    DuplicateService::setScanPath(home());
    ASSERT_NE(open(QStringLiteral("Duplicate Finder")), nullptr);
    ASSERT_TRUE(scanToCompletion());
    EXPECT_TRUE(scanScreen()->selectScanPath->isVisible());
    EXPECT_GT(scanScreen()->selectScanPath->x(), scanScreen()->rescanBtn->geometry().right());

    const QString chosen = home(QStringLiteral("a"));
    OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &request, const OpenPanel::Completion &done) {
        EXPECT_TRUE(request.canChooseDirectories);
        EXPECT_FALSE(request.canChooseFiles);
        done(false, {QUrl::fromLocalFile(home(QStringLiteral("b")))});
    });
    scanScreen()->selectScanPath->click();
    EXPECT_EQ(DuplicateService::scanPath(), home());
    OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &, const OpenPanel::Completion &done) {
        done(true, {QUrl::fromLocalFile(chosen)});
    });
    scanScreen()->selectScanPath->click();
    OpenPanel::setPresenterForTesting({});
    EXPECT_EQ(DuplicateService::scanPath(), chosen);
    EXPECT_EQ(mainTitle(), "View");
    DuplicateService::setScanPath(before);
}

TEST_F(ConcisionScan, SimilarPicturesScanTheChosenFolderAndOpenTheirResults)
{
    // The same picture twice, and one that looks like nothing else.
    QImage picture(96, 72, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
    testsupport::makeDir(home(QStringLiteral("Shots")));
    ASSERT_TRUE(picture.save(home(QStringLiteral("Shots/beach.png"))));
    ASSERT_TRUE(picture.save(home(QStringLiteral("Shots/beach copy.png"))));
    ASSERT_TRUE(picture.mirrored(true, false).save(home(QStringLiteral("Shots/other.png"))));

    ASSERT_NE(open(QStringLiteral("Similar Photo")), nullptr);
    Service::ScanStatus::setValue(feature()->finder, ScanState::end);
    scanScreen()->selectScanPath->show();
    OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &, const OpenPanel::Completion &done) {
        done(true, {QUrl::fromLocalFile(home(QStringLiteral("Shots")))});
    });
    scanScreen()->selectPathAction();
    OpenPanel::setPresenterForTesting({});
    EXPECT_EQ(SimilarService::path(), home(QStringLiteral("Shots")));

    scanScreen()->rescanAction();
    const bool ended = testsupport::spinUntil([this] { return scanScreen()->scanDoneStatus == 1; });
    settle();
    SimilarService::resetPathForTesting();
    ASSERT_TRUE(ended);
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

} // namespace

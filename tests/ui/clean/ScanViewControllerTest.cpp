/*
 * Presses the buttons of the scan screen on small folders of sized files and checks its titles,
 * sizes, stored results and access questions. A test builds a feature with junkFeature() and opens
 * it through the fixture. The tests of a full scan then wait twice: first for the shared status
 * under the feature's finder number to read end, then for the screen's own scanDoneStatus to
 * become 1. The access cases replace the probe and the address opener, and the progress and row
 * tests call the screen's methods directly.
 */
#include "CleanTestEnvironment.h"

#include "core/ByteCount.h"
#include "platform/Workspace.h"
#include "support/TestSupport.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/ScanViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ScanAnimationView.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <unistd.h>

using namespace cleantest;

namespace {

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path + '/');
}

// A System Junk feature over folders of a temporary home: each category
// walks one folder of sized files.
FeatureInfo junkFeature(const QString &home, qint64 finder = 0, const QString &title = QStringLiteral("System Junk"))
{
    // Row 0 gets f0 and f1 of 1000 and 2000 bytes, row 1 a single f0 of 500. The scan tests count
    // on these numbers, so a change here means a change there.
    const QList<std::pair<QString, QList<qint64>>> folders{{"cache", {1000, 2000}}, {"logs", {500}}};
    QList<CategoryURL> urls;
    QList<CategoryInfo> categories;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString dir = home + '/' + folders[i].first;
        testsupport::makeDir(dir);
        for (qsizetype f = 0; f < folders[i].second.size(); ++f)
            testsupport::writeSized(dir + QStringLiteral("/f%1").arg(f), folders[i].second[f]);
        urls << CategoryURL(i, {urlInfo(1, folderURL(dir), "Folder")}, "icon");
        categories << CategoryInfo(1, i, folders[i].first == "cache" ? "User Cache Files" : "User Log Files",
                                   "UserCache", std::nullopt, 0, {}, CategoryKind::Clean, {});
    }
    return FeatureInfo(finder, FeatureKind::Clean, 1, "SystemJunk", std::nullopt, title, "Remove caches and logs.",
                       urls, categories);
}

class ScanScreen : public ::testing::Test
{
protected:
    // Fills window and tabs, which are null before it, so call it ahead of any check that uses
    // them. The casts give null if the scene's children are of other types.
    ScanViewController *open(const FeatureInfo &feature)
    {
        window = env.openWindow(feature);
        tabs = qobject_cast<CleanBottomTabViewController *>(window->contentViewController()->childViewController(1));
        return qobject_cast<ScanViewController *>(tabs->childViewController(0));
    }
    bool waitForEnd(qint64 finder)
    {
        // Gives up after ten seconds and returns false. It reads the shared status, so after a
        // re-scan it relies on the press having moved the status off the earlier end.
        return testsupport::spinUntil([&] { return Service::ScanStatus::value(finder) == rawValue(ScanState::end); },
                                      std::chrono::seconds(10));
    }
    static QString title(ScanViewController *s) { return s->scanBtn->attributedTitle().string; }
    static QString sizeText(ScanViewController *s, qint64 row)
    {
        auto *label = qobject_cast<QLabel *>(s->cateArray.value(row).value(2));
        return label ? label->text() : QStringLiteral("<none>");
    }

    CleanEnvironment env;
    MainWindowController *window = nullptr;
    CleanBottomTabViewController *tabs = nullptr;
    // Initialised from env, so it has to stay declared below it.
    QString home = env.temp.filePath("home");
};

TEST_F(ScanScreen, FromScanToStopToViewOnAFixtureHome)
{
    ScanViewController *s = open(junkFeature(home));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->finder(), 0);
    EXPECT_EQ(title(s), "Scan");
    EXPECT_TRUE(s->rescanBtn->isHidden());
    EXPECT_EQ(s->titleLabel->text(), "System Junk");
    ASSERT_EQ(s->cateArray.size(), 2);
    EXPECT_EQ(sizeText(s, 0), "") << "never scanned: rows without sizes";

    s->scanBtn->click();
    EXPECT_EQ(title(s), "Stop");
    EXPECT_EQ(s->scanDoneStatus, 0);
    EXPECT_EQ(Service::ScanStatus::value(0), rawValue(ScanState::start)) << "written before the scan is queued";
    ASSERT_TRUE(waitForEnd(0));
    // The status can read end before the screen has handled it, so the title and the sizes are
    // checked after the screen's own flag.
    testsupport::spinUntil([&] { return s->scanDoneStatus == 1; }, std::chrono::seconds(5));

    EXPECT_EQ(title(s), "View");
    EXPECT_FALSE(s->rescanBtn->isHidden());
    EXPECT_EQ(s->scanPercent->text(), "Complete");
    EXPECT_EQ(s->scanPath->text(), "");
    const auto feature = window->featureInfo();
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->categoryInfo[0].details.size(), 2);
    EXPECT_GE(feature->categoryInfo[0].size, 3000);
    EXPECT_EQ(sizeText(s, 0), ByteCount::string(feature->categoryInfo[0].size));
    EXPECT_EQ(sizeText(s, 1), ByteCount::string(feature->categoryInfo[1].size));

    s->scanBtn->click();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 1) << "View shows the result screen";
    auto *root = qobject_cast<CleanRootViewController *>(window->contentViewController());
    EXPECT_EQ(root->viewStatus.value("System Junk"), CleanSuperViewController::statusEnum::detail);
}

TEST_F(ScanScreen, ASecondPressStopsTheScanInsteadOfStartingAnother)
{
    ScanViewController *s = open(junkFeature(home));
    s->scanBtn->click();
    // Pressed again straight away, with no wait between, while the button still reads "Stop". The
    // press writes suspend; the end status comes later, once the scan has wound down.
    s->scanBtn->click();
    EXPECT_EQ(Service::ScanStatus::value(0), rawValue(ScanState::suspend));
    EXPECT_EQ(title(s), "Stop") << "keeps Stop until the scan has ended";
    ASSERT_TRUE(waitForEnd(0));
    testsupport::spinUntil([&] { return s->scanDoneStatus == 1; }, std::chrono::seconds(5));
    EXPECT_EQ(title(s), "View");
    EXPECT_FALSE(s->rescanBtn->isHidden());

    // The screen shown again after a stop: the scanned-before look.
    s->setView();
    EXPECT_EQ(title(s), "View");
}

TEST_F(ScanScreen, ReScanReplacesTheResults)
{
    ScanViewController *s = open(junkFeature(home));
    s->scanBtn->click();
    ASSERT_TRUE(waitForEnd(0));
    testsupport::spinUntil([&] { return s->scanDoneStatus == 1; }, std::chrono::seconds(5));
    // The logs folder now holds f0 and more. Two details mean the list was replaced; appending to
    // the first result would give 1 + 2 = 3.
    testsupport::writeSized(home + "/logs/more", 4000);
    s->rescanBtn->click();
    EXPECT_TRUE(s->rescanBtn->isHidden());
    EXPECT_FALSE(s->rescanBtn->isEnabled()) << "no second scan while one runs";
    EXPECT_EQ(title(s), "Stop");
    ASSERT_TRUE(waitForEnd(0));
    testsupport::spinUntil([&] { return s->scanDoneStatus == 1; }, std::chrono::seconds(5));
    EXPECT_EQ(window->featureInfo()->categoryInfo[1].details.size(), 2);
}

// --- Full Disk Access ---

struct AccessCase {
    const char *name;
    qint64 finder;
    bool rescan; // the press is "Re-scan" after a first scan
    bool granted;
    bool settingsOpen; // the desktop takes the settings address
    // This and the two fields below are expected results; the fields above are the setup. The test
    // checks whether a probe ran, not how many did.
    bool probes;
    bool alert;
    bool scans;
};

class FullDiskAccessPath : public ScanScreen, public ::testing::WithParamInterface<AccessCase>
{};

TEST_P(FullDiskAccessPath, ProbesRefusesAndAlertsAsTheFeatureNeeds)
{
    const auto &c = GetParam();
    int probes = 0;
    FullDiskAccess::setProbeForTesting([&](const QStringList &) {
        ++probes;
        return c.granted;
    });
    Workspace::setOpenerForTesting([&](const QUrl &url) {
        env.opened << url;
        return c.settingsOpen;
    });
    ScanViewController *s = open(junkFeature(home, c.finder));
    if (c.rescan) {
        // Writes the end status by hand and sets the view up again, so the "Re-scan" press can be
        // tested without running a first scan.
        Service::ScanStatus::setValue(c.finder, ScanState::end);
        s->setView();
        s->rescanBtn->click();
    } else {
        s->scanBtn->click();
    }
    EXPECT_EQ(probes > 0, c.probes);
    EXPECT_EQ(env.dialogs.size(), c.alert ? 1 : 0);
    if (c.alert) {
        EXPECT_EQ(env.dialogs[0].title, ScanViewController::fullDiskAccessTitle);
        EXPECT_EQ(env.dialogs[0].text, ScanViewController::fullDiskAccessText);
    }
    if (!c.granted && c.probes) {
        EXPECT_EQ(env.opened.value(0), FullDiskAccess::settingsURL());
    }
    EXPECT_EQ(title(s) == "Stop", c.scans);
    // Waits so that the scan does not run on after the test's folders and stubs are gone. A
    // feature without a scanner has no scan to wait for, and waiting would cost the full ten
    // seconds.
    if (c.scans && ScanViewController::scannerFor(c.finder)) {
        EXPECT_TRUE(waitForEnd(c.finder));
    }
}

// The alert needs a first press, a refused probe and settings that opened. Finder 4 is probed on a
// first press but not on a re-scan, while finder 2 is probed on a re-scan, where a refusal stops
// the scan without a dialog.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullDiskAccessPath,
    ::testing::Values(AccessCase{"system_junk_never_probes", 0, false, false, true, false, false, true},
                      AccessCase{"itunes_refused", 4, false, false, true, true, true, false},
                      AccessCase{"itunes_refused_settings_not_opened", 4, false, false, false, true, false, false},
                      AccessCase{"itunes_granted", 4, false, true, true, true, false, true},
                      AccessCase{"rescan_itunes_not_probed", 4, true, false, true, false, false, true},
                      AccessCase{"rescan_mail_refused_without_alert", 2, true, false, true, true, false, false},
                      AccessCase{"similar_photo_has_no_scanner_here", 3, false, true, true, true, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FullDiskAccessProbe, ARefusedFolderMeansNotGranted)
{
    QTemporaryDir temp;
    const QString open = temp.filePath("open"), closed = temp.filePath("closed");
    testsupport::makeDir(open);
    testsupport::makeDir(closed);
    EXPECT_TRUE(FullDiskAccess::isGranted({open, temp.filePath("missing"), QString()}));
    QFile::setPermissions(closed, QFileDevice::WriteOwner);
    if (::geteuid() != 0) { // root lists any folder
        EXPECT_FALSE(FullDiskAccess::isGranted({open, closed}));
    }
    // Given back so that QTemporaryDir can remove the folder at the end.
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// --- progress ---

TEST_F(ScanScreen, ThePercentageNeverReadsMoreThanAHundred)
{
    ScanViewController *s = open(junkFeature(home));
    // Each call adds its value scaled by 0.9: 0.5 gives 0.45, the second call 0.90, and the third
    // sum of 1.35 is held at 1.0.
    s->showPercent(0.5f);
    EXPECT_EQ(s->scanPercent->text(), "45%");
    EXPECT_FLOAT_EQ(s->animaCycle->toValue, 0.45f);
    s->showPercent(0.5f);
    EXPECT_EQ(s->scanPercent->text(), "90%");
    s->showPercent(0.5f);
    EXPECT_EQ(s->scanPercent->text(), "100%");
    EXPECT_FLOAT_EQ(s->percent, 1.0f);
    s->scanDone();
    s->showPercent(0.5f);
    EXPECT_EQ(s->scanPercent->text(), "Complete") << "nothing after the end";
    EXPECT_FLOAT_EQ(s->percent, 1.0f);
}

TEST_F(ScanScreen, LongPathsAreCutAfterForty)
{
    ScanViewController *s = open(junkFeature(home));
    const QString forty(40, 'a');
    s->progress(forty, 0);
    EXPECT_EQ(s->scanPath->text(), forty);
    s->progress(forty + 'b', 0);
    EXPECT_EQ(s->scanPath->text(), forty + "...");
}

struct FrameCase {
    int count;
    QList<double> offsets; // y minus the area's middle, per row
};

class RowFrames : public ScanScreen, public ::testing::WithParamInterface<FrameCase>
{};

TEST_P(RowFrames, RowsStackAroundTheMiddle)
{
    ScanViewController *s = open(junkFeature(home));
    const double middle = s->categoryCustomView->height() / 2.0;
    for (int i = 0; i < GetParam().offsets.size(); ++i)
        EXPECT_DOUBLE_EQ(s->calculateFrame(i, GetParam().count).y() - middle, GetParam().offsets[i]) << i;
}

// Rows lie 27 apart, each with a smaller y than the one before: three rows give 13.5, -13.5 and
// -40.5. Two more rows raise the first y by 27, as from -8.5 for two to 18.5 for four. A count of
// 0 places row 0 as a count of 1 does.
INSTANTIATE_TEST_SUITE_P(Counts, RowFrames,
                         ::testing::Values(FrameCase{0, {-13.5}}, FrameCase{1, {-13.5}}, FrameCase{2, {-8.5, -35.5}},
                                           FrameCase{3, {13.5, -13.5, -40.5}},
                                           FrameCase{4, {18.5, -8.5, -35.5, -62.5}}),
                         [](const auto &info) { return "rows" + std::to_string(info.param.count); });

TEST_F(ScanScreen, OutsideAWindowTheScreenIsEmptyAndNeverScanned)
{
    // Built with no window around it, the screen has no delegate and reports finder -1; the press
    // must then leave the title alone.
    ScanViewController s;
    s.resize(900, 540);
    s.show();
    EXPECT_EQ(s.finder(), -1);
    EXPECT_EQ(s.delegate(), nullptr);
    EXPECT_EQ(title(&s), "Scan");
    EXPECT_TRUE(s.cateArray.isEmpty());
    s.scanBtn->click();
    EXPECT_EQ(title(&s), "Scan") << "no feature: nothing starts";
}

} // namespace

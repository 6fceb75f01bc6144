// The privacy result screen's trace rows: what a row shows, which rows can
// reveal or open what they point at, and what that button does.
#include "../toolkit/ToolKitTestEnvironment.h"

#include "core/DetailInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "platform/Workspace.h"
#include "support/TestSupport.h"
#include "ui/kit/Button.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/UIUtil.h"
#include "ui/privacy/PrivacyDetailLists.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace toolkittest;

namespace {

// Builds a childless trace of 512 bytes, the size the row test expects to read back as "512
// bytes". With an empty address init.url is left at its default and not set to an empty one.
DetailInfoRef trace(const QString &title, DetailKind kind, const QUrl &url = {})
{
    DetailInfo::Init init{.state = 0, .findex = 0, .title = title, .size = 512, .description = {}, .childrenInfos = {}};
    init.kind = kind;
    if (!url.isEmpty())
        init.url = url;
    return DetailInfo::make(std::move(init));
}

struct TitleCase {
    const char *name;
    QString title;
    QString shown;
};

class Titles : public ::testing::TestWithParam<TitleCase>
{
protected:
    ToolKitEnvironment env;
};

// The limit applies to the title before the dots are added: 41 units become 40 plus "...", which
// is 43 in all.
TEST_P(Titles, LongTitlesAreCutAtFortyUtf16Units)
{
    EXPECT_EQ(PrivacyDetailDetailDD::shownTitle(*trace(GetParam().title, DetailKind::PrivacyFile)), GetParam().shown);
}

// Exactly at the limit, so it must come back whole, while one more unit must bring the cut.
const QString forty(40, QLatin1Char('x'));
// Twenty characters outside the basic plane: forty UTF-16 units.
const QString wide = QString::fromUtf8("\xF0\x9F\x8D\xAA").repeated(20);

// The last case has only 21 characters but 41 units. Its cut after unit 40 falls between two
// characters, so no surrogate pair is split.
INSTANTIATE_TEST_SUITE_P(Cases, Titles,
                         ::testing::Values(TitleCase{"forty_units_whole", forty, forty},
                                           TitleCase{"fortyone_units_cut", forty + "y", forty + "..."},
                                           TitleCase{"wide_characters_count_twice", wide + "a", wide + "..."}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PrivacyHeldKind, AKindTheBrowserHeldSaysSoAndOthersDoNot)
{
    ToolKitEnvironment env;
    CategoryInfo chrome = PrivacyInfos::categorySkeleton("Chrome", "chrome", "");
    // Only the cookies are marked. The loop then checks both directions: the note must be on that
    // group and on none of the others.
    PrivacyInfos::markHeldByBrowser(chrome, PrivacyInfos::BowserList::Cookie);
    for (const DetailInfoRef &group : chrome.details) {
        const bool held = group->title == "Cookies";
        EXPECT_EQ(PrivacyDetailDetailDD::shownTitle(*group).contains(PrivacyDetailDetailDD::heldNote()), held)
            << group->title.toStdString();
    }
}

struct WatchCase {
    const char *name;
    DetailKind kind;
    bool button;
};

class WatchButtons : public ::testing::TestWithParam<WatchCase>
{
protected:
    ToolKitEnvironment env;
};

TEST_P(WatchButtons, OnlyVisitsSearchesAndDownloadedFilesCanBeRevealed)
{
    OutlineView outline;
    // The name must match the one given to the source below, as it is how the outline finds the
    // function that makes the cell.
    outline.registerCellView("PrivacyDetailCellView", [] { return new PrivacyDetailCellView; });
    // Every kind gets the same web address, so only the kind can decide about the button. The last
    // case has an address too and must still show none.
    const DetailInfoRef item = trace("https://example.org/", GetParam().kind, QUrl("https://example.org/"));
    PrivacyDetailDetailDD source({item}, "PrivacyDetailCellView", nullptr);
    // The source is asked for the item by raw pointer, and the reference held in item keeps it
    // alive meanwhile.
    auto *cell = qobject_cast<PrivacyDetailCellView *>(source.viewForItem(&outline, item.get()));
    ASSERT_NE(cell, nullptr);
    // The outline is never shown, so isVisible would be false for every case. isHidden still tells
    // whether the button itself was hidden.
    EXPECT_EQ(!cell->watchPathBtn->isHidden(), GetParam().button);
    EXPECT_FALSE(cell->titleTextField->isEnabled());
    EXPECT_EQ(cell->sizeTextField->text(), "512 bytes");
}

INSTANTIATE_TEST_SUITE_P(Kinds, WatchButtons,
                         ::testing::Values(WatchCase{"history", DetailKind::PrivacyHistory, true},
                                           WatchCase{"search", DetailKind::PrivacySearch, true},
                                           WatchCase{"downloaded_file", DetailKind::PrivacyDownloadFile, true},
                                           WatchCase{"other_trace", DetailKind::PrivacyFile, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PrivacyWatchButton, AnExistingFileIsRevealedAnythingElseOpenedAndFailuresTold)
{
    ToolKitEnvironment env;
    QStringList revealed;
    QList<QUrl> opened;
    bool openWorks = true;
    Workspace::setRevealerForTesting([&](const QString &path) {
        revealed << path;
        return true;
    });
    // The answer comes from openWorks, captured by reference, so the same opener can succeed first
    // and fail later.
    Workspace::setOpenerForTesting([&](const QUrl &url) {
        opened << url;
        return openWorks;
    });
    QStringList alerts;
    UIUtil::setDialogPresenterForTesting([&](const UIUtil::Alert &alert) {
        // Title and text are joined with a bar, so one string comparison checks both.
        alerts << alert.messageText + "|" + alert.informativeText;
        return 0;
    });
    const QString file = env.temp.filePath("Downloads/report.pdf");
    // The file has to exist on disk, since that is what makes the button reveal a local address
    // instead of opening it.
    testsupport::writeFile(file, "pdf");

    PrivacyDetailCellView cell;
    cell.path = QUrl::fromLocalFile(file);
    cell.watchPathAction();
    // The reveal may arrive after watchPathAction has returned, so the test runs events until it
    // is recorded.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(revealed, QStringList{file});
    EXPECT_TRUE(opened.isEmpty());

    cell.path = QUrl("https://example.org/page");
    cell.watchPathAction();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/page")});
    EXPECT_TRUE(alerts.isEmpty());

    // A downloaded file removed since the scan: its address cannot be opened either.
    openWorks = false;
    // This file was never written, so its address goes to the opener, which now refuses, and the
    // refusal must be told in one alert.
    cell.path = QUrl::fromLocalFile(env.temp.filePath("Downloads/gone.pdf"));
    cell.watchPathAction();
    EXPECT_EQ(alerts, QStringList{"Error|Open url failed"});

    cell.path.reset();
    cell.watchPathAction();
    // The two are the web page and the missing file. A cell without a path adds no third.
    EXPECT_EQ(opened.size(), 2);
    // The revealer refers to this test's local variables, so it is removed before they go out of
    // scope.
    Workspace::setRevealerForTesting({});
}

} // namespace

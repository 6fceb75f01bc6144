// The rows of the duplicate outline: a copy shows its folder beside its
// name, so copies of one name in different folders tell apart.
#include "core/DetailInfo.h"
#include "core/SwitchLanguageService.h"
#include "core/UserDefaults.h"
#include "support/TestBundle.h"
#include "ui/duplicates/DuplicateDetailDD.h"
#include "ui/kit/CellHost.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/UIInfo.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Fills cells of an outline fed by a set of two copies and reads back what their labels show.
// Records are built from plain path strings, and the test creates none of those files. The set's
// own record takes the first copy's path and holds both copies as children. The data source is
// attached and reloaded before the outline is expanded, and cells are then requested by index. The
// fixture swaps shared settings before each case and resets them afterwards.
DetailInfoRef record(const QString &path, QList<DetailInfoRef> children = {})
{
    // The title is what follows the last slash: "/home/ana/a/report.pdf" gives "report.pdf", so
    // both copies in a case carry the same title.
    DetailInfo::Init init{.state = 0,
                          .findex = 0,
                          .title = path.section(QLatin1Char('/'), -1),
                          .size = 4096,
                          .description = {},
                          .childrenInfos = {}};
    init.url = QUrl::fromLocalFile(path);
    init.children = std::move(children);
    return DetailInfo::make(std::move(init));
}

struct RowsCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char *name;
    const char *first; // the two copies' paths
    const char *second;
    int width; // the outline's width
};

class DuplicateRows : public ::testing::TestWithParam<RowsCase>
{
protected:
    void SetUp() override
    {
        UserDefaults::setDirectoryForTesting(defaults.path());
        SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{QStringLiteral("en-US")});
        UIInfo::resetForTesting();
        UIInfo::setColorModel(QStringLiteral("Light"));
    }
    void TearDown() override
    {
        UIInfo::resetForTesting();
        SwitchLanguageService::setPreferredLanguagesForTesting(std::nullopt);
        UserDefaults::setDirectoryForTesting({});
    }

    testsupport::TestBundle bundle;
    // As a member it outlives TearDown, so the settings path is reset before the directory is
    // deleted.
    QTemporaryDir defaults;
};

TEST_P(DuplicateRows, ACopyShowsItsFolderShortenedInTheMiddle)
{
    const RowsCase &c = GetParam();
    const QString first = QString::fromUtf8(c.first);
    const QString second = QString::fromUtf8(c.second);
    OutlineView view;
    view.registerCellView(QStringLiteral("DuplicateDetailCellView"), [] { return new DuplicateDetailCellView; });
    view.resize(c.width, 400);
    const DetailInfoRef set = record(first, {record(first), record(second)});
    DuplicateDetailDetailDD dd({set}, QStringLiteral("DuplicateDetailCellView"), nullptr);
    view.setDataSource(&dd);
    dd.reloadDetails({set});
    view.expandAll();
    const QModelIndex setIndex = view.model()->index(0, 0);
    ASSERT_EQ(view.model()->rowCount(setIndex), 2);

    auto *setCell =
        qobject_cast<DuplicateDetailCellView *>(view.cellHost()->fillCell(setIndex, view.visualRect(setIndex)));
    ASSERT_TRUE(setCell);
    // The set's record has a folder of its own, the first copy's, so the field must be hidden
    // because the row is a set, not because its path is empty.
    EXPECT_FALSE(setCell->folderTextField->isVisibleTo(setCell)) << "a set's row names no folder";

    QStringList shown;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = view.model()->index(row, 0, setIndex);
        auto *cell = qobject_cast<DuplicateDetailCellView *>(view.cellHost()->fillCell(index, view.visualRect(index)));
        ASSERT_TRUE(cell);
        const DetailInfo *copy = dd.itemAt(index);
        ASSERT_TRUE(copy);
        // The expected folder comes from the record behind this row, so the checks hold whichever
        // copy is listed first.
        const QString folder = QFileInfo(copy->url.toLocalFile()).path();
        QLabel *label = cell->folderTextField;
        EXPECT_TRUE(label->isVisibleTo(cell));
        EXPECT_EQ(label->toolTip(), folder);
        EXPECT_EQ(cell->titleTextField->text(), copy->title);
        EXPECT_EQ(CellHost::shownText(*cell->titleTextField), copy->title) << "the name is drawn whole";
        EXPECT_GT(label->x(), cell->titleTextField->geometry().left()) << "beside the name";
        // QRect::right() is left + width - 1, so a label ending flush against the size field
        // passes.
        EXPECT_LE(label->geometry().right(), cell->sizeTextField->geometry().left());
        EXPECT_EQ(CellHost::shownText(*label), label->text()) << "not cut a second time at its end";
        const QString text = label->text();
        if (text != folder) {
            // Cut in the middle: both ends of the folder stay.
            EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
            // Section 0 is the text before the first ellipsis and section -1 the text after the
            // last; "/home/a…/old" yields "/home/a" and "/old".
            EXPECT_TRUE(folder.startsWith(text.section(QChar(0x2026), 0, 0))) << text.toStdString();
            EXPECT_TRUE(folder.endsWith(text.section(QChar(0x2026), -1))) << text.toStdString();
        }
        shown << text;
    }
    // The long folders differ only in their tails, "drafts/old" and "final/sent", so the shortened
    // text must keep part of them.
    EXPECT_NE(shown[0], shown[1]) << "two copies of one name look different";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DuplicateRows,
    ::testing::Values(RowsCase{"ShortFolders", "/home/ana/a/report.pdf", "/home/ana/b/report.pdf", 760},
                      RowsCase{"LongFoldersNarrowList",
                               "/home/ana/Documents/Projects/2024/Quarterly reports/drafts/old/report.pdf",
                               "/home/ana/Documents/Projects/2024/Quarterly reports/final/sent/report.pdf", 520}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

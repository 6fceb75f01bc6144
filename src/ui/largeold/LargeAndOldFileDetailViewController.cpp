#include "ui/largeold/LargeAndOldFileDetailViewController.h"

#include "core/ByteCount.h"
#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/iPhotoJunkDetailDetailDD.h"
#include "ui/largeold/LargeAndOldFileDetailCategoryDD.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

const QString kCategoryCell = QStringLiteral("LargeAndOldFileDetailCategoryCellView");
const QString kFileCell = QStringLiteral("DetailDetailCellView");

} // namespace

LargeAndOldFileDetailViewController::LargeAndOldFileDetailViewController(QWidget *parent)
    : DuplicateDetailViewController(parent)
{
    setObjectName(QStringLiteral("LargeAndOldFileDetailViewController"));
}

LargeAndOldFileDetailViewController::~LargeAndOldFileDetailViewController() = default;

void LargeAndOldFileDetailViewController::loadView()
{
    DuplicateDetailViewController::loadView();
    // Each category has its own description here.
    detailDescTextField->show();
    TableView *table = categoryTableView;
    table->registerCellView(kCategoryCell, [this, table] {
        auto *cell = new LargeAndOldFileDetailCategoryCellView;
        QObject::connect(cell->stateBtn, &QAbstractButton::clicked, table,
                         [this, box = cell->stateBtn] { leftCategoryClickAction(box); });
        return cell;
    });
}

void LargeAndOldFileDetailViewController::initData()
{
    // No all-files category here: every list is written directly.
    allFinder = 0;
    SystemJunkDetailViewController::initData();
}

void LargeAndOldFileDetailViewController::reloadCategoryTableView()
{
    if (!categoryTableDD) {
        categoryTableDD = new LargeAndOldFileDetailCategoryDD(windowCategories(), kCategoryCell, this, this);
        categoryTableDD->categoryClickEvent = [this](int row) { categoryClick(row); };
        categoryTableView->setDataSource(categoryTableDD);
    }
    SystemJunkDetailViewController::reloadCategoryTableView();
}

void LargeAndOldFileDetailViewController::reloadDetailOutlineView()
{
    if (!detailOutlineDD) {
        if (const std::optional<CategoryInfo> current = currentShownCategory()) {
            auto *files = new iPhotoJunkDetailDetailDD(current->details, kFileCell, this, this);
            files->cellImageViewShowData = false;
            detailOutlineDD = files;
            detailOutlineView->setDataSource(detailOutlineDD);
        }
    }
    SystemJunkDetailViewController::reloadDetailOutlineView();
}

void LargeAndOldFileDetailViewController::reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details)
{
    SystemJunkDetailViewController::reloadDetailOutlineViewFromDetail(details);
}

void LargeAndOldFileDetailViewController::refreshSelectedSize()
{
    updateLargeAndOldFileSelectSizeTextFieldInCategory(windowCategories(), cleanSizeTextField);
}

void LargeAndOldFileDetailViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    leftCategoryClickState(categoryTableView, cb, m_currentCategoryIndex,
                           categoryTableDD ? categoryTableDD->filterCategories : QList<CategoryInfo>());
    // The other categories holding these files follow.
    duplicateUpdateLeftCategoryState();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    const int row = m_currentCategoryIndex;
    reloadCategoryTableView();
    reloadDetailOutlineView();
    if (row >= 0)
        categoryTableView->selectRow(row);
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, categoryTableDD ? currentCategoryFinder() : 0);
    refreshSelectedSize();
}

void LargeAndOldFileDetailViewController::rightDetailClickAction(QObject *sender)
{
    const int scrolled = detailOutlineView->verticalScrollBar()->value();
    CheckBtn *cb = clickedBox(sender);
    const QModelIndex index = detailOutlineView->indexForView(cb);
    const DetailInfoRef file = index.isValid() && detailOutlineDD ? detailOutlineDD->itemRefAt(index) : nullptr;
    const std::optional<CategoryInfo> current = currentShownCategory();
    if (file && current) {
        const qint64 finder = current->finder;
        const int state = cb->state();
        // The record itself tells its place: a sorted or searched list, or
        // a stored position that is not a number, cannot name another file.
        changeCategories([&](QList<CategoryInfo> &categories) {
            if (finder < 0 || finder >= categories.size())
                return;
            const QList<DetailInfoRef> &files = categories.at(finder).details;
            for (qsizetype i = 0; i < files.size(); ++i) {
                if (files.at(i).get() == file.get()) {
                    Modules::updateState(state, categories, finder, i, std::nullopt);
                    return;
                }
            }
        });
    }
    duplicateUpdateLeftCategoryState();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, categoryTableDD ? currentCategoryFinder() : 0);
    reloadCategoryTableView();
    reloadDetailOutlineView();
    if (m_currentCategoryIndex >= 0)
        categoryTableView->selectRow(m_currentCategoryIndex);
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    refreshSelectedSize();
    detailOutlineView->verticalScrollBar()->setValue(scrolled);
}

void LargeAndOldFileDetailViewController::leftCategoryAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    const qsizetype count = windowCategories().size();
    for (qsizetype i = 0; i < count; ++i)
        leftCategoryClickUpdateInfo(int(i), cb);
    duplicateUpdateLeftCategoryState();
    redrawAfterHeaderBox();
}

void LargeAndOldFileDetailViewController::rightDetailAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    rightHeaderBoxClicked(cb, windowDelegate && windowDelegate->featureInfo() ? currentCategoryFinder() : 0,
                          detailOutlineView);
    duplicateUpdateLeftCategoryState();
    redrawAfterHeaderBox();
}

void LargeAndOldFileDetailViewController::searchKeyAction(QObject *sender)
{
    SystemJunkDetailViewController::searchKeyAction(sender);
    if (categoryTableDD && categoryTableDD->filterCategories.isEmpty())
        updateEmptyView();
}

void LargeAndOldFileDetailViewController::updateEmptyView()
{
    detailNameTextField->clear();
    detailDescTextField->clear();
    UIUtil::setTextAttribute(detailNameTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_name_font")),
                             Qt::AlignLeft);
    UIUtil::setTextAttribute(detailDescTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
}

void LargeAndOldFileDetailViewController::homeBackAction()
{
    backToMainWindow(window());
}

void LargeAndOldFileDetailViewController::cleanAction()
{
    if (m_cleaning)
        return;
    const QList<CategoryInfo> categories = windowCategories();
    if (!UIUtil::dialogOKCancel(
            L(QStringLiteral("Confirmation")),
            cleanscreens::confirmationText(L(QStringLiteral("Are you sure to delete the selected files?")), categories,
                                           searchField->text())))
        return;
    m_cleaning = true;
    setSelectionEnabled(false);
    setProgressValue(0);
    cleanProgrss->show();
    rightHorizationLine->hide();
    m_beforeClean = categories;
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    if (!m_receiver)
        m_receiver = std::make_shared<cleanscreens::MainQueueCleanReceiver<SystemJunkDetailViewController>>(this);
    MultipleCleanService::LargeAndOldFilesCleanModel(feature ? feature->finder : 0, categories, m_receiver);
}

void LargeAndOldFileDetailViewController::finishClean(const QList<CategoryInfo> &finishCategory)
{
    cleanFinsh(finishCategory);
}

void LargeAndOldFileDetailViewController::cleanFinsh(const QList<CategoryInfo> &finishCategory)
{
    // Runs on the main thread: the rebuild renumbers the records that the
    // lists and their boxes read, so nothing else may read them meanwhile.
    const qint64 freed = CleanSelection::removedBytes(m_beforeClean, finishCategory);
    m_beforeClean.clear();
    const QList<CategoryInfo> rebuilt = LargeAndOldFileService::filterAllFile(finishCategory);

    setProgressValue(0);
    cleanProgrss->hide();
    cleanSizeTextField->show();
    rightHorizationLine->show();
    if (windowDelegate && windowDelegate->featureInfo()) {
        std::optional<FeatureInfo> feature = windowDelegate->featureInfo();
        feature->categoryInfo = updateLeftCategoryState(rebuilt);
        windowDelegate->setFeatureInfo(feature);
    }
    cleanSizeTextField->setText(L(QStringLiteral("Cleaned")) + QLatin1Char(' ') + ByteCount::string(freed));
    UIUtil::setTextAttribute(cleanSizeTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_size_textfiled_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
    if (categoryTableDD)
        categoryTableDD->reloadCategory(windowCategories());
    if (categoryTableDD && !categoryTableDD->filterCategories.isEmpty()) {
        if (m_currentCategoryIndex < 0 || m_currentCategoryIndex >= categoryTableDD->filterCategories.size())
            m_currentCategoryIndex = 0;
        duplicateUpdateLeftCategoryState();
        reloadCategoryTableView();
        updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
    } else {
        showNoCategoryLeft(L(QStringLiteral("Select All")));
    }
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    m_cleaning = false;
    setSelectionEnabled(true);
    if (const QStringList notes = takeCleanNotes(); !notes.isEmpty())
        UIUtil::dialogAlert(L(QStringLiteral("Not everything was cleaned")), notes.join(QLatin1Char('\n')));
}

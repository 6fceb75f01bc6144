#include "ui/junk/PhotoMailJunkDetailViewController.h"

#include "core/ByteCount.h"
#include "engines/clean/CleanServices.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/kit/iPhotoJunkDetailDetailDD.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

QColor grey(int n)
{
    return QColor(n, n, n);
}

void border(Layer *layer, int greyLevel)
{
    layer->masksToBounds = true;
    layer->cornerRadius = 11;
    layer->borderWidth = 1;
    layer->borderColor = grey(greyLevel);
}

} // namespace

PhotoMailJunkDetailViewController::PhotoMailJunkDetailViewController(const QString &name, bool keepsCurrentRow,
                                                                     QWidget *parent)
    : RelayoutOnResize(parent), m_keepsCurrentRow(keepsCurrentRow)
{
    setObjectName(name);
}

iPhotoJunkDetailViewController::iPhotoJunkDetailViewController(QWidget *parent)
    : PhotoMailJunkDetailViewController(QStringLiteral("iPhotoJunkDetailViewController"), true, parent)
{}

EmailJunkDetailViewController::EmailJunkDetailViewController(QWidget *parent)
    : PhotoMailJunkDetailViewController(QStringLiteral("EmailJunkDetailViewController"), false, parent)
{}

void PhotoMailJunkDetailViewController::buildViews()
{
    using cleanscreens::makeLabel;
    using cleanscreens::makePanel;
    leftTopCustomView = makePanel(this, "leftTopCustomView");
    categoryScrollView = makePanel(this, "categoryScrollView");
    rightTopCustomView = makePanel(this, "rightTopCustomView");
    rightBottomCustomView = makePanel(this, "rightBottomCustomView");
    detailScrollView = makePanel(this, "detailScrollView");
    categoryTableView =
        cleanscreens::makeCategoryTable(categoryScrollView, [this](CheckBtn *box) { leftCategoryClickAction(box); });
    // The item list fills its rows as the item rows of the junk screen.
    detailOutlineView = cleanscreens::makeItemOutline(detailScrollView, QStringLiteral("iPhotoJunkDetailCellView"),
                                                      [this](CheckBtn *box) { rightDetailClickAction(box); });
    leftCategoryBtn = namedviews::make<CheckBtn>(leftTopCustomView, "leftCategoryBtn");
    leftCategorySelectTextField = makeLabel(leftTopCustomView, "leftCategorySelectTextField");
    // Both buttons are titles only; a tool button would otherwise draw its (absent) icon alone.
    backBtn = namedviews::makeTextButton<Button>(leftTopCustomView, "backBtn");
    rightDetailBtn = namedviews::make<CheckBtn>(rightTopCustomView, "rightDetailBtn");
    rightDetailSelectTextField = makeLabel(rightTopCustomView, "rightDetailSelectTextField");
    searchField = namedviews::make<QLineEdit>(rightTopCustomView, "searchField");
    sortBtn = cleanscreens::makeSortMenu(rightTopCustomView);
    cleanSizeTextField = makeLabel(rightBottomCustomView, "cleanSizeTextField");
    cleanBtn = namedviews::makeTextButton<Button>(rightBottomCustomView, "cleanBtn");
    cleanProgressIndicator = namedviews::make<QProgressBar>(rightBottomCustomView, "cleanProgressIndicator");
    cleanProgressIndicator->setRange(0, cleanscreens::kProgressScale);
    cleanProgressIndicator->setTextVisible(false);

    connect(leftCategoryBtn, &QAbstractButton::clicked, this, [this] { leftCategoryAction(leftCategoryBtn); });
    connect(rightDetailBtn, &QAbstractButton::clicked, this, [this] { rightDetailAction(rightDetailBtn); });
    connect(searchField, &QLineEdit::textChanged, this, [this] { searchKeyAction(searchField); });
    connect(sortBtn, &QComboBox::activated, this, [this] { sortByAction(sortBtn); });
}

void PhotoMailJunkDetailViewController::viewDidLoad()
{
    CleanSuperViewController::viewDidLoad();
    backBtn->setCell(std::make_unique<BackBtnCellView>());
    cleanBtn->setCell(std::make_unique<BackBtnCellView>());
}

void PhotoMailJunkDetailViewController::layoutViews(int w, int h)
{
    const int left = 280;
    leftTopCustomView->setGeometry(0, 0, left, 96);
    backBtn->setGeometry(18, 16, 84, 26);
    leftCategoryBtn->setGeometry(18, 64, 22, 22);
    leftCategorySelectTextField->setGeometry(48, 60, left - 60, 30);
    categoryScrollView->setGeometry(0, 96, left, h - 96);
    categoryTableView->setGeometry(0, 0, left, h - 96);
    const int rw = w - left;
    rightTopCustomView->setGeometry(left, 0, rw, 96);
    rightDetailBtn->setGeometry(24, 64, 22, 22);
    rightDetailSelectTextField->setGeometry(54, 60, 200, 30);
    searchField->setGeometry(rw - 250, 16, 230, 26);
    sortBtn->setGeometry(rw - 170, 60, 150, 28);
    detailScrollView->setGeometry(left, 96, rw, h - 96 - 64);
    detailOutlineView->setGeometry(0, 0, rw, h - 96 - 64);
    rightBottomCustomView->setGeometry(left, h - 64, rw, 64);
    cleanProgressIndicator->setGeometry(24, 28, rw - 200, 8);
    cleanSizeTextField->setGeometry(24, 14, rw - 200, 36);
    cleanBtn->setGeometry(rw - 140, 18, 116, 28);
}

void PhotoMailJunkDetailViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    setView();
    initData();
}

void PhotoMailJunkDetailViewController::setView()
{
    const auto fill = [](View *v, int level) {
        v->setWantsLayer(true);
        v->layer()->backgroundColor = grey(level);
        v->update();
    };
    fill(leftTopCustomView, 243);
    fill(categoryScrollView, 243);
    fill(rightBottomCustomView, 247);
    fill(rightTopCustomView, 247);
    fill(detailScrollView, 247);
    cleanscreens::setBackground(this, grey(251));
    searchField->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(216,216,216); border-radius: 11px; "
                                              "padding-left: 8px; background: white; color: black; }"));
    backBtn->setWantsLayer(true);
    border(backBtn->layer(), 228);
    UIUtil::setBtnAttribute(backBtn, QStringLiteral("< Back"),
                            UIInfo::nsMyUI(QStringLiteral("detail_back_button_font")));
    disconnect(backBtn, &QAbstractButton::clicked, this, nullptr);
    connect(backBtn, &QAbstractButton::clicked, this, [this] { backAction(); });
    cleanBtn->setWantsLayer(true);
    border(cleanBtn->layer(), 228);
    cleanBtn->setAttributedTitle(UIUtil::getStringAttribute(
        QStringLiteral("Clean"), UIInfo::nsMyUI(QStringLiteral("detail_clean_button_font")), Qt::AlignHCenter));
    disconnect(cleanBtn, &QAbstractButton::clicked, this, nullptr);
    connect(cleanBtn, &QAbstractButton::clicked, this, [this] { cleanAction(); });
    cleanBtn->layer()->backgroundColor = QColor(116, 24, 116);
    cleanBtn->update();
    cleanSizeTextField->hide();
    setProgressValue(0);
    cleanProgressIndicator->hide();
}

void PhotoMailJunkDetailViewController::initData()
{
    windowDelegate = featureWindow();
    reloadCategoryTableView();
    reloadDetailOutlineView();
    categoryTableView->selectRow(currentCategoryIndex);
}

qint64 PhotoMailJunkDetailViewController::currentCategoryFinder() const
{
    if (!categoryTableDD || currentCategoryIndex < 0
        || currentCategoryIndex >= categoryTableDD->filterCategories.size())
        return -1;
    return categoryTableDD->filterCategories.at(currentCategoryIndex).finder;
}

void PhotoMailJunkDetailViewController::reloadCategoryTableView()
{
    twopane::attachCategories<DetailCategoryDD>(
        categoryTableView, categoryTableDD, [this](int row) { categoryClick(row); }, windowCategories(),
        QStringLiteral("DetailCategoryCellView"), nullptr, this);
    const int index = currentCategoryIndex;
    categoryTableDD->reloadCategory(windowCategories());
    categoryTableView->reloadData();
    if (!m_keepsCurrentRow)
        return;
    currentCategoryIndex = index;
    if (index >= 0 && index < categoryTableDD->filterCategories.size())
        categoryTableDD->shouldSelectRow(categoryTableView, index);
    categoryTableView->selectRow(index);
}

void PhotoMailJunkDetailViewController::categoryClick(int row)
{
    currentCategoryIndex = row;
    reloadDetailOutlineView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
}

void PhotoMailJunkDetailViewController::reloadDetailOutlineView()
{
    QList<DetailInfoRef> records;
    if (categoryTableDD && currentCategoryIndex >= 0 && currentCategoryIndex < categoryTableDD->filterCategories.size())
        records = categoryTableDD->filterCategories.at(currentCategoryIndex).details;
    twopane::attachItems<iPhotoJunkDetailDetailDD>(detailOutlineView, detailOutlineDD, records,
                                                   QStringLiteral("iPhotoJunkDetailCellView"), this, this);
    reloadDetailOutlineViewFromDetail(records);
}

void PhotoMailJunkDetailViewController::reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details)
{
    if (detailOutlineDD)
        detailOutlineDD->reloadDetails(details);
    detailOutlineView->reloadData();
}

void PhotoMailJunkDetailViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender, false);
    leftCategoryClickState(categoryTableView, cb, currentCategoryIndex,
                           categoryTableDD ? categoryTableDD->filterCategories : QList<CategoryInfo>());
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    const int row = currentCategoryIndex;
    reloadCategoryTableView();
    reloadDetailOutlineView();
    categoryTableView->selectRow(row);
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
}

void PhotoMailJunkDetailViewController::rightDetailClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender, false);
    rightDetailClickState(detailOutlineView, cb, currentCategoryFinder());
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
    reloadCategoryTableView();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    categoryTableView->selectRow(currentCategoryIndex);
    reloadDetailOutlineView();
}

void PhotoMailJunkDetailViewController::redrawAfterHeaderBox()
{
    reloadCategoryTableView();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    reloadDetailOutlineView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
    categoryTableView->selectRow(currentCategoryIndex);
}

void PhotoMailJunkDetailViewController::leftCategoryAction(QObject *sender)
{
    leftHeaderBoxClicked(clickedBox(sender, false));
    redrawAfterHeaderBox();
}

void PhotoMailJunkDetailViewController::rightDetailAction(QObject *sender)
{
    rightHeaderBoxClicked(clickedBox(sender, false), currentCategoryFinder(), detailOutlineView);
    redrawAfterHeaderBox();
}

void PhotoMailJunkDetailViewController::setProgressValue(double value)
{
    m_progressValue = value;
    cleanProgressIndicator->setValue(int(std::clamp(value, 0.0, 1.0) * cleanscreens::kProgressScale));
}

void PhotoMailJunkDetailViewController::setSelectionEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(cleanBtn), static_cast<QWidget *>(categoryTableView),
                       static_cast<QWidget *>(detailOutlineView), static_cast<QWidget *>(leftCategoryBtn),
                       static_cast<QWidget *>(rightDetailBtn)})
        w->setEnabled(enabled);
}

void PhotoMailJunkDetailViewController::cleanAction()
{
    if (m_cleaning)
        return;
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    const QList<CategoryInfo> categories = feature ? feature->categoryInfo : QList<CategoryInfo>();
    // A search hides checked items that the clean removes all the same.
    if (!UIUtil::dialogOKCancel(
            QStringLiteral("Are you sure to delete files?"),
            cleanscreens::confirmationText(QStringLiteral("You will delete this file and cannot recover this file"),
                                           categories, searchField->text())))
        return;
    setProgressValue(0);
    cleanProgressIndicator->show();
    m_freed = 0;
    m_cleaning = true;
    setSelectionEnabled(false);
    if (!m_receiver)
        m_receiver = std::make_shared<cleanscreens::MainQueueCleanReceiver<PhotoMailJunkDetailViewController>>(this);
    CleanServices::cleanModule(feature ? feature->finder : 0, categories, m_receiver);
}

void PhotoMailJunkDetailViewController::percent(float percent)
{
    QPointer<PhotoMailJunkDetailViewController> self(this);
    DispatchQueue::main()->async([self, percent] {
        if (self)
            self->setProgressValue(self->m_progressValue + double(percent));
    });
}

void PhotoMailJunkDetailViewController::progress(qint64, const QString &) {}

void PhotoMailJunkDetailViewController::freed(qint64 bytes)
{
    m_freed += bytes;
}

void PhotoMailJunkDetailViewController::allFinish(const QList<CategoryInfo> &finishCategory)
{
    QPointer<PhotoMailJunkDetailViewController> self(this);
    DispatchQueue::main()->async([self, finishCategory] {
        if (self)
            self->finishClean(finishCategory);
    });
}

void PhotoMailJunkDetailViewController::finishClean(const QList<CategoryInfo> &finishCategory)
{
    setProgressValue(0);
    cleanProgressIndicator->hide();
    cleanSizeTextField->show();
    keepCleanedCategories(finishCategory);
    // What left the disk, whatever was checked or listed.
    cleanSizeTextField->setText(QStringLiteral("Cleaned ") + ByteCount::string(std::exchange(m_freed, 0)));
    UIUtil::setTextAttribute(cleanSizeTextField, UIInfo::nsMyUI(QStringLiteral("detail_cleandone_title_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
    reloadCategoryTableView();
    reloadDetailOutlineView();
    categoryTableView->selectRow(currentCategoryIndex);
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, windowDelegate ? currentCategoryFinder() : 0);
    m_cleaning = false;
    setSelectionEnabled(true);
}

void PhotoMailJunkDetailViewController::backAction()
{
    backToScanScreen();
}

void PhotoMailJunkDetailViewController::searchKeyAction(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    if (!field)
        return;
    const QString keyword = field->text();
    if (categoryTableDD)
        categoryTableDD->filterCategory(keyword);
    categoryTableView->reloadData();
    if (!categoryTableDD || categoryTableDD->filterCategories.isEmpty()) {
        reloadDetailOutlineViewFromDetail({});
        if (detailOutlineDD)
            detailOutlineDD->filterDetails(keyword);
        return;
    }
    currentCategoryIndex = 0;
    categoryTableView->selectRow(0);
    if (detailOutlineDD)
        detailOutlineDD->filterDetails(keyword);
    reloadDetailOutlineView();
}

void PhotoMailJunkDetailViewController::sortByAction(QObject *sender)
{
    // The menu's own titles, as shown, name the sort.
    cleanscreens::sortItems(sender, detailOutlineDD, detailOutlineView, [](const QString &title) { return title; });
}

void PhotoMailJunkDetailViewController::installFail(const QString &, qint64) {}
void PhotoMailJunkDetailViewController::processed(const QString &, qint64, qint64) {}
void PhotoMailJunkDetailViewController::finished(bool, const Folders &, qint64) {}

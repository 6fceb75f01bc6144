/*
 * Feeds the hider's type list and item list and shows the preview of an item. The type list draws
 * from nFilterCategories and reports clicks to its owner; the item list draws from filterFiles,
 * the part of files that matches the search word. A click on an item's title goes to the one
 * HidePreview, which has a worker make a copy and opens it in the shared panel, while the toggle
 * of a row goes out through a callback. The copies are removed when the panel hides or closes.
 */
#include "ui/hider/HideLists.h"

#include "core/OrderlyStop.h"
#include "core/SettingInfo.h"
#include "ui/hider/HiderShared.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineBgView.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QEvent>

using hider::L;

// --- file-type list ---

HideTypeCategoryDD::HideTypeCategoryDD(QString cellName, DetailCategoryDDProtocol *selectRow, QObject *parent)
    : DetailCategoryDD({}, std::move(cellName), selectRow, parent)
{}

void HideTypeCategoryDD::reloadCategory(const QList<HideTypeInfoRef> &categories)
{
    // The filter call below opens a second reset scope inside this one, so the scopes have to
    // allow nesting.
    ResetScope reset(*this);
    nCategories = categories;
    nFilterCategoriesFor(keyword);
}

void HideTypeCategoryDD::nFilterCategoriesFor(const QString &keyword)
{
    ResetScope reset(*this);
    this->keyword = keyword;
    // All types stay in the list whatever the word is; the word is only stored.
    nFilterCategories = nCategories;
}

// The types keep the order in which they were handed over, whatever sorting is asked for.
void HideTypeCategoryDD::sortData(const QString &, const QString &) {}

// The result is both the settings key for the title and the tail of the picture name, so changing
// a word here affects both.
QString HideTypeCategoryDD::nameKey(HideService::HideType type)
{
    switch (type) {
    case HideService::HideType::file: return QStringLiteral("File");
    case HideService::HideType::music: return QStringLiteral("Music");
    case HideService::HideType::video: return QStringLiteral("Video");
    }
    return {};
}

QString HideTypeCategoryDD::imageName(HideService::HideType type, bool current)
{
    // A video row gives "Hide_Video", and "cHide_Video" while it is the current one.
    const QString name = QStringLiteral("Hide_") + nameKey(type);
    return current ? QStringLiteral("c") + name : name;
}

void HideTypeCategoryDD::updateCellView(bool isSelect, DetailCategoryCellView *cell, int row)
{
    if (!cell || row < 0 || row >= nFilterCategories.size())
        return;
    // The pointers are used below without another test, so this relies on orderlyStop not
    // returning.
    if (!cell->leftSelectView || !cell->titleTextField || !cell->imageViews || !cell->sizeTextField)
        zentidy::orderlyStop(QStringLiteral("the type cell \"%1\" lacks an outlet").arg(cellName));
    const HideTypeInfoRef &type = nFilterCategories.at(row);
    DetailCategoryDD::paintSelectionBar(cell->leftSelectView, isSelect);
    cell->imageViews->setImage(Images::named(imageName(type->type, isSelect)));
    cell->titleTextField->setText(L(SettingInfo::valueOf(nameKey(type->type))));
    cell->sizeTextField->setText(QString::number(type->hideInfo.size()));
    DetailCategoryDD::styleTitle(cell->titleTextField, isSelect, Qt::AlignLeft | Qt::AlignVCenter);
    DetailCategoryDD::styleSize(cell->sizeTextField, isSelect, Qt::AlignRight | Qt::AlignVCenter);
}

int HideTypeCategoryDD::numberOfRows(TableView *) const
{
    return int(nFilterCategories.size());
}

QWidget *HideTypeCategoryDD::viewFor(TableView *tableView, int row)
{
    if (row < 0 || row >= nFilterCategories.size() || !tableView)
        return nullptr;
    auto *cell = qobject_cast<DetailCategoryCellView *>(tableView->makeView(cellName, this));
    if (!cell || !cell->stateBtn)
        zentidy::orderlyStop(QStringLiteral("the type list has no cell \"%1\" of its class").arg(cellName));
    cell->stateBtn->setState(int(nFilterCategories.at(row)->status));
    // The look comes from the current index, so a row that is drawn again keeps its selection bar.
    updateCellView(row == currentIndex(), cell, row);
    return cell;
}

bool HideTypeCategoryDD::shouldSelectRow(TableView *tableView, int row)
{
    tellOwnerOfClick(tableView, row);
    return true;
}

QString HideTypeCategoryDD::textOfRow(int row) const
{
    return row >= 0 && row < nFilterCategories.size()
        ? L(SettingInfo::valueOf(nameKey(nFilterCategories.at(row)->type)))
        : QString();
}

QString HideTypeCategoryDD::toolTipOfRow(int row) const
{
    return textOfRow(row);
}

QString HideTypeCategoryDD::identityOfRow(int row) const
{
    // The raw value does not go through the translation, so a row keeps its identity when the
    // language changes.
    return row >= 0 && row < nFilterCategories.size() ? HideService::rawValue(nFilterCategories.at(row)->type)
                                                      : QString();
}

// --- preview ---

HidePreview &HidePreview::shared()
{
    // Made at first use and never deleted, so no destructor runs for it while the program shuts
    // down.
    static HidePreview *preview = new HidePreview;
    return *preview;
}

void HidePreview::show(const HideInfo &info, QObject *sender)
{
    if (hider::vaultBusy())
        return;
    // The old path is dropped at once: the worker is about to delete that file, and a panel that
    // asks meanwhile gets an empty URL.
    m_copy.clear();
    // Opening a large item takes a while: the worker makes the copy.
    const QPointer<QObject> from(sender);
    // removeCopies raises this count. If it was 4 here and the page is left meanwhile, the
    // callback finds 5 and discards its result.
    const quint64 clearings = m_clearings;
    hider::runVaultOperation<std::optional<QString>>(
        this,
        [record = info] {
            // Earlier copies go first, so decrypted files do not pile up from one preview to the
            // next. The job works on its own copy of the record, so the caller's may go away
            // meanwhile.
            HideService::removePreviewCopies();
            return HideService::previewCopy(record);
        },
        [this, from, clearings](std::optional<QString> &copy) {
            // The page was left meanwhile and its copies removed: nobody is
            // to see this one.
            if (m_clearings != clearings) {
                // Dropping the path alone could leave the finished copy on the disk.
                removeCopies();
                return;
            }
            m_copy = copy.value_or(QString());
            PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
            // Installs the event filter only when the panel is not the one already watched.
            if (m_watched != panel) {
                panel->installEventFilter(this);
                m_watched = panel;
            }
            panel->setDataSource(this);
            panel->setDelegate(this);
            // The pointer is null by now if the clicked field was destroyed while the worker ran.
            panel->makeKeyAndOrderFront(from.data());
            panel->reloadData();
        });
}

void HidePreview::removeCopies()
{
    shared().m_copy.clear();
    // Raised even when no copy is shown, because one may still be in the making. The path and the
    // count change at once, the files go later on the queue.
    ++shared().m_clearings;
    // After the operation that may be making one.
    hider::vaultQueue()->async([] { HideService::removePreviewCopies(); });
}

int HidePreview::numberOfPreviewItems(PreviewPanel *)
{
    // The count stays 1 even without a copy; previewItemAt then answers with an empty URL.
    return 1;
}

QUrl HidePreview::previewItemAt(PreviewPanel *, int)
{
    return m_copy.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_copy);
}

bool HidePreview::eventFilter(QObject *watched, QEvent *event)
{
    // The panel is shared, so its hiding counts only while this object is still its data source.
    // Hide and Close may both arrive; clearing twice does no harm. The event itself is passed on
    // to the panel.
    if (watched == m_watched && (event->type() == QEvent::Hide || event->type() == QEvent::Close)
        && m_watched->dataSource() == this)
        removeCopies();
    return QObject::eventFilter(watched, event);
}

// --- item rows ---

HideDetailTitleTextField::HideDetailTitleTextField(QWidget *parent) : ClickableTextField(parent) {}

void HideDetailTitleTextField::mouseDown()
{
    if (hideInfo && !hider::vaultBusy())
        HidePreview::shared().show(*hideInfo, this);
}

HideDetailOutlineViewCell::HideDetailOutlineViewCell(QWidget *parent) : TableCellView(parent)
{
    backgroundView = new View(this);
    checkBtn = namedviews::make<CheckBtn>(this, "checkBtn");
    titleTextField = namedviews::make<HideDetailTitleTextField>(this, "titleTextField");
    watchPathBtn = namedviews::make<CheckBtn>(this, "watchPathBtn");
    watchPathBtn->setIconSize(QSize(22, 22));
    // A click on the toggle leaves the keyboard focus where it was.
    watchPathBtn->setFocusPolicy(Qt::NoFocus);
    connect(watchPathBtn, &QAbstractButton::clicked, this, [this] { watchPathAction(); });
}

void HideDetailOutlineViewCell::watchPathAction()
{
    // The cell changes nothing itself: the callback gets the record and the button, and does the
    // work.
    if (hideInfo && hideOrShowAction)
        hideOrShowAction(hideInfo, watchPathBtn);
}

void HideDetailOutlineViewCell::layoutSubviews()
{
    const int w = width();
    const int h = height();
    backgroundView->setGeometry(3, 4, qMax(0, w - 20), qMax(0, h - 8));
    // This is the right edge of the background, from which the toggle and the title are placed. At
    // a width of 400 it is 383, the toggle runs from 347 to 375 and the title from 42 to 339.
    const int right = 3 + qMax(0, w - 20);
    checkBtn->setGeometry(12, (h - 22) / 2, 22, 22);
    watchPathBtn->setGeometry(right - 36, (h - 28) / 2, 28, 28);
    titleTextField->setGeometry(42, 0, qMax(0, right - 44 - 42), h);
}

HideDetailDetailDD::HideDetailDetailDD(QList<HideInfoRef> files, QObject *parent)
    : OutlineDataSource<HideInfo>(parent), files(std::move(files))
{}

void HideDetailDetailDD::sort(const QString &sortDirection, const QString &sortby)
{
    // Another sort key leaves the order as it is.
    if (sortby != QLatin1String("name"))
        return;
    ResetScope reset(*this);
    const bool ascending = sortDirection == QLatin1String("ascending");
    std::sort(filterFiles.begin(), filterFiles.end(), [ascending](const HideInfoRef &a, const HideInfoRef &b) {
        // Descending swaps the operands instead of negating the result, so equal titles compare
        // false both ways, as std::sort requires. The comparison is by character code: "Zoo" comes
        // before "apple". Only filterFiles is sorted, so a later search or reload brings back the
        // order of files.
        return ascending ? a->title < b->title : b->title < a->title;
    });
}

void HideDetailDetailDD::searchFiles(const QString &keywords)
{
    ResetScope reset(*this);
    this->keywords = keywords;
    if (keywords.isEmpty()) {
        filterFiles = files;
        return;
    }
    // The search starts again from the full list, so a shorter word brings rows back. It matches
    // anywhere in the title in either case: "rep" finds "Annual Report".
    filterFiles.clear();
    for (const HideInfoRef &info : files)
        if (info && info->title.contains(keywords, Qt::CaseInsensitive))
            filterFiles.append(info);
}

void HideDetailDetailDD::reloadData(const QList<HideInfoRef> &files)
{
    ResetScope reset(*this);
    this->files = files;
    // The stored search word is applied to the new records, so a reload does not undo the user's
    // search.
    searchFiles(keywords);
}

GradientLayer HideDetailDetailDD::getSelectLayer(const QRectF &frame)
{
    return UIUtil::getLayer(frame, UIInfo::nsGradualColor(QStringLiteral("detail_detail_select_row_gradual")),
                            {0.0, 0.5, 1.0}, QPointF(0, 0), QPointF(1, 0));
}

GradientLayer HideDetailDetailDD::getUnSelectLayer(const QRectF &frame)
{
    return UIUtil::getLayer(frame, UIInfo::nsGradualColor(QStringLiteral("detail_detail_unselect_row_gradual")),
                            {0.0, 0.5, 1.0}, QPointF(0, 0), QPointF(1, 0));
}

int HideDetailDetailDD::numberOfChildrenOfItem(OutlineView *, const HideInfo *item)
{
    // The list is flat: a null item stands for the root, which holds all the rows, and a record
    // has no children.
    return item ? 0 : int(filterFiles.size());
}

HideDetailDetailDD::ItemRef HideDetailDetailDD::childOfItem(OutlineView *, int index, const HideInfo *)
{
    return index >= 0 && index < filterFiles.size() ? filterFiles.at(index) : nullptr;
}

bool HideDetailDetailDD::isItemExpandable(OutlineView *, const HideInfo *)
{
    return false;
}

double HideDetailDetailDD::heightOfRowByItem(OutlineView *, const HideInfo *)
{
    return 40;
}

QWidget *HideDetailDetailDD::viewForItem(OutlineView *outlineView, const HideInfo *item)
{
    if (!item || !outlineView)
        return nullptr;
    auto *cell = qobject_cast<HideDetailOutlineViewCell *>(outlineView->makeView(cellViewName, this));
    if (!cell || !cell->checkBtn || !cell->titleTextField || !cell->backgroundView || !cell->watchPathBtn)
        zentidy::orderlyStop(QStringLiteral("the item list has no cell \"%1\" of its class").arg(cellViewName));
    // The outline passes a plain pointer, while the click handlers need the shared reference, so
    // it is looked up by address. If the record has left filterFiles, the reference stays null and
    // clicks on the title or the toggle do nothing.
    HideInfoRef record;
    for (const HideInfoRef &info : filterFiles)
        if (info.get() == item)
            record = info;
    cell->checkBtn->setState(int(item->state));
    cell->titleTextField->setText(item->title);
    cell->titleTextField->path = item->encryptPath;
    cell->titleTextField->origanPath = item->originalPath;
    cell->titleTextField->hideInfo = record;
    cell->titleTextField->setToolTip(HideService::handleURLToString(item->originalPath));
    UIUtil::setTextAttribute(cell->titleTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_title_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    // Set at each filling, together with the record, so the toggle acts on the item the row shows
    // now.
    cell->hideOrShowAction = updateHideInfoStatus;
    cell->watchPathBtn->onStateImage = QStringLiteral("HideSelect");
    cell->watchPathBtn->offStateImage = QStringLiteral("HideUnSelect");
    // The mixed state looks the same as off.
    cell->watchPathBtn->mixedStateImage = QStringLiteral("HideUnSelect");
    cell->hideInfo = record;
    cell->watchPathBtn->setState(item->showOrHide ? 1 : 0);
    // The highlight follows the check box, not a selection, since shouldSelectItem refuses to
    // select rows.
    GradientLayer layer = cell->checkBtn->state() == 1 ? getSelectLayer(QRectF()) : getUnSelectLayer(QRectF());
    layer.masksToBounds = true;
    layer.cornerRadius = 6;
    cell->backgroundView->setLayer(layer);
    return cell;
}

bool HideDetailDetailDD::isGroupItem(OutlineView *, const HideInfo *)
{
    return true;
}

bool HideDetailDetailDD::shouldSelectItem(OutlineView *, const HideInfo *)
{
    return false;
}

std::unique_ptr<RowView> HideDetailDetailDD::rowViewForItem(OutlineView *, const HideInfo *)
{
    return std::make_unique<CustomOutlineRowView>();
}

QString HideDetailDetailDD::textOfItem(const HideInfo *item) const
{
    return item ? item->title : QString();
}

QString HideDetailDetailDD::toolTipOfItem(const HideInfo *item) const
{
    // The same text as the title's own tool tip: the item's original place, not its path in the
    // vault.
    return item ? HideService::handleURLToString(item->originalPath) : QString();
}

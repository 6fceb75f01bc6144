/*
 * Shows the pictures of one similarity group as a grid of blocks, each with a thumbnail, a tick
 * box, a short title and a size. Choosing a category reloads the list model, the delegate paints
 * from its records, and the view turns a mouse release into a tick, a preview or a reveal. A tick
 * goes from the view through the model's callback to the page, which changes the full category
 * list and tells the detail screen. Painting and hit testing share the delegate's rectangles, so a
 * block's layout has to be changed there.
 */
#include "ui/similar/SimilarDetailBlockStyleViewController.h"

#include "core/ByteCount.h"
#include "core/Modules.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/Images.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/similar/SimilarDetailCategoryDD.h"
#include "ui/similar/SimilarDetailViewController.h"
#include "ui/similar/ThumbnailLoader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The one source the shared preview panel asks while a block's picture shows.
void previewPicture(const QUrl &url, QObject *sender)
{
    // Static because the panel is given its address and may still use it after this call; each
    // preview replaces the path in it.
    static PathPreviewSource source;
    source.path = url;
    pathaction::preview(&source, &source, sender);
}

} // namespace

// --- the data source ---

SimilarDetailCollectionItemDD::SimilarDetailCollectionItemDD(QList<DetailInfoRef> details, QString cellName,
                                                             QObject *controller)
    : QAbstractListModel(controller), details(std::move(details)), cellName(std::move(cellName)), controller(controller)
{}

void SimilarDetailCollectionItemDD::reloadDetails(const QList<DetailInfoRef> &list)
{
    // The reset encloses all the steps, so the view never reads a half-built list. Filtering comes
    // before sorting because it rebuilds the list that sorting reorders, and both reuse the last
    // keyword and order.
    beginResetModel();
    details = list;
    filterDetails(keyword);
    sortData(sortDirection, sortBy);
    endResetModel();
}

// Matches any part of the title without regard to case, and an empty text keeps every record. No
// model signal is sent from here, so a caller with a view attached has to enclose it in a reset,
// as reloadDetails does.
void SimilarDetailCollectionItemDD::filterDetails(const QString &text)
{
    keyword = text;
    filterDetailsList.clear();
    for (const DetailInfoRef &d : details)
        if (text.isEmpty() || d->title.contains(text, Qt::CaseInsensitive))
            filterDetailsList.append(d);
}

void SimilarDetailCollectionItemDD::sortData(const QString &direction, const QString &by)
{
    sortDirection = direction;
    sortBy = by;
    const bool ascending = direction == QLatin1String("ascending");
    // Descending order swaps the operands instead of negating the result, so equal records compare
    // false both ways, as the sort requires. Titles compare by character code, which puts "B"
    // before "a".
    const auto less = [&](const DetailInfoRef &a, const DetailInfoRef &b) {
        if (by == QLatin1String("size"))
            return ascending ? a->size < b->size : b->size < a->size;
        return ascending ? a->title < b->title : b->title < a->title;
    };
    // Any other key leaves the filtered list in the group's order; the stable sort also keeps that
    // order among equal names or sizes.
    if (by == QLatin1String("name") || by == QLatin1String("size"))
        std::stable_sort(filterDetailsList.begin(), filterDetailsList.end(), less);
}

DetailInfoRef SimilarDetailCollectionItemDD::recordAt(int row) const
{
    // The group's own order: the row is the record's position in the group.
    return row >= 0 && row < details.size() && row < filterDetailsList.size() ? details.at(row) : nullptr;
}

int SimilarDetailCollectionItemDD::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist under the invalid root index only.
    return parent.isValid() ? 0 : int(filterDetailsList.size());
}

QVariant SimilarDetailCollectionItemDD::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which recordAt returns null, so it yields an empty value
    // here.
    const DetailInfoRef record = recordAt(index.row());
    if (!record)
        return {};
    switch (role) {
    case Qt::DisplayRole: return SimilarBlockDelegate::shortTitle(record->title);
    case Qt::ToolTipRole: return record->title;
    // A bare pointer that owns nothing; it must not be kept beyond the life of the record.
    case RecordRole: return QVariant::fromValue(static_cast<const void *>(record.get()));
    default: return {};
    }
}

// --- painting a block ---

SimilarBlockDelegate::SimilarBlockDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect SimilarBlockDelegate::imageRect(const QRect &item)
{
    return QRect(item.x() + (kItemWidth - kThumbnailSize) / 2, item.y() + 4, kThumbnailSize, 104);
}

QRect SimilarBlockDelegate::boxRect(const QRect &item)
{
    return QRect(item.x() + 8, item.y() + 114, 18, 18);
}

QRect SimilarBlockDelegate::titleRect(const QRect &item)
{
    return QRect(item.x() + 28, item.y() + 112, kItemWidth - 36, 22);
}

QString SimilarBlockDelegate::shortTitle(const QString &title)
{
    // A title of 14 characters stays whole, while one of 15 becomes its first 14 and three dots.
    // The tooltip carries the full title.
    return title.size() > 14 ? title.left(14) + QStringLiteral("...") : title;
}

QSize SimilarBlockDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(kItemWidth, kItemHeight);
}

void SimilarBlockDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const SimilarDetailCollectionItemDD *>(index.model());
    const DetailInfoRef record = model ? model->recordAt(index.row()) : nullptr;
    if (!record)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect item = option.rect;
    const QRect frame = imageRect(item);
    QPainterPath clip;
    clip.addRoundedRect(frame, 3, 3);
    painter->fillPath(clip, UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color")));
    // Returns a null image while no picture is available; the loader's ready signal repaints the
    // grid later, and this line then asks again.
    const QImage thumbnail = ThumbnailLoader::shared()->thumbnail(record->url.toLocalFile(), kThumbnailSize);
    if (!thumbnail.isNull()) {
        // The picture fills its frame, as a photo grid shows it; the edges
        // that do not fit are cut.
        const QSize fitted = thumbnail.size().scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        // QRect::center() rounds down for even sizes, and the 1 makes up for it. In a frame from 0
        // and 120 wide the centre is 59, so a picture 120 wide starts at 59 - 60 + 1 = 0, and one
        // 160 wide starts at -20 and overhangs 20 on both sides.
        const QRect target(frame.center().x() - fitted.width() / 2 + 1, frame.center().y() - fitted.height() / 2 + 1,
                           fitted.width(), fitted.height());
        painter->setClipPath(clip);
        painter->drawImage(target, thumbnail);
        // Clipping ends here because the tick box, title and size lie outside the picture's frame
        // and would be cut away.
        painter->setClipping(false);
    } else {
        // The file's icon until the picture is there, or for good when it is none.
        const QIcon icon = Images::fromRef(record->icon);
        icon.paint(painter, QRect(frame.center() - QPoint(24, 24), QSize(48, 48)));
    }
    // The hover tint fills the same rounded shape as the frame, and the watch symbol goes on top
    // of it, so this has to follow the picture.
    if (option.state & QStyle::State_MouseOver) {
        painter->fillPath(clip, UIInfo::nsColor(QStringLiteral("similar_watch_image_color")));
        Images::named(QStringLiteral("SimilaWatch"))
            .paint(painter, QRect(frame.center() - QPoint(17, 17), QSize(35, 35)));
    }
    // 1 is ticked and -1 is mixed; any other value is drawn as not ticked.
    const QString state = record->state == 1 ? QStringLiteral("On")
        : record->state == -1                ? QStringLiteral("Mix")
                                             : QStringLiteral("Off");
    Images::named(state).paint(painter, boxRect(item));
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("similar_detail_detail_title_font"));
    painter->setFont(UIUtil::fontOf(font));
    painter->setPen(font.color());
    painter->drawText(titleRect(item), Qt::AlignCenter, shortTitle(record->title));
    painter->drawText(QRect(item.x(), item.y() + 134, kItemWidth, 18), Qt::AlignCenter,
                      ByteCount::string(record->size));
    painter->restore();
}

// --- the grid ---

SimilarCollectionView::SimilarCollectionView(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("collectionView"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves would arrive only while a button is held, and the cursor could not
    // change on plain hovering.
    setMouseTracking(true);
    // The grid cell is 23 taller than the block, which leaves the gap between rows.
    setGridSize(QSize(SimilarBlockDelegate::kItemWidth, SimilarBlockDelegate::kItemHeight + 23));
    setItemDelegate(new SimilarBlockDelegate(this));
    viewport()->setAttribute(Qt::WA_Hover);
    // A thumbnail that arrives repaints the grid; nothing waits for it.
    connect(ThumbnailLoader::shared(), &ThumbnailLoader::ready, viewport(), qOverload<>(&QWidget::update));
}

void SimilarCollectionView::mousePressEvent(QMouseEvent *event)
{
    // The base class never sees the press, so it starts no selection or drag of its own; a click
    // is decided on release.
    event->accept();
}

void SimilarCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onPicture =
        index.isValid() && SimilarBlockDelegate::imageRect(visualRect(index)).contains(event->position().toPoint());
    viewport()->setCursor(onPicture ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void SimilarCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    auto *model = qobject_cast<SimilarDetailCollectionItemDD *>(this->model());
    if (event->button() != Qt::LeftButton || !index.isValid() || !model)
        return;
    const DetailInfoRef record = model->recordAt(index.row());
    if (!record)
        return;
    const QRect item = visualRect(index);
    // The box is tested first and with 3 pixels more on each side, so its 18 pixel square answers
    // over 24. The enlarged area reaches one column into the title, and there the box wins.
    if (SimilarBlockDelegate::boxRect(item).adjusted(-3, -3, 3, 3).contains(at))
        emit boxClicked(index.row());
    else if (SimilarBlockDelegate::imageRect(item).contains(at))
        previewPicture(record->url, this);
    else if (SimilarBlockDelegate::titleRect(item).contains(at))
        pathaction::reveal(record->url);
}

// --- the page ---

SimilarDetailBlockStyleViewController::SimilarDetailBlockStyleViewController(QWidget *parent)
    : CleanSuperViewController(parent)
{
    setObjectName(QStringLiteral("SimilarDetailBlockStyleViewController"));
}

SimilarDetailBlockStyleViewController::~SimilarDetailBlockStyleViewController() = default;

void SimilarDetailBlockStyleViewController::loadView()
{
    collectionView = new SimilarCollectionView(this);
    // The model is looked up at the time of the click, because it is created after this connection
    // is made. A record in state 1 asks for 0; one in state 0 or -1 asks for 1.
    connect(collectionView, &SimilarCollectionView::boxClicked, this, [this](int row) {
        const DetailInfoRef record = collectionItem ? collectionItem->recordAt(row) : nullptr;
        if (!record || !collectionItem->detailSingleClickAction)
            return;
        // A click never leaves a picture mixed.
        collectionItem->detailSingleClickAction(record->state == 1 ? 0 : 1, record, row);
    });
}

void SimilarDetailBlockStyleViewController::resizeEvent(QResizeEvent *event)
{
    CleanSuperViewController::resizeEvent(event);
    // A resize can come before loadView has made the grid. The margins are at the left and top
    // only, so a page 300 wide gives a grid 288 wide that reaches the right edge.
    if (collectionView)
        collectionView->setGeometry(12, 8, qMax(0, width() - 12), qMax(0, height() - 8));
}

void SimilarDetailBlockStyleViewController::setCurrentCategory(int row)
{
    m_currentCategory = row;
    reloadCollection();
}

void SimilarDetailBlockStyleViewController::viewWillAppear()
{
    // The model has to be attached before initData fills it. The window is looked up on every
    // appearance.
    CleanSuperViewController::viewWillAppear();
    paintPage();
    windowDelegate = similarpages::windowOf(this);
    configureCollectionView();
    initData();
}

void SimilarDetailBlockStyleViewController::paintPage()
{
    // Makes sure the grid exists, since the lines below use it without a check.
    loadViewIfNeeded();
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color")));
    setPalette(p);
    // The grid and its viewport paint no background, so the page's colour shows between the
    // blocks.
    collectionView->viewport()->setAutoFillBackground(false);
    collectionView->setAutoFillBackground(false);
}

void SimilarDetailBlockStyleViewController::configureCollectionView()
{
    loadViewIfNeeded();
    // The model is made once and then kept, because it holds the filter keyword and the sort order
    // that later reloads apply again.
    if (collectionItem)
        return;
    collectionItem = new SimilarDetailCollectionItemDD({}, QStringLiteral("SimilarDetailCollectionViewItem"), this);
    collectionItem->detailSingleClickAction = [this](int state, const DetailInfoRef &info, int row) {
        detailSingleClickAction(state, info, row);
    };
    collectionView->setModel(collectionItem);
}

void SimilarDetailBlockStyleViewController::initData()
{
    reloadCollection();
}

void SimilarDetailBlockStyleViewController::reloadCollection()
{
    // Before the screen is built, a chosen category is only remembered; the first appearance loads
    // it through initData.
    if (!isViewLoaded())
        return;
    configureCollectionView();
    // A row outside the filtered categories, or no category data at all, empties the grid instead
    // of keeping the former group's pictures.
    if (m_currentCategory < 0 || !m_categoryDD || m_currentCategory >= m_categoryDD->filterCategories.size())
        collectionItem->reloadDetails({});
    else
        collectionItem->reloadDetails(m_categoryDD->filterCategories.at(m_currentCategory).details);
}

void SimilarDetailBlockStyleViewController::detailSingleClickAction(int state, const DetailInfoRef &info, int row)
{
    // Looked up again for each click; without a window the click changes nothing.
    windowDelegate = similarpages::windowOf(this);
    if (!windowDelegate || !info)
        return;
    // The current row counts within the filtered categories, but the change is made in the full
    // list, where finder serves as the index. If filtered row 0 has finder 4, the picture changed
    // is in categories.at(4).
    const qint64 finder =
        m_categoryDD && m_currentCategory >= 0 && m_currentCategory < m_categoryDD->filterCategories.size()
        ? m_categoryDD->filterCategories.at(m_currentCategory).finder
        : 0;
    // The record itself tells its place in the group.
    changeCategories([&](QList<CategoryInfo> &categories) {
        if (finder < 0 || finder >= categories.size())
            return;
        const QList<DetailInfoRef> &pictures = categories.at(finder).details;
        // The row is used only if that position holds this very record; otherwise the record is
        // searched for. If row 2 now holds another picture and this one is at 5, the result is 5.
        // A record no longer in the group gives -1, and nothing is updated.
        const qsizetype at =
            row >= 0 && row < pictures.size() && pictures.at(row).get() == info.get() ? row : pictures.indexOf(info);
        if (at >= 0)
            Modules::updateState(state, categories, finder, at, std::nullopt);
    });
    // No model signal is sent for the new state, so the grid is repainted by hand to show the
    // tick.
    collectionView->viewport()->update();
    ViewController *tabs = parentViewController();
    // The detail screen is two levels up, above the controller that holds this page. It is told
    // after the update, so it reads the new states; if either level is absent, the call is left
    // out.
    if (auto *screen = qobject_cast<SimilarDetailViewController *>(tabs ? tabs->parentViewController() : nullptr))
        screen->rightDetailClickAction();
}

/*
 * Draws the privacy result lists and explains traces that were not erased. viewForItem takes a
 * cell by name from the outline and fills it from one DetailInfo, while reloadDetails swaps the
 * data underneath and filters it again. The title and its tooltip both get their note from
 * heldNoteFor, so they agree on why a trace is still there. The cell places its own parts and
 * handles its reveal button with the path viewForItem gave it.
 */
#include "ui/privacy/PrivacyDetailLists.h"

#include "core/Service.h"
#include "core/SwitchLanguageService.h"
#include "engines/privacy/PrivacyInfos.h"
#include "platform/Workspace.h"
#include "ui/kit/Button.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QFileInfo>

#include <cerrno>

PrivacyDetailCategoryDD::PrivacyDetailCategoryDD(QList<CategoryInfo> categories, QString cellName,
                                                 DetailCategoryDDProtocol *selectRow, QObject *parent)
    : DetailCategoryDD(std::move(categories), std::move(cellName), selectRow, parent)
{}

PrivacyDetailDetailTitleTextField::PrivacyDetailDetailTitleTextField(QWidget *parent)
    : DetailDetailPathTextField(parent)
{}

PrivacyDetailCellView::PrivacyDetailCellView(QWidget *parent) : TableCellView(parent)
{
    // Created before its siblings, so it lies beneath them; Qt stacks later children on top.
    backgroundView = namedviews::make<View>(this, "backgroundView");
    checkBtn = namedviews::make<CheckBtn>(this, "checkBtn");
    titleTextField = namedviews::make<PrivacyDetailDetailTitleTextField>(this, "titleTextField");
    sizeTextField = namedviews::make<QLabel>(this, "sizeTextField");
    watchPathBtn = namedviews::make<Button>(this, "watchPathBtn");
    watchPathBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    watchPathBtn->setIconSize(QSize(16, 16));
    // A click on the button leaves the keyboard focus where it was, so the list can still be used
    // by keys.
    watchPathBtn->setFocusPolicy(Qt::NoFocus);
    connect(watchPathBtn, &QAbstractButton::clicked, this, [this] { watchPathAction(); });
}

void PrivacyDetailCellView::layoutSubviews()
{
    const int w = width();
    const int h = height();
    backgroundView->setGeometry(3, 4, qMax(0, w - 20), qMax(0, h - 8));
    // The right edge of the background, from which the other parts are measured. In a row 400 wide
    // it is 383: the button starts at 353, the size covers 263 to 347, and the title gets 213,
    // from 42 to 255, which leaves a gap of 8. In a narrow row the widths stop at 0 instead of
    // going negative.
    const int right = 3 + qMax(0, w - 20);
    checkBtn->setGeometry(12, (h - 22) / 2, 22, 22);
    watchPathBtn->setGeometry(right - 30, (h - 24) / 2, 24, 24);
    const int sizeWidth = 84;
    sizeTextField->setGeometry(right - 36 - sizeWidth, 0, sizeWidth, h);
    titleTextField->setGeometry(42, 0, qMax(0, right - 36 - sizeWidth - 8 - 42), h);
}

void PrivacyDetailCellView::watchPathAction()
{
    if (!path || path->isEmpty())
        return;
    const QString file = Service::handleURLToString(*path);
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        // Serves both ways a reveal can fail: an answer that comes through the callback, and a
        // false return from the call itself.
        const auto tell = [](bool shown) {
            if (!shown)
                UIUtil::dialogAlert(QStringLiteral("Error"), QStringLiteral("Open file failed"));
        };
        if (!Workspace::selectFile(file, {}, tell))
            tell(false);
        // An existing file ends here even when revealing it failed; only addresses without such a
        // file reach openURL.
        return;
    }
    if (!Workspace::openURL(*path))
        UIUtil::dialogAlert(QStringLiteral("Error"), QStringLiteral("Open url failed"));
}

PrivacyDetailDetailDD::PrivacyDetailDetailDD(QList<DetailInfoRef> details, QString cellName, QWidget *controller,
                                             QObject *parent)
    : DetailDetailDD(std::move(details), std::move(cellName), controller, parent)
{}

void PrivacyDetailDetailDD::reloadDetails(const QList<DetailInfoRef> &details)
{
    // The scope lasts until the method returns, so it covers both the new details and the
    // filtering. The keyword in force is applied again, and a search therefore survives a reload.
    ResetScope reset(*this);
    this->details = details;
    filterDetails(keyword);
}

QString PrivacyDetailDetailDD::shownTitle(const DetailInfo &item)
{
    QString text = SwitchLanguageService::getLocalString(item.title);
    if (item.title.size() > kTitleLength)
        text = text.left(kTitleLength) + QStringLiteral("...");
    // Added after the cut, so a long title cannot push the note out of the text.
    if (const QString note = heldNoteFor(item); !note.isEmpty())
        text += QStringLiteral(" (") + SwitchLanguageService::getLocalString(note) + QLatin1Char(')');
    return text;
}

QString PrivacyDetailDetailDD::heldNoteFor(const DetailInfo &item)
{
    // The first match wins: a trace held by the browser shows that note even if an erase also
    // failed on it.
    if (PrivacyInfos::isHeldByBrowser(item))
        return heldNote();
    if (PrivacyInfos::wasInUseAtErase(item))
        return inUseNote();
    if (const std::optional<int> error = PrivacyInfos::failedAtErase(item))
        return failedNote(*error);
    return {};
}

QString PrivacyDetailDetailDD::failedNote(int error)
{
    switch (error) {
    // A used-up quota is told as a full disk, since in both cases there is no room left to write.
    // Errors without a case of their own, such as EIO, get the general text.
    case ENOSPC:
    case EDQUOT: return QStringLiteral("not erased: the disk is full");
    case EROFS: return QStringLiteral("not erased: the disk is read-only");
    case EACCES:
    case EPERM: return QStringLiteral("not erased: not permitted");
    default: return QStringLiteral("not erased: the disk could not be written");
    }
}

QWidget *PrivacyDetailDetailDD::viewForItem(OutlineView *outlineView, const DetailInfo *item)
{
    if (!item || !outlineView)
        return nullptr;
    auto *cell = qobject_cast<PrivacyDetailCellView *>(outlineView->makeView(cellName, this));
    // A missing cell or part is a mistake in the program's setup, not in the data, so it ends the
    // program here with the cell's name rather than at a null pointer later.
    if (!cell || !cell->checkBtn || !cell->titleTextField || !cell->watchPathBtn || !cell->sizeTextField)
        qFatal("the privacy item list has no complete cell \"%s\"", qPrintable(cellName));

    cell->checkBtn->setState(item->state);
    // Hidden first and shown only for the three kinds below, so a cell that served another row
    // does not keep its button. The path is set together with showing it.
    cell->watchPathBtn->hide();
    cell->titleTextField->setEnabled(false);
    if (item->kind == DetailKind::PrivacyHistory || item->kind == DetailKind::PrivacySearch
        || item->kind == DetailKind::PrivacyDownloadFile) {
        cell->watchPathBtn->setImage(Images::named(QStringLiteral("SearchPath")));
        cell->watchPathBtn->show();
        cell->path = item->url;
    }
    cell->titleTextField->setText(shownTitle(*item));
    UIUtil::setTextAttribute(cell->titleTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_title_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    const QString held = heldNoteFor(*item);
    // The title may be too narrow to show the note, so the tooltip repeats it. An empty string
    // removes a tooltip left from before.
    cell->titleTextField->setToolTip(held.isEmpty() ? QString() : SwitchLanguageService::getLocalString(held));
    cell->sizeTextField->setText(byteString(item->size));
    UIUtil::setTextAttribute(cell->sizeTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_size_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
    if (cell->backgroundView) {
        // Reads the state set above, so box and background agree. Only state 1 gets the selected
        // look; every other value is drawn as unselected.
        GradientLayer layer = cell->checkBtn->state() == 1 ? getSelectLayer(QRectF()) : getUnSelectLayer(QRectF());
        layer.masksToBounds = true;
        layer.cornerRadius = 6;
        cell->backgroundView->setLayer(layer);
    }
    return cell;
}

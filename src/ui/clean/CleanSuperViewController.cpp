/*
 * Joins the cleaning result screens' check boxes, tables and labels to the category list held by
 * the feature window. A click handler brings the box to on or off, finds the table or outline row
 * behind it, and passes a rule from CleanSelection to changeCategories, which reads the window's
 * feature, alters the copy and stores it back. Headers and size labels are not refreshed by the
 * click handlers; separate update methods fill them from the categories they read or are given.
 * The remaining code picks the tab for a feature and status, moves between screens, and styles
 * search fields, sort menus and the dark-mode shadow.
 */
#include "ui/clean/CleanSuperViewController.h"

#include "core/OrderlyStop.h"
#include "core/SettingInfo.h"
#include "core/SwitchLanguageService.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

QString loc(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

// Only this exact appearance name counts as dark; any other name is treated as light.
bool mainWindowIsDark()
{
    return RootMainWindowController::mainAppearanceName() == QLatin1String("NSAppearanceNameDarkAqua");
}

using DetailOutline = OutlineDataSource<DetailInfo>;

// Gives null for a missing outline and also for one whose model is of another type, so callers
// need just one null check before reading records.
DetailOutline *outlineSource(OutlineView *outline)
{
    return outline ? dynamic_cast<DetailOutline *>(outline->model()) : nullptr;
}

// The outline's rows in display order: the root rows and, below each
// expanded row, its children.
QList<QModelIndex> outlineRows(OutlineView *outline)
{
    QList<QModelIndex> rows;
    if (!outline || !outline->model())
        return rows;
    QAbstractItemModel *model = outline->model();
    // A std::function rather than a plain lambda, because the walk calls itself by name. With a
    // root A expanded over a1 and a2, followed by a root B, the result is A, a1, a2, B; with A
    // collapsed it is A, B.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            rows << index;
            // Children of a collapsed row are left out, so the result depends on what the user has
            // opened at that moment.
            if (outline->isExpanded(index))
                walk(index);
        }
    };
    walk(QModelIndex());
    return rows;
}

// The record and its item (for a child) of the outline row holding `box`.
struct ClickedRow {
    DetailInfoRef item;
    DetailInfoRef parent;
};

// Turns a box back into its record through the outline's index for that widget. An empty result
// (null item) stands for no source, no box or a box that sits in no row; callers test `item`
// before writing.
ClickedRow clickedRow(OutlineView *outline, CheckBtn *box)
{
    DetailOutline *source = outlineSource(outline);
    if (!source || !box)
        return {};
    const QModelIndex index = outline->indexForView(box);
    if (!index.isValid())
        return {};
    // A root row has an invalid parent index, so its `parent` stays null. That null is how the
    // CleanSelection rules tell an item's box from a child's.
    return {source->itemRefAt(index), index.parent().isValid() ? source->itemRefAt(index.parent()) : nullptr};
}

// Box and label are optional separately, so a screen may show only one of them. The title arrives
// as an English key and is localised here, at display time.
void showHeader(const CleanSelection::Header &header, CheckBtn *box, QLabel *label)
{
    if (box)
        box->setState(header.state);
    if (label)
        label->setText(loc(SettingInfo::valueOf(header.title)));
}

void writeSelectionLabel(QLabel *field, qint64 size)
{
    if (!field)
        return;
    field->setText(CleanSelection::selectionText(size));
    UIUtil::setTextAttribute(field, UIInfo::nsMyUI(QStringLiteral("detail_detail_size_textfiled_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

CleanSuperViewController::CleanSuperViewController(QWidget *parent) : ViewController(parent) {}

CleanSuperViewController::~CleanSuperViewController() = default;

// These texts form the second half of the ViewDictionary keys, so a changed spelling must be
// changed there too. The switch has no default, which lets a compiler warn when a new status has
// no case; a value outside the enum gives an empty string.
QString CleanSuperViewController::rawValue(statusEnum status)
{
    switch (status) {
    case statusEnum::scan: return QStringLiteral("Scan");
    case statusEnum::scanning: return QStringLiteral("Scanning");
    case statusEnum::scanDone: return QStringLiteral("ScanDone");
    case statusEnum::detail: return QStringLiteral("Detail");
    case statusEnum::cleanning: return QStringLiteral("Cleanning");
    case statusEnum::cleanDone: return QStringLiteral("CleanDone");
    }
    return {};
}

// Maps feature title plus status text, joined without a blank, to a tab index. Only Scan and
// Detail have entries. Several features share an index, for example 4 for most scan screens, so an
// index cannot be turned back into a feature.
const QHash<QString, int> &CleanSuperViewController::ViewDictionary()
{
    static const QHash<QString, int> table{
        {QStringLiteral("System JunkScan"), 0},
        {QStringLiteral("System JunkDetail"), 1},
        // The Photos and Mail results have screens of their own.
        {QStringLiteral("iPhoto JunkScan"), 4},
        {QStringLiteral("iPhoto JunkDetail"), 2},
        {QStringLiteral("Email JunkScan"), 4},
        {QStringLiteral("Email JunkDetail"), 3},
        {QStringLiteral("Similar PhotoScan"), 4},
        {QStringLiteral("Similar PhotoDetail"), 7},
        {QStringLiteral("iTunes JunkScan"), 0},
        {QStringLiteral("iTunes JunkDetail"), 1},
        {QStringLiteral("Trash BinsScan"), 4},
        {QStringLiteral("Trash BinsDetail"), 1},
        {QStringLiteral("Large & Old FilesScan"), 4},
        {QStringLiteral("Large & Old FilesDetail"), 6},
        {QStringLiteral("Duplicate FinderScan"), 4},
        {QStringLiteral("Duplicate FinderDetail"), 5},
    };
    return table;
}

// For "Trash Bins" and the detail status the key is "Trash BinsDetail", which gives tab 1.
int CleanSuperViewController::tabFor(const QString &title, statusEnum status)
{
    const QString key = title + rawValue(status);
    const auto it = ViewDictionary().constFind(key);
    // An unknown key goes to orderlyStop with the key in its message. The end iterator holds no
    // value, so the return below relies on orderlyStop not coming back.
    if (it == ViewDictionary().constEnd())
        zentidy::orderlyStop(QStringLiteral("the screen table has no entry \"%1\"").arg(key));
    return it.value();
}

// A screen's own delegate wins. Without one, the window is reached through the parent tab
// controller and its root controller; the result is null when any link of that chain is absent, so
// callers must check it.
CleanWindowControllerProtocol *CleanSuperViewController::featureWindow() const
{
    if (windowDelegate)
        return windowDelegate;
    if (auto *tabs = qobject_cast<CleanBottomTabViewController *>(parentViewController()))
        if (tabs->rootViewController)
            return tabs->rootViewController->windowDelegate;
    return nullptr;
}

void CleanSuperViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Paired with removeAll in viewDidDisappear: the screen listens for language changes only
    // between appearing and disappearing, so texts set earlier have to be refreshed by other means
    // when it is shown again.
    m_language.add(this, &CleanSuperViewController::SwitchLanguage);
}

void CleanSuperViewController::viewDidDisappear()
{
    ViewController::viewDidDisappear();
    m_language.removeAll();
}

// The notification's content is not needed. The cast finds out at run time whether the concrete
// screen implements SwitchLanguageProtocol; a screen that does not is left as it is.
void CleanSuperViewController::SwitchLanguage(const QVariantMap &notification)
{
    Q_UNUSED(notification);
    if (auto *screen = dynamic_cast<SwitchLanguageProtocol *>(this))
        screen->SwitchLanguage();
}

// The main window is shown even when there is no window to close, so a null argument still leads
// the user back.
void CleanSuperViewController::backToMainWindow(QWidget *window)
{
    if (window)
        window->close();
    RootMainWindowController::showEditionMainWindow();
}

void CleanSuperViewController::backToMainWindow(WindowController *featureWindow)
{
    backToMainWindow(featureWindow ? featureWindow->window() : nullptr);
}

// Relabels a sort menu in the current language. `itemName` keeps both directions, key to shown
// text and shown text to key, so that an entry already translated can be traced back to its key on
// a later call. The caller must therefore pass the same table each time.
void CleanSuperViewController::setSortTitle(QComboBox *sortPopBtn, QHash<QString, QString> &itemName)
{
    if (!sortPopBtn)
        return;
    for (int i = 0; i < sortPopBtn->count(); ++i) {
        QString title = sortPopBtn->itemText(i);
        const QString shown = loc(title);
        // First sight of an entry: its text is taken as the key. If "Name" is shown as "Nom", the
        // table gains Nom to Name and Name to Nom, and the entry then reads "Nom".
        if (!itemName.contains(shown)) {
            itemName.insert(shown, title);
            itemName.insert(title, shown);
        } else {
            // The entry is known, so its key is looked up instead of taken from the menu text, and
            // the pair for the current language is added. Pairs from earlier languages are kept as
            // lookups unless the same key is written again.
            title = itemName.value(shown);
            itemName.insert(loc(title), title);
            itemName.insert(title, loc(title));
        }
        sortPopBtn->setItemText(i, loc(title));
    }
}

void CleanSuperViewController::setSearchTitle(QLineEdit *search)
{
    if (!search)
        return;
    search->setPlaceholderText(loc(SettingInfo::valueOf(QStringLiteral("Search"))));
    search->setFrame(false);
    // The colour is written as #AARRGGBB, since the plain name of a QColor would drop its alpha
    // and make a translucent border opaque.
    search->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: 2px solid %1; border-radius: 11px; "
                       "padding-left: 8px; }")
            .arg(UIInfo::nsColor(QStringLiteral("clean_junkfile_seachfield_color")).name(QColor::HexArgb)));
}

// The palette colours the box itself, while the two item roles style the entries of its list. The
// roles reach only entries that exist now, so fill the menu before calling this.
void CleanSuperViewController::setPopup(QComboBox *popUpButton)
{
    if (!popUpButton)
        return;
    const MyUI myui = UIInfo::nsMyUI(QStringLiteral("sortby_button_font"));
    popUpButton->setFont(UIUtil::fontOf(myui));
    QPalette palette = popUpButton->palette();
    palette.setColor(QPalette::ButtonText, myui.color());
    palette.setColor(QPalette::Text, myui.color());
    popUpButton->setPalette(palette);
    for (int i = 0; i < popUpButton->count(); ++i) {
        popUpButton->setItemData(i, UIUtil::fontOf(myui), Qt::FontRole);
        popUpButton->setItemData(i, myui.color(), Qt::ForegroundRole);
    }
    UIUtil::setPopUpStyle(popUpButton);
}

// Returns a copy of the list, empty when there is no window or no feature. Adding, removing or
// replacing categories in it does not reach the window; use changeCategories for that.
QList<CategoryInfo> CleanSuperViewController::windowCategories() const
{
    if (CleanWindowControllerProtocol *window = featureWindow())
        if (const auto feature = window->featureInfo())
            return feature->categoryInfo;
    return {};
}

// The one read, change and store step behind the click handlers. `change` runs at once, before
// this returns, which is why callers can capture locals by reference. With no window or no feature
// it is not run and the result is false.
bool CleanSuperViewController::changeCategories(const std::function<void(QList<CategoryInfo> &)> &change)
{
    CleanWindowControllerProtocol *window = featureWindow();
    if (!window)
        return false;
    std::optional<FeatureInfo> feature = window->featureInfo();
    if (!feature)
        return false;
    change(feature->categoryInfo);
    // The feature was fetched as a separate value, so this store is what makes the change take
    // effect in the window.
    window->setFeatureInfo(std::move(feature));
    return true;
}

// Needs a feature at the window delegate: without one the title is empty and the lookup key is
// just "Scan", which the screen table does not contain.
void CleanSuperViewController::backToScanScreen()
{
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    auto *tabs = qobject_cast<CleanBottomTabViewController *>(parentViewController());
    if (!tabs)
        return;
    const QString title = feature ? feature->title : QString();
    // Looked up before anything is changed, so the stored view status is touched only after the
    // target tab is known.
    const int scan = tabFor(title, statusEnum::scan);
    if (tabs->rootViewController)
        tabs->rootViewController->viewStatus.insert(title, statusEnum::scan);
    tabs->transition(tabs->selectedTabViewItemIndex(), scan, TabViewController::Transition::SlideRight);
}

// Replaces the feature's whole category list with what a clean left over. `marks` selects the
// rule: perSet takes marks and sizes from the records' own, any other value uses the general rule
// for remaining items. Nothing happens without a delegate and a feature.
void CleanSuperViewController::keepCleanedCategories(const QList<CategoryInfo> &left, CleanedMarks marks)
{
    if (!windowDelegate || !windowDelegate->featureInfo())
        return;
    std::optional<FeatureInfo> feature = windowDelegate->featureInfo();
    feature->categoryInfo =
        marks == CleanedMarks::perSet ? duplicateUpdateLeftCategoryState(left) : updateLeftCategoryState(left);
    windowDelegate->setFeatureInfo(feature);
}

// The assert vanishes in release builds, so a sender that is not a CheckBtn then comes back as
// null and the caller has to cope with it. With `normalised` false a mixed box keeps its -1.
CheckBtn *CleanSuperViewController::clickedBox(QObject *sender, bool normalised)
{
    auto *cb = qobject_cast<CheckBtn *>(sender);
    Q_ASSERT(cb);
    if (normalised && cb && cb->state() == -1)
        cb->setState(1);
    return cb;
}

// Besides returning the row it makes that row the current category. Without a table or a box both
// become -1, and later steps must accept that value.
int CleanSuperViewController::getAndUpdatLeftState(CheckBtn *cb, TableView *cateTableView, int &currentCategoryIndex)
{
    if (cb && cb->state() == -1)
        cb->setState(1);
    const int row = cateTableView && cb ? cateTableView->rowForView(cb) : -1;
    currentCategoryIndex = row;
    return row;
}

void CleanSuperViewController::leftCategoryClickState(TableView *cateTableView, CheckBtn *cb, int &currentCategoryIndex)
{
    const int row = getAndUpdatLeftState(cb, cateTableView, currentCategoryIndex);
    leftCategoryClickUpdateInfo(row, cb);
}

// `row` counts within the list on screen, so a filtered table must pass its filtered list. If the
// filter shows only the feature's third category, row 0 means that one; looked up in the full list
// it would mean the first.
void CleanSuperViewController::leftCategoryClickState(TableView *cateTableView, CheckBtn *cb, int &currentCategoryIndex,
                                                      const std::optional<QList<CategoryInfo>> &filterCategory)
{
    const int row = getAndUpdatLeftState(cb, cateTableView, currentCategoryIndex);
    leftCategoryClickUpdateInfo(row, cb, filterCategory ? filterCategory : std::optional(windowCategories()));
}

void CleanSuperViewController::leftCategoryClickUpdateInfo(int row, CheckBtn *cb)
{
    leftCategoryClickUpdateInfo(row, cb, windowCategories());
}

// A missing list is treated as empty, not as the full list; the overload without the argument is
// the one that fills in the window's categories. A negative row is passed on unchanged.
void CleanSuperViewController::leftCategoryClickUpdateInfo(int row, CheckBtn *cb,
                                                           const std::optional<QList<CategoryInfo>> &filterCategory)
{
    if (!cb)
        return;
    const QList<CategoryInfo> shown = filterCategory.value_or(QList<CategoryInfo>{});
    changeCategories(
        [&](QList<CategoryInfo> &categories) { CleanSelection::categoryClick(categories, shown, row, cb->state()); });
}

// Shared path for a click in either kind of outline; `write` supplies the rule that differs. The
// box is made on or off first, because `write` reads its state afterwards.
void CleanSuperViewController::outlineBoxClicked(
    OutlineView *outline, CheckBtn *cb,
    const std::function<void(QList<CategoryInfo> &, const DetailInfoRef &, const DetailInfoRef &)> &write)
{
    if (!cb)
        return;
    cb->setState(CleanSelection::clicked(cb->state()));
    const ClickedRow clicked = clickedRow(outline, cb);
    // A null item also covers a null outline, so `outline` can be used without a further check
    // below this line. The box keeps its new state, but no record is written.
    if (!clicked.item)
        return;
    changeCategories([&](QList<CategoryInfo> &categories) { write(categories, clicked.item, clicked.parent); });
    // One click can change an item together with its children, so the whole visible area is
    // redrawn instead of the clicked row alone.
    outline->viewport()->update();
}

void CleanSuperViewController::rightDetailClickState(OutlineView *detailOutlineView, CheckBtn *cb,
                                                     qint64 currentCategoryIndex)
{
    outlineBoxClicked(detailOutlineView, cb,
                      [&](QList<CategoryInfo> &categories, const DetailInfoRef &item, const DetailInfoRef &parent) {
                          // The argument is an index into the feature's list, whereas itemClick
                          // wants the category's `finder`. If the category at index 2 has finder
                          // 5, position 5 is passed; an index outside the list gives position 0.
                          const qint64 position = currentCategoryIndex >= 0 && currentCategoryIndex < categories.size()
                              ? categories.at(currentCategoryIndex).finder
                              : 0;
                          CleanSelection::itemClick(categories, position, item, parent, cb->state());
                      });
}

// Needs a non-null box. Clicks every category in the feature's own order, whatever the table is
// showing, by using the list index as the row. Each turn is a full read and store, so the window
// receives one update per category.
void CleanSuperViewController::leftHeaderBoxClicked(CheckBtn *cb)
{
    if (cb->state() == -1)
        cb->setState(1);
    const qsizetype count = windowCategories().size();
    for (int i = 0; i < count; ++i)
        leftCategoryClickUpdateInfo(i, cb);
}

// Needs a non-null box. Unlike rightDetailClickState it takes the finder itself, not a list index.
// With a negative finder the box still changes from mixed to on, but no record is touched.
void CleanSuperViewController::rightHeaderBoxClicked(CheckBtn *cb, qint64 categoryFinder,
                                                     OutlineView *detailOutlineView)
{
    if (cb->state() == -1)
        cb->setState(1);
    if (categoryFinder >= 0)
        rightDetailClickUpdateInfo(cb, categoryFinder, detailOutlineView);
}

void CleanSuperViewController::rightDetailClickUpdateInfo(CheckBtn *cb, qint64 categoryFinder,
                                                          OutlineView *detailOutlineView)
{
    if (!cb)
        return;
    changeCategories([&](QList<CategoryInfo> &categories) {
        CleanSelection::itemHeaderClick(categories, categoryFinder, cb->state());
    });
    // The outline is used only for redrawing; the records are chosen by the category's position,
    // so a null outline still lets the marks change.
    if (detailOutlineView)
        detailOutlineView->viewport()->update();
}

void CleanSuperViewController::updateLaftSelectAll(CheckBtn *leftSelectAllBtn, QLabel *leftSelectTextFiled)
{
    showHeader(CleanSelection::categoryHeader(windowCategories()), leftSelectAllBtn, leftSelectTextFiled);
}

// A `cateFinder` of -1 means no category is chosen: the header is then built from no marks, and
// the label's text style is left alone.
void CleanSuperViewController::updateRightSelectAll(CheckBtn *rightSelectAllBtn, QLabel *rightSelectTextFiled,
                                                    qint64 cateFinder)
{
    showHeader(CleanSelection::itemHeader(windowCategories(), cateFinder), rightSelectAllBtn, rightSelectTextFiled);
    if (cateFinder != -1 && rightSelectTextFiled)
        UIUtil::setTextAttribute(rightSelectTextFiled,
                                 UIInfo::nsMyUI(QStringLiteral("detail_junkfile_right_top_selectall_font")));
}

int CleanSuperViewController::duplicateLeftCategoryClickState(TableView *cateTableView, CheckBtn *cb,
                                                              int &currentCategoryIndex, qint64 allTitleCategoryIndex,
                                                              const QList<CategoryInfo> *shownCategories)
{
    const int row = getAndUpdatLeftState(cb, cateTableView, currentCategoryIndex);
    QList<DetailInfoRef> records;
    // The records come from the list on screen, so a filtered set marks just what it shows. A null
    // list or a row outside it leaves `records` empty.
    if (shownCategories && row >= 0 && row < shownCategories->size())
        records = shownCategories->at(row).details;
    // `records` becomes an optional that holds a value even when the list is empty, so the callee
    // does not fall back to the category's own records.
    duplicateLeftCategoryClickUpdateInfo(row, cb, allTitleCategoryIndex, records);
    return row;
}

// With a record list given, the category index is ignored. Only a missing list makes the index
// count, and it is then checked against the feature's list; out of range means no records.
void CleanSuperViewController::duplicateLeftCategoryClickUpdateInfo(
    qint64 currentCategoryFinder, CheckBtn *cb, qint64 allTitleCategoryIndex,
    const std::optional<QList<DetailInfoRef>> &filterCategory)
{
    if (!cb)
        return;
    changeCategories([&](QList<CategoryInfo> &categories) {
        QList<DetailInfoRef> records;
        if (filterCategory)
            records = *filterCategory;
        else if (currentCategoryFinder >= 0 && currentCategoryFinder < categories.size())
            records = categories.at(currentCategoryFinder).details;
        CleanSelection::duplicateCategoryClick(categories, allTitleCategoryIndex, records, cb->state());
    });
}

// Same click path as rightDetailClickState, but the write goes to the all-files category and the
// category on screen plays no part.
void CleanSuperViewController::duplicateRightDetailClickState(OutlineView *detailOutlineView, CheckBtn *cb,
                                                              qint64 allTitleCategoryIndex)
{
    outlineBoxClicked(detailOutlineView, cb,
                      [&](QList<CategoryInfo> &categories, const DetailInfoRef &item, const DetailInfoRef &parent) {
                          CleanSelection::duplicateItemClick(categories, allTitleCategoryIndex, item, parent,
                                                             cb->state());
                      });
}

void CleanSuperViewController::duplicateRightDetailClickUpdateInfo(CheckBtn *cb, qint64 currentCategoryFinder,
                                                                   qint64 allCategoryFinder,
                                                                   OutlineView *detailOutlineView)
{
    Q_UNUSED(currentCategoryFinder);
    if (!cb)
        return;
    // Rows are gathered from the outline before the categories are changed, so this acts on what
    // is displayed. An outline without a DetailInfo source yields an empty list. The outline is
    // not redrawn here.
    QList<DetailInfoRef> rows;
    if (DetailOutline *source = outlineSource(detailOutlineView))
        for (const QModelIndex &index : outlineRows(detailOutlineView))
            rows << source->itemRefAt(index);
    changeCategories([&](QList<CategoryInfo> &categories) {
        CleanSelection::duplicateItemHeaderClick(categories, allCategoryFinder, rows, cb->state());
    });
}

// Recomputes the category marks and stores them in the window; the overload taking a list only
// returns a result. The duplicate click methods above do not call it themselves.
void CleanSuperViewController::duplicateUpdateLeftCategoryState()
{
    changeCategories([](QList<CategoryInfo> &categories) { CleanSelection::duplicateUpdateMarks(categories); });
}

// The rule takes its list by value, so the caller's list stays as it was and the result has to be
// stored by the caller, as keepCleanedCategories does.
QList<CategoryInfo> CleanSuperViewController::updateLeftCategoryState(const QList<CategoryInfo> &finishCategory)
{
    return CleanSelection::updateLeftCategoryState(finishCategory);
}

QList<CategoryInfo>
CleanSuperViewController::duplicateUpdateLeftCategoryState(const QList<CategoryInfo> &finishCategory)
{
    return CleanSelection::duplicateUpdateLeftCategoryState(finishCategory);
}

qint64 CleanSuperViewController::getTotalSizeInCategory(const QList<CategoryInfo> &category)
{
    return CleanSelection::getTotalSizeInCategory(category);
}

CleanSelection::SizeAndCount
CleanSuperViewController::getTotalSizeAndFileNumberInCategory(const QList<CategoryInfo> &category)
{
    return CleanSelection::getTotalSizeAndFileNumberInCategory(category);
}

CleanSelection::SizeAndCount CleanSuperViewController::getSelectSizeInCategory(const QList<CategoryInfo> &category)
{
    return CleanSelection::getSelectSizeInCategory(category);
}

CleanSelection::SizeAndCount
CleanSuperViewController::getDuplicateSelectSizeTextField(const QList<CategoryInfo> &category)
{
    return CleanSelection::getDuplicateSelectSizeTextField(category);
}

CleanSelection::SizeAndCount
CleanSuperViewController::getLargeAndOldFilesInCategory(const QList<CategoryInfo> &category)
{
    return CleanSelection::getLargeAndOldFilesInCategory(category);
}

CleanSelection::SizeAndCount
CleanSuperViewController::getTotalSizeInLargeAndOldFilesCategory(const QList<CategoryInfo> &oldCategory,
                                                                 const QList<CategoryInfo> &newCategory)
{
    return CleanSelection::getTotalSizeInLargeAndOldFilesCategory(oldCategory, newCategory);
}

// Takes the byte sum, the first half of the pair, and drops the record count. The two variants
// below differ only in the summing rule, so a screen must use the one that matches its kind of
// records.
void CleanSuperViewController::updateSelectSizeTextFieldInCategory(const QList<CategoryInfo> &category,
                                                                   QLabel *updateTextField)
{
    writeSelectionLabel(updateTextField, CleanSelection::getSelectSizeInCategory(category).first);
}

void CleanSuperViewController::updateDuplicateSelectSizeTextFieldInCategory(const QList<CategoryInfo> &category,
                                                                            QLabel *updateTextField)
{
    writeSelectionLabel(updateTextField, CleanSelection::getDuplicateSelectSizeTextField(category).first);
}

void CleanSuperViewController::updateLargeAndOldFileSelectSizeTextFieldInCategory(const QList<CategoryInfo> &category,
                                                                                  QLabel *updateTextField)
{
    writeSelectionLabel(updateTextField, CleanSelection::getLargeAndOldFilesInCategory(category).first);
}

void CleanSuperViewController::setDrakTopShadowView(QPointer<QWidget> &darkTopShadowView)
{
    applyDarkTopShadow(this, darkTopShadowView);
}

// Can be called again after each theme change. The strip is created on the first dark call and
// afterwards only hidden or shown. The QPointer turns null if the strip is destroyed with its
// screen, so a stale pointer is not used.
void CleanSuperViewController::applyDarkTopShadow(QWidget *screen, QPointer<QWidget> &darkTopShadowView)
{
    if (!mainWindowIsDark()) {
        if (darkTopShadowView)
            darkTopShadowView->hide();
        return;
    }
    if (!darkTopShadowView) {
        auto *strip = namedviews::make<View>(screen, "darkTopShadowView");
        // The strip lies over the top 8 pixels of the screen; without this it would swallow clicks
        // meant for the controls beneath.
        strip->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Set only at creation, with the width the screen has at that moment, so the first dark
        // call should come once the screen has its size.
        strip->setGeometry(0, 0, screen->width(), 8);
        darkTopShadowView = strip;
    }
    // The gradient is rebuilt on each dark call, so a changed colour is picked up. The lower end
    // is the same colour with alpha 0, which fades the shadow out without shifting its hue.
    if (auto *strip = qobject_cast<View *>(darkTopShadowView.data())) {
        const QColor shadow = UIInfo::nsColor(QStringLiteral("dark_status_shadow_top_color"));
        QColor clear = shadow;
        clear.setAlpha(0);
        // Top edge first: the layer's gradient points run y-up.
        strip->setLayer(UIUtil::getLayer(QRectF(), {shadow, clear}, {0.0, 1.0}, QPointF(0.5, 1), QPointF(0.5, 0)));
    }
    darkTopShadowView->show();
    // Siblings added since the last call would otherwise be painted over the strip.
    darkTopShadowView->raise();
}

/*
 * Runs the page that protects a chosen file, switches single items between protected and shown,
 * and takes ticked items back out, for the one kind held in currentKind. Changes to the vault go
 * through hider::runVaultOperation: a worker lambda edits copies of the index and records, a
 * second lambda puts the result into hiddenService and redraws, and a last one tells the user. The
 * lists flow from hiddenService through typeDD to the categories, and from the selected category
 * through detailDD to the items. Item and category objects are shared pointers, so a tick or
 * status written in one place is seen by the others. checkSize() and updateStatus() then work out
 * the totals and the half-ticked boxes from them.
 */
#include "ui/hider/HiddenHideViewController.h"

#include "core/ByteCount.h"
#include "engines/hider/HideInfo.h"
#include "ui/hider/HideLists.h"
#include "ui/hider/HiderShared.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/EmptyLine.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSplitter>
#include <QTimer>

using hider::L;

namespace {

// The box clicked; a toggle never rests half-way, so a mixed one is ticked.
CheckBtn *clickedBox(QObject *sender)
{
    // Null when the sender is not a CheckBtn, which callers test for. The mixed state is settled
    // here because callers copy box->state() straight into the items.
    auto *box = qobject_cast<CheckBtn *>(sender);
    if (box && box->state() == -1)
        box->setState(1);
    return box;
}

QString pathOf(const QUrl &url)
{
    return HideService::handleURLToString(url);
}

// Runs on the vault's worker: a model of `kind` opened from the stored
// index; when the index cannot be opened, the lists come from `known`, the
// dictionary the last step left in memory and on disk.
std::shared_ptr<HideModel> openedModel(HideService::HideKind kind, const std::optional<QVariantMap> &known)
{
    auto model = std::make_shared<HideModel>(kind);
    const HideResult loaded = model->reloadData();
    // Without `known`, as on the first load of a visit, a failed read is only logged and the model
    // stays as reloadData() left it.
    if (!loaded.first) {
        qWarning("hider: the vault index could not be read: %s", qPrintable(loaded.second));
        if (known) {
            model->plistDictonary = *known;
            // The items are read from the dictionary by the rule of their kind first, because
            // filter() sorts those same items into the label and type lists.
            model->infos = kind == HideService::HideKind::encrypt ? HideService::getEncryptInfo(*known)
                                                                  : HideService::getHideInfo(*known);
            std::tie(model->labelInfos, model->typeInfos) = HideService::filter(*known, model->infos, kind);
        }
    }
    return model;
}

// What a worker hands back to the page: `done.first` is success and `done.second` the text shown
// on failure. The model is filled in after a failure too, since it is reopened after the engine's
// step whatever that step returned.
struct ModelOutcome {
    HideResult done;
    std::shared_ptr<HideModel> model;
    QStringList toldPlaces; // where files came back that the user could not guess
};

// Where files came back that are not where the user would look.
void tellPlaces(const QStringList &places)
{
    if (!places.isEmpty())
        UIUtil::dialogAlert(L(QStringLiteral("Files brought back")),
                            L(QStringLiteral("These files are back, here:")) + QLatin1Char('\n')
                                + places.join(QLatin1Char('\n')));
}

void fill(View *view, const QString &colorKey)
{
    view->setWantsLayer(true);
    view->layer()->backgroundColor = UIInfo::nsColor(colorKey);
    view->update();
}

// The panels behind a list paint its background, in the theme's mode.
void clearList(QAbstractItemView *list)
{
    // Both the list and its viewport are cleared: the viewport is the widget that lies behind the
    // rows, and left opaque it would cover the panel's colour.
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    list->setPalette(palette);
    list->viewport()->setPalette(palette);
}

} // namespace

HiddenHideViewController::HiddenHideViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("HiddenHideViewController"));
    hider::prepareVaultForRun();
    // The state is shared, so the controls also follow an operation that was not started by this
    // page. Using this page as the context ends the connection with it.
    connect(&hider::VaultState::shared(), &hider::VaultState::busyChanged, this,
            [this](bool busy) { setVaultControlsEnabled(!busy); });
}

HiddenHideViewController::~HiddenHideViewController() = default;

void HiddenHideViewController::buildViews()
{
    using hider::makeLabel;
    using hider::makePanel;
    leftTopCustomView = makePanel(this, "leftTopCustomView");
    leftBottomCustomView = makePanel(this, "leftBottomCustomView");
    categoryScrollView = makePanel(this, "categoryScrollView");
    rightTopCustomView = makePanel(this, "rightTopCustomView");
    rightBottomCustomView = makePanel(this, "rightBottomCustomView");
    detailScrollView = makePanel(this, "detailScrollView");

    categoryTableView = namedviews::make<TableView>(categoryScrollView, "categoryTableView");
    categoryTableView->horizontalHeader()->hide();
    categoryTableView->verticalHeader()->hide();
    categoryTableView->horizontalHeader()->setStretchLastSection(true);
    categoryTableView->setShowGrid(false);
    // The factory ties each cell's box to the click handler, but no row is captured: the handler
    // asks the table for the box's row at the moment of the click.
    categoryTableView->registerCellView(QStringLiteral("DetailCategoryCellView"), [this] {
        auto *cell = new DetailCategoryCellView;
        connect(cell->stateBtn, &QAbstractButton::clicked, this,
                [this, box = cell->stateBtn] { leftCategoryClickAction(box); });
        return cell;
    });
    clearList(categoryTableView);

    detailOutlineView = namedviews::make<OutlineView>(detailScrollView, "detailOutlineView");
    detailOutlineView->setHeaderHidden(true);
    detailOutlineView->setRootIsDecorated(false);
    detailOutlineView->setIndentation(0);
    detailOutlineView->registerCellView(QStringLiteral("HideDetailOutlineViewCell"), [this] {
        auto *cell = new HideDetailOutlineViewCell;
        connect(cell->checkBtn, &QAbstractButton::clicked, this,
                [this, box = cell->checkBtn] { rightDetailClickAction(box); });
        return cell;
    });
    clearList(detailOutlineView);

    makeNavButtons(
        leftTopCustomView, backBtn, homeBtn, [this] { backAction(); }, [this] { backHomeAction(); });
    logoImageView = namedviews::make<ImageView>(leftTopCustomView, "logoImageView");
    featureTextField = makeLabel(leftTopCustomView, "featureTextField");

    topDropView = makePanel(rightTopCustomView, "topDropView");
    destinationImageView = namedviews::make<ImageView>(topDropView, "destinationImageView");
    addFileTitleTextField = makeLabel(topDropView, "addFileTitleTextField");
    addFileDescTextField = makeLabel(topDropView, "addFileDescTextField");
    // Made after the picture and the labels because later siblings lie on top in Qt. It covers the
    // whole panel, so a drop on the text or the picture reaches it as well.
    addFileDestinationView = namedviews::make<DestinationView>(topDropView, "addFileDestinationView");
    twopane::makeActionButton(rightTopCustomView, hideBtnBg, hideBtn, "hideBtnBg", "hideBtn");
    rightDetailBtn = namedviews::make<CheckBtn>(rightTopCustomView, "rightDetailBtn");
    rightDetailSelectTextField = makeLabel(rightTopCustomView, "rightDetailSelectTextField");
    searchField = namedviews::make<QLineEdit>(rightTopCustomView, "searchField");
    searchField->setClearButtonEnabled(true);
    // The list keeps the index's order: a sort menu here would do nothing.
    sortBtn = namedviews::make<QComboBox>(rightTopCustomView, "sortBtn");
    sortBtn->hide();

    cleanSizeTextField = makeLabel(rightBottomCustomView, "cleanSizeTextField");
    twopane::makeActionButton(rightBottomCustomView, cleanBtnBg, cleanBtn, "cleanBtnBg", "cleanBtn");

    connect(rightDetailBtn, &QAbstractButton::clicked, this, [this] { rightDetailAllClickAction(rightDetailBtn); });
    connect(cleanBtn, &QAbstractButton::clicked, this, [this] { cleanAction(); });
    connect(hideBtn, &QAbstractButton::clicked, this, [this] { hideAction(); });
    connect(searchField, &QLineEdit::textChanged, this, [this] { searchAction(searchField); });
    // The signal tells only of changes, so a page built while an operation is already running has
    // to take its starting state here.
    setVaultControlsEnabled(!hider::vaultBusy());
}

void HiddenHideViewController::layoutViews(int w, int h)
{
    const int left = 260, top = 148, bottom = 72;
    leftTopCustomView->setGeometry(0, 0, left, top);
    placeNavButtons(backBtn, homeBtn);
    logoImageView->setGeometry(left - 50, 12, 36, 36);
    featureTextField->setGeometry(18, 60, left - 36, 40);
    categoryScrollView->setGeometry(0, top, left, h - top - 16);
    categoryTableView->setGeometry(0, 0, left, h - top - 16);
    leftBottomCustomView->setGeometry(0, h - 16, left, 16);

    const int rw = w - left;
    rightTopCustomView->setGeometry(left, 0, rw, top);
    // The drop panel takes what the action button leaves, but at least 200. At w = 1000, rw is 740
    // and dropWidth 520, so the panel spans 20 to 540 of the right side and the button's
    // background starts at 560. Below rw = 420 the minimum applies.
    const int dropWidth = std::max(200, rw - 24 - 196);
    topDropView->setGeometry(20, 14, dropWidth, 84);
    destinationImageView->setGeometry(12, 14, 56, 56);
    addFileTitleTextField->setGeometry(80, 12, dropWidth - 92, 30);
    addFileDescTextField->setGeometry(80, 42, dropWidth - 92, 30);
    addFileDestinationView->setGeometry(0, 0, dropWidth, 84);
    hideBtnBg->setGeometry(rw - 180, 32, 156, 46);
    hideBtn->setGeometry(rw - 176, 35, 148, 40);
    rightDetailBtn->setGeometry(26, 112, 22, 22);
    rightDetailSelectTextField->setGeometry(56, 108, 220, 30);
    searchField->setGeometry(rw - 254, 108, 230, 28);
    detailScrollView->setGeometry(left, top, rw, h - top - bottom);
    detailOutlineView->setGeometry(0, 0, rw, h - top - bottom);
    rightBottomCustomView->setGeometry(left, h - bottom, rw, bottom);
    // The empty line is placed against detailScrollView, so this has to follow that panel's new
    // geometry. Its own text is passed back in to keep the wording.
    if (emptyTextField && emptyTextField->isVisible())
        emptyline::show(emptyTextField, detailScrollView, emptyTextField->text());
    cleanSizeTextField->setGeometry(24, 18, rw - 240, 36);
    cleanBtnBg->setGeometry(rw - 196, 11, 172, 50);
    cleanBtn->setGeometry(rw - 190, 17, 160, 38);
}

// --- appearing and leaving ---

void HiddenHideViewController::viewWillAppear()
{
    loadViewIfNeeded();
    ToolKitSuperViewController::viewWillAppear();
    // Cleared on each visit, so that viewDidDisappear() can tell a return through backAction()
    // from any other way of leaving.
    back = false;
    // Only starts the reading and comes back at once. The two calls below draw the page from what
    // is in memory, and the worker's answer draws the lists again.
    setHideService();
    initData();
    setView();
    addFileDestinationView->canChooseFile = true;
    addFileDestinationView->canCHooseFolder = false;
    addFileDestinationView->delegate = this;
    addFileDestinationView->registerForDraggedTypes(DropTargetBehaviour::acceptableTypes());
}

void HiddenHideViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    // The list takes the window's whole height.
    QTimer::singleShot(0, this, [this] {
        // The page may have been left before the timer fires; hiding the pane then would undo the
        // showTopPane(true) of viewDidDisappear().
        if (isVisible())
            showTopPane(false);
    });
}

void HiddenHideViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    showTopPane(true);
    removeTempPath();
    // A choice does not outlive the visit, so a file picked earlier cannot be protected by a press
    // of the button on the next one.
    currentSelectURL.reset();
    // Leaving by another way still has to set this feature back to its overview. When backAction()
    // itself caused the leave, `back` is already true, which keeps the two from calling each other
    // again.
    if (!back)
        backAction();
}

void HiddenHideViewController::showTopPane(bool shown)
{
    // The pane is the first widget of the root screen's split view. Where the page has no such
    // root, nothing happens.
    ToolKitRootViewController *root = rootScreen();
    if (root && root->splitView && root->splitView->count() > 0 && root->splitView->widget(0))
        root->splitView->widget(0)->setVisible(shown);
}

void HiddenHideViewController::backAction()
{
    ToolKitWindowProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    const QString title = feature ? feature->title : QString();
    // Set first: the switch hides this page at once when it does not animate.
    back = true;
    ToolKitBottomViewTabViewController *tabs = tabController();
    if (!tabs)
        return;
    if (tabs->rootViewController)
        tabs->rootViewController->viewStatus.insert(title, statusEnum::overview);
    // Screens are found by the feature's title followed by the raw status value. Without such an
    // entry no switch takes place, though the status above has already been set.
    const QString key = title + rawValue(statusEnum::overview);
    if (ViewDictionary().contains(key))
        tabs->transition(tabs->selectedTabViewItemIndex(), ViewDictionary().value(key),
                         TabViewController::Transition::SlideRight);
}

void HiddenHideViewController::backHomeAction()
{
    backToMainWindow(window());
}

void HiddenHideViewController::removeTempPath()
{
    HidePreview::removeCopies();
}

// --- the model and the lists ---

void HiddenHideViewController::setHideService()
{
    // The lists of a running operation's owner come with its result.
    if (hider::vaultBusy())
        return;
    // A new model of the current kind replaces the last one at once. With m_listsRead false,
    // showWhetherEmpty() stays silent while the index is being read, instead of saying that
    // nothing is hidden.
    hiddenService = std::make_unique<HideModel>(currentKind);
    m_listsRead = false;
    // Copied so that the worker does not read the page's member from its own thread, and so that
    // the answer can be compared with the kind shown by then.
    const HideService::HideKind kind = currentKind;
    hider::runVaultOperation<std::shared_ptr<HideModel>>(
        this,
        [kind] {
            // The index has to exist before openedModel() reads it. A failed creation is logged
            // and the opening is tried all the same.
            if (!HideService::hadHidePlist()) {
                const HideResult created = HideService::createHidePlist();
                if (!created.first)
                    qWarning("hider: the vault index could not be made: %s", qPrintable(created.second));
            }
            return openedModel(kind, std::nullopt);
        },
        [this](std::shared_ptr<HideModel> &model) {
            // A visit of the other kind started meanwhile takes its own lists.
            if (model->kind != currentKind)
                return;
            // Taken out before adoptModel(), which moves the model's contents away; read
            // afterwards, the list might be empty and the warning would be lost.
            const QList<HideInfoRef> notProtected = model->foundNotProtected;
            adoptModel(*model);
            initData();
            checkSize();
            updateStatus();
            if (!notProtected.isEmpty())
                UIUtil::dialogAlert(L(QStringLiteral("Some files are not protected")), notProtectedText(notProtected));
        });
}

QString HiddenHideViewController::notProtectedText(const QList<HideInfoRef> &items)
{
    QStringList lines{L(QStringLiteral("A step was cut short: these files are still in their places, unprotected, "
                                       "and are shown as not hidden:"))};
    for (const HideInfoRef &info : items)
        lines.append(pathOf(info->originalPath));
    return lines.join(QLatin1Char('\n'));
}

// Moves the contents out, so the caller must not read its model afterwards. The index and the
// lists are replaced together and keep matching each other, and from here on an empty list may be
// reported as empty.
void HiddenHideViewController::adoptModel(HideModel &model)
{
    hiddenService = std::make_unique<HideModel>(std::move(model));
    m_listsRead = true;
}

void HiddenHideViewController::initData()
{
    // The categories come first: reloadDetail() picks its items from the filtered categories that
    // reloadType() has just set.
    reloadType();
    reloadDetail();
}

// The categories as the data source shows them, not hiddenService->typeInfos.
// m_currentCategoryIndex is a position in this list, so both have to be used together. Empty until
// reloadType() has made the data source.
QList<HideTypeInfoRef> HiddenHideViewController::shownTypes() const
{
    return typeDD ? typeDD->nFilterCategories : QList<HideTypeInfoRef>();
}

void HiddenHideViewController::reloadType()
{
    loadViewIfNeeded();
    if (!typeDD) {
        typeDD = new HideTypeCategoryDD(QStringLiteral("DetailCategoryCellView"), this, this);
        typeDD->categoryClickEvent = [this](int row) { changeType(row); };
        categoryTableView->setDataSource(typeDD);
    }
    // Read before the reload so that the selection can be put back after it. A row beyond the end
    // of the new list is not selected.
    const int row = m_currentCategoryIndex;
    typeDD->reloadCategory(hiddenService ? hiddenService->typeInfos : QList<HideTypeInfoRef>());
    categoryTableView->reloadData();
    if (row >= 0 && row < typeDD->nFilterCategories.size()) {
        typeDD->shouldSelectRow(categoryTableView, row);
        categoryTableView->selectRow(row);
    }
}

void HiddenHideViewController::changeType(int row)
{
    m_currentCategoryIndex = row;
    reloadDetail();
}

void HiddenHideViewController::reloadDetail()
{
    loadViewIfNeeded();
    if (!detailDD) {
        detailDD = new HideDetailDetailDD({}, this);
        detailOutlineView->setDataSource(detailDD);
        // A row's protect switch comes back through this callback, with the shared record it
        // belongs to and the control that was clicked.
        detailDD->updateHideInfoStatus = [this](const HideInfoRef &info, QObject *sender) {
            updateHideShowStatus(info, sender);
        };
    }
    showWhetherEmpty();
    const QList<HideTypeInfoRef> types = shownTypes();
    // Guards the access below: without a selected category, or with fewer categories than before,
    // there is no item list to hand over.
    if (m_currentCategoryIndex < 0 || types.size() <= m_currentCategoryIndex) {
        detailOutlineView->reloadData();
        return;
    }
    detailDD->reloadData(types.at(m_currentCategoryIndex)->hideInfo);
    detailOutlineView->reloadData();
}

void HiddenHideViewController::showWhetherEmpty()
{
    // The whole model is tested and not the filtered list, so a search without a match does not
    // claim that nothing is hidden.
    if (!m_listsRead || !hiddenService || !hiddenService->infos.isEmpty()) {
        emptyline::hide(emptyTextField);
        return;
    }
    emptyline::show(emptyTextField, detailScrollView,
                    L(currentKind == HideService::HideKind::hide ? QStringLiteral("Nothing is hidden yet.")
                                                                 : QStringLiteral("Nothing is encrypted yet.")));
}

// --- styling ---

void HiddenHideViewController::setView()
{
    loadViewIfNeeded();
    fill(rightBottomCustomView, QStringLiteral("clean_junkfile_detail_right_table_color"));
    fill(rightTopCustomView, QStringLiteral("clean_junkfile_detail_right_table_color"));
    fill(detailScrollView, QStringLiteral("clean_junkfile_detail_right_table_color"));
    fill(leftTopCustomView, QStringLiteral("clean_junkfile_detail_left_table_color"));
    fill(leftBottomCustomView, QStringLiteral("clean_junkfile_detail_left_table_color"));
    categoryScrollView->setLayer(UIUtil::getLayer(
        QRectF(), UIInfo::nsGradualColor(QStringLiteral("detail_junkfile_detail_left_table_gradual"))));
    featureTextField->setText(currentKind == HideService::HideKind::hide ? L(QStringLiteral("Hide"))
                                                                         : L(QStringLiteral("Encrypt")));
    UIUtil::setTextAttribute(featureTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    // Has to follow the setting of featureTextField, because setBtn() copies that text onto the
    // action button; earlier, the button would be blank or in the former language.
    setBtn();
    setSearchTitle(searchField);
    logoImageView->setImage(Images::named(QStringLiteral("logo")));
    topDropView->setWantsLayer(true);
    topDropView->layer()->masksToBounds = true;
    topDropView->layer()->cornerRadius = 4.0;
    topDropView->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("hide_topdropview_bg_color"));
    topDropView->update();
    recoveryDropView();
    checkSize();
    updateStatus();
    twopane::paintNavButtons(backBtn, homeBtn);
}

void HiddenHideViewController::setBtn()
{
    twopane::paintActionButton(cleanBtnBg, cleanBtn, L(QStringLiteral("Reset")));
    twopane::paintActionButton(hideBtnBg, hideBtn, featureTextField->text());
}

// Changes only what is drawn in the drop panel; currentSelectURL keeps its value.
void HiddenHideViewController::recoveryDropView()
{
    destinationImageView->setImage(Images::named(QStringLiteral("DropFile")));
    addFileTitleTextField->setText(L(QStringLiteral("File Name")));
    UIUtil::setTextAttribute(addFileTitleTextField, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filename_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    addFileDescTextField->setText(L(QStringLiteral("Drag and add file to here.")));
    UIUtil::setTextAttribute(addFileDescTextField, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filepath_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
}

void HiddenHideViewController::checkSize()
{
    // Counted afresh each time, over the shown categories and not just the selected one, so the
    // selection line also covers ticks in categories that are out of view.
    totalSize = 0;
    rightDetailSelectTextField->setText(L(QStringLiteral("Select All")));
    const QList<HideTypeInfoRef> types = shownTypes();
    for (int i = 0; i < types.size(); ++i) {
        const HideTypeInfoRef &type = types.at(i);
        qint64 on = 0, off = 0, mixed = 0;
        for (const HideInfoRef &info : type->hideInfo) {
            // A shown Hide item has no vault file: it still counts by its box,
            // with no size, so an unchecked list never reads as half checked.
            const QFileInfo file(pathOf(info->encryptPath));
            // Only a full tick adds to the size, taken from the file at encryptPath. A mixed item
            // counts as neither on nor off, which makes its category mixed too.
            if (info->state == 1) {
                ++on;
                totalSize += file.isFile() ? file.size() : 0;
            } else if (info->state != 0) {
                ++mixed;
            } else {
                ++off;
            }
        }
        const qint64 n = type->hideInfo.size();
        // 1 is all ticked, 0 none and -1 mixed: of 3 items, 3 ticked give 1, none gives 0 and 1
        // ticked gives -1. The empty category is tested first, because with n = 0 `n == on` would
        // hold and it would read as ticked.
        type->status = n == 0 ? 0 : n == on ? 1 : n == off ? 0 : -1;
        // Only the selected category drives the box above the list. An empty one leaves the box as
        // it was, with the label already set to "Select All" above.
        if (i == m_currentCategoryIndex && n > 0) {
            rightDetailBtn->setState(int(type->status));
            rightDetailSelectTextField->setText(type->status == 1 ? L(QStringLiteral("Deselect All"))
                                                                  : L(QStringLiteral("Select All")));
        }
    }
    UIUtil::setTextAttribute(rightDetailSelectTextField,
                             UIInfo::nsMyUI(QStringLiteral("detail_junkfile_right_top_selectall_font")));
    cleanSizeTextField->setText(L(QStringLiteral("Selection")) + QLatin1Char(' ') + ByteCount::string(totalSize));
    UIUtil::setTextAttribute(cleanSizeTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_size_textfiled_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
}

// Counts the rows that the search has left, where checkSize() counts the whole category, so it
// needs detailDD to be up to date. In a category of 5 with 2 ticked, a search that leaves just
// those 2 turns the box from -1 to 1.
void HiddenHideViewController::updateStatus()
{
    const QList<HideTypeInfoRef> types = shownTypes();
    if (m_currentCategoryIndex < 0 || types.size() <= m_currentCategoryIndex)
        return;
    qint64 on = 0, off = 0;
    const QList<HideInfoRef> shown = detailDD ? detailDD->filterFiles : QList<HideInfoRef>();
    // A state other than 1 counts as off here, a mixed one too, so on and off together always make
    // up the number of rows.
    for (const HideInfoRef &info : shown)
        ++(info->state == 1 ? on : off);
    const qint64 count = shown.size();
    const HideTypeInfoRef &type = types.at(m_currentCategoryIndex);
    if (count == 0 || count == off) {
        rightDetailBtn->setState(0);
        type->status = 0;
    } else if (count == on) {
        rightDetailBtn->setState(1);
        type->status = 1;
    } else {
        rightDetailBtn->setState(-1);
        type->status = -1;
    }
    categoryTableView->viewport()->update();
}

// --- actions ---

void HiddenHideViewController::setVaultControlsEnabled(bool enabled)
{
    // busyChanged can arrive before buildViews() has made the controls, hence the null test. Back
    // and home are in the list as well, so these buttons do not lead away from a running
    // operation.
    for (QWidget *control :
         {static_cast<QWidget *>(hideBtn), static_cast<QWidget *>(cleanBtn),
          static_cast<QWidget *>(addFileDestinationView), static_cast<QWidget *>(detailOutlineView),
          static_cast<QWidget *>(categoryTableView), static_cast<QWidget *>(rightDetailBtn),
          static_cast<QWidget *>(searchField), static_cast<QWidget *>(backBtn), static_cast<QWidget *>(homeBtn)})
        if (control)
            control->setEnabled(enabled);
}

void HiddenHideViewController::hideAction()
{
    // Asked again although the button is disabled while the vault is busy: each operation starts
    // from a copy of the index, and two at once could lose one another's entries.
    if (hider::vaultBusy())
        return;
    if (!currentSelectURL) {
        UIUtil::dialogAlert(L(QStringLiteral("Fail")), L(QStringLiteral("Please add or choose file.")));
        return;
    }
    // False means that the index already has this file. Without a model an empty dictionary is
    // checked, and the test below then ends the action.
    if (!HideService::checkFile(*currentSelectURL, hiddenService ? hiddenService->plistDictonary : QVariantMap())) {
        UIUtil::dialogAlert(L(QStringLiteral("Fail")), L(QStringLiteral("The file has hidden or encrypted.")));
        return;
    }
    if (!hiddenService)
        return;
    // File and kind are copied before the start, because the page's members can change while the
    // worker runs.
    const QUrl file = *currentSelectURL;
    const HideService::HideKind kind = currentKind;
    // The worker edits its own copy of the index; the page takes the result.
    hider::runVaultOperation<ModelOutcome>(
        this,
        [file, kind, dictionary = hiddenService->plistDictonary]() mutable {
            const QString path = pathOf(file);
            const HideService::HideType type = hider::typeFromDescription(hider::describeFile(path));
            // For Hide the record gets a new place in the vault. For Encrypt the file keeps its
            // path, so the record's original and sealed places are the same.
            const QUrl sealedAt = kind == HideService::HideKind::hide ? HideService::newVaultPlace(dictionary) : file;
            HideInfo record(0, type, QFileInfo(path).completeBaseName(), file, sealedAt, kind, QString(), 0, true, -1);
            // The engine records the item, then protects the file, and takes the
            // entry out again when the file step fails.
            ModelOutcome outcome;
            outcome.done = HideService::protectFile(dictionary, record);
            // Reopened whether or not the file step succeeded, so the lists show what the index
            // now holds. The edited dictionary serves if it cannot be read.
            outcome.model = openedModel(kind, dictionary);
            return outcome;
        },
        [this](ModelOutcome &outcome) {
            // Empties outcome.model, so the calls below read the lists from hiddenService.
            adoptModel(*outcome.model);
            initData();
            recoveryDropView();
            checkSize();
            updateStatus();
        },
        [](const ModelOutcome &outcome) {
            const HideResult &done = outcome.done;
            if (!done.first)
                UIUtil::dialogAlert(L(QStringLiteral("Fail")), L(done.second));
        });
}

void HiddenHideViewController::processURL(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        const QFileInfo info(pathOf(url));
        if (info.exists() && info.isDir()) {
            UIUtil::dialogAlert(L(QStringLiteral("Error")), L(QStringLiteral("Cann't Hide Or Encrypt Folder.")));
            currentSelectURL.reset();
            return;
        }
        // Deferred until control is back in the event loop. With several files each queues its own
        // call, and the last one handled is the choice that stays.
        QTimer::singleShot(0, this, [this, url] { showChoice(url); });
    }
}

void HiddenHideViewController::showChoice(const QUrl &url)
{
    const QString path = pathOf(url);
    const QFileInfo info(path);
    addFileTitleTextField->setText(info.fileName());
    // A file that has gone since it was chosen, or one without an icon, gets the drop picture, so
    // the panel is not left without an image.
    const QIcon icon = info.exists() ? QFileIconProvider().icon(info) : QIcon();
    destinationImageView->setImage(icon.isNull() ? Images::named(QStringLiteral("DropFile")) : icon);
    UIUtil::setTextAttribute(addFileTitleTextField, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filename_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    addFileDescTextField->setText(path);
    UIUtil::setTextAttribute(addFileDescTextField, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filepath_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    currentSelectURL = url;
}

void HiddenHideViewController::updateHideShowStatus(const HideInfoRef &hideInfo, QObject *sender)
{
    // The click has already changed the box, so when nothing can be done the list is reloaded to
    // show the record's real state again.
    if (!hideInfo || hider::vaultBusy() || !hiddenService) {
        reloadDetail();
        return;
    }
    // The wanted state comes from the box after the click. If the sender is not a CheckBtn, the
    // record's present value is used.
    bool protect = hideInfo->showOrHide;
    if (CheckBtn *box = clickedBox(sender))
        protect = box->state() == 1;
    struct Outcome {
        HideResult done;
        QVariantMap dictionary;
        HideInfo record;
    };
    hider::runVaultOperation<Outcome>(
        this,
        [dictionary = hiddenService->plistDictonary, record = *hideInfo, protect]() mutable {
            // The engine changes the record only when both the file and the
            // index changed.
            HideResult done = HideService::setShowOrHide(dictionary, record, protect);
            return Outcome{std::move(done), std::move(dictionary), std::move(record)};
        },
        [this, hideInfo](Outcome &outcome) {
            // Only the dictionary and this one record are taken back, where the other operations
            // adopt a newly opened model, so the ticks on the other items stay. The record is
            // written through the shared pointer, and the lists see it without being rebuilt.
            if (hiddenService)
                hiddenService->plistDictonary = outcome.dictionary;
            *hideInfo = outcome.record;
            reloadDetail();
            checkSize();
        },
        [formerPlace = hideInfo->originalPath, recovered = hideInfo->recovered, protect](const Outcome &outcome) {
            // The place is told only when the file was to be shown again and its record was marked
            // recovered or now has another path. The former path was copied at the start, since
            // the record itself is overwritten with the result.
            if (!outcome.done.first)
                UIUtil::dialogAlert(L(QStringLiteral("Fail")), L(outcome.done.second));
            else if (!protect && (recovered || outcome.record.originalPath != formerPlace))
                tellPlaces({pathOf(outcome.record.originalPath)});
        });
}

void HiddenHideViewController::rightDetailClickAction(QObject *sender)
{
    CheckBtn *box = detailDD ? clickedBox(sender) : nullptr;
    if (!box)
        return;
    // The item is looked up from the box's position at the moment of the click. A box that no
    // longer belongs to a row gives null, and the click is dropped.
    const HideInfoRef info = detailDD->itemRefAt(detailOutlineView->indexForView(box));
    if (!info)
        return;
    info->state = box->state();
    reloadDetail();
    checkSize();
    // Comes last because checkSize() sets the same box from the whole category, while after a
    // search the visible rows are to decide.
    updateStatus();
}

void HiddenHideViewController::rightDetailAllClickAction(QObject *sender)
{
    CheckBtn *box = clickedBox(sender);
    if (!box)
        return;
    // Kept aside because this box is normally rightDetailBtn, whose state checkSize() sets itself
    // from the counts. The clicked state is put back after that call.
    const int state = box->state();
    box->updateStatePicture();
    const QList<HideTypeInfoRef> types = shownTypes();
    // The category's own list is changed, not detailDD->filterFiles, so the ticks match what
    // checkSize() adds up.
    if (m_currentCategoryIndex >= 0 && m_currentCategoryIndex < types.size())
        for (const HideInfoRef &info : types.at(m_currentCategoryIndex)->hideInfo)
            info->state = state;
    checkSize();
    box->setState(state);
    initData();
}

void HiddenHideViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *box = clickedBox(sender);
    if (!box)
        return;
    box->updateStatePicture();
    // The row is asked for now, because the box does not know which category it stands for. -1 or
    // a row past the list ends the action before an item is touched.
    const int row = categoryTableView->rowForView(box);
    const QList<HideTypeInfoRef> types = shownTypes();
    if (row < 0 || row >= types.size())
        return;
    // The clicked category becomes the selected one before the calls below, since checkSize(),
    // initData() and updateStatus() all read this index.
    m_currentCategoryIndex = row;
    for (const HideInfoRef &info : types.at(row)->hideInfo)
        info->state = box->state();
    checkSize();
    initData();
    updateStatus();
}

void HiddenHideViewController::searchAction(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    if (!field)
        return;
    // The filter has to be in place before initData() reloads the lists, and updateStatus() has to
    // follow, so that the box speaks for the rows found. No tick changes here, so the total size
    // is not counted again.
    if (detailDD)
        detailDD->searchFiles(field->text());
    initData();
    updateStatus();
}

void HiddenHideViewController::cleanAction()
{
    if (hider::vaultBusy() || !hiddenService)
        return;
    // Goes through the categories of the whole model, so ticked items count even when their
    // category is not selected or not shown. `taken` keeps an item that stands under two
    // categories from being handed over twice.
    QList<HideInfoRef> checked;
    QSet<qint64> taken;
    for (const HideTypeInfoRef &type : hiddenService->typeInfos)
        for (const HideInfoRef &info : type->hideInfo)
            if (info->state == 1 && !taken.contains(info->finder())) {
                taken.insert(info->finder());
                checked.append(info);
            }
    // The worker gets records of its own: the lists keep showing theirs.
    QList<HideInfoRef> records;
    // HideInfoRef is a shared pointer: copying the list alone would leave the worker changing the
    // very records that the page is drawing.
    for (const HideInfoRef &info : checked)
        records.append(std::make_shared<HideInfo>(*info));
    hider::runVaultOperation<ModelOutcome>(
        this,
        [records, kind = hiddenService->kind, dictionary = hiddenService->plistDictonary]() mutable {
            ModelOutcome outcome;
            outcome.done = HideService::deleteFilesOnPlist(dictionary, records, &outcome.toldPlaces);
            // Reopened after a partial failure too, so items that were brought back are gone from
            // the lists and the rest are still there.
            outcome.model = openedModel(kind, dictionary);
            return outcome;
        },
        [this](ModelOutcome &outcome) {
            adoptModel(*outcome.model);
            // The lists first: the selection line counts what they show.
            initData();
            checkSize();
            updateStatus();
        },
        [](const ModelOutcome &outcome) {
            // Files that did not come back are still listed; say so.
            if (!outcome.done.first)
                UIUtil::dialogAlert(L(QStringLiteral("Fail")), L(outcome.done.second));
            // Told after a failure as well, since some files can have come back while others did
            // not. An empty list shows no message.
            tellPlaces(outcome.toldPlaces);
        });
}

// --- language and appearance ---

void HiddenHideViewController::SwitchLanguage()
{
    // initData() has the rows drawn again, and setView() sets the labels, buttons and totals, so
    // both are needed for the whole page to change language.
    initData();
    setView();
}

void HiddenHideViewController::setDrakTopShadowView()
{
    // The window is looked up when the timer fires, not now, as the page may have been moved or
    // closed by then. If the page is destroyed first, Qt drops the call.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *w = window())
            w->activateWindow();
    });
}

void HiddenHideViewController::updateView()
{
    ToolKitWindowProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    const QString key = (feature ? feature->title : QString()) + rawValue(statusEnum::overview);
    ToolKitBottomViewTabViewController *tabs = tabController();
    if (!tabs || !ViewDictionary().contains(key))
        return;
    // The call is passed on to the feature's overview screen; this page redraws nothing itself
    // here. The cast gives null for a screen that does not take part in the protocol, and it is
    // then left alone.
    auto *screen = dynamic_cast<DarkBottomProtocol *>(tabs->childViewController(ViewDictionary().value(key)));
    if (screen && screen->respondsToUpdateView())
        screen->updateView();
}

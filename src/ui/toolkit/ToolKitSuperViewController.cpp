/*
 * Works out which tab a toolkit screen belongs to, finds the window it sits in, and gives the
 * tools' screens common styling, headers and size labels. A feature title and a status join into a
 * key that the table maps to a tab index. Window and root screen are found through the parent
 * controller on each call, so a screen needs its parent before it can navigate or read categories.
 * The feature record is the shared state: header clicks edit a copy and store it back through the
 * window. Much of the styling is passed on to CleanSuperViewController, and the marks and sums to
 * ToolKitSelection.
 */
#include "ui/toolkit/ToolKitSuperViewController.h"

#include "core/Modules.h"
#include "core/OrderlyStop.h"
#include "core/SettingInfo.h"
#include "core/SwitchLanguageService.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>

namespace {

// Puts a computed header on its two widgets, either of which may be null. The title is turned into
// its string key and translated here on each call, so calling again after a language change gives
// the new text.
void showHeader(const ToolKitSelection::Header &header, CheckBtn *box, QLabel *label)
{
    if (box)
        box->setState(header.state);
    if (label)
        label->setText(SwitchLanguageService::getLocalString(SettingInfo::valueOf(header.title)));
}

} // namespace

ToolKitSuperViewController::ToolKitSuperViewController(QWidget *parent) : ViewController(parent) {}

ToolKitSuperViewController::~ToolKitSuperViewController() = default;

// These strings are the second half of the ViewDictionary() keys, so spelling and case must agree
// with the table: "Hideview" and "Rootview" have a small v, "WatchFile" a capital F. A value
// outside the enumeration gives an empty string.
QString ToolKitSuperViewController::rawValue(statusEnum status)
{
    switch (status) {
    case statusEnum::overview: return QStringLiteral("Overview");
    case statusEnum::hideHideView: return QStringLiteral("Hideview");
    case statusEnum::rootView: return QStringLiteral("Rootview");
    case statusEnum::detail: return QStringLiteral("Detail");
    case statusEnum::watchFile: return QStringLiteral("WatchFile");
    }
    return {};
}

// Tries the listed statuses through rawValue(), so the spellings are kept in one place. The
// comparison is case-sensitive: "Detail" gives detail, "detail" gives none. A new status must be
// added to this list too, or its raw value will not be recognised.
std::optional<ToolKitSuperViewController::statusEnum> ToolKitSuperViewController::status(const QString &raw)
{
    for (statusEnum s : {statusEnum::overview, statusEnum::hideHideView, statusEnum::rootView, statusEnum::detail,
                         statusEnum::watchFile})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

// The numbers are passed to the tab controller's transition() as tab indexes, so they must keep in
// step with the order of its tabs. The table is built on the first call and lives until the
// program ends, which keeps the returned reference valid.
const QHash<QString, int> &ToolKitSuperViewController::ViewDictionary()
{
    static const QHash<QString, int> table{
        {QStringLiteral("NTFSOverview"), 0},        {QStringLiteral("UnarchiverOverview"), 1},
        {QStringLiteral("HideOverview"), 2},        {QStringLiteral("HideHideview"), 3},
        {QStringLiteral("WiFiOverview"), 4},        {QStringLiteral("WiFiRootview"), 5},
        {QStringLiteral("MaintenanceOverview"), 6}, {QStringLiteral("MaintenanceRootview"), 7},
        {QStringLiteral("FileManagerOverview"), 8}, {QStringLiteral("UninstallerOverview"), 9},
        {QStringLiteral("UninstallerDetail"), 10},  {QStringLiteral("FileManagerWatchFile"), 11},
        {QStringLiteral("PrivacyOverview"), 12},    {QStringLiteral("PrivacyDetail"), 13},
        {QStringLiteral("NTFSDetail"), 14},
    };
    return table;
}

// For example, "WiFi" with rootView makes the key "WiFiRootview" and gives tab 5. Reading the
// iterator afterwards relies on orderlyStop() not returning for a missing key.
int ToolKitSuperViewController::tabFor(const QString &title, statusEnum status)
{
    const QString key = title + rawValue(status);
    const auto it = ViewDictionary().constFind(key);
    if (it == ViewDictionary().constEnd())
        zentidy::orderlyStop(QStringLiteral("the toolkit screen table has no entry \"%1\"").arg(key));
    return it.value();
}

// Null when the parent is some other controller, so callers test the result before using it.
ToolKitBottomViewTabViewController *ToolKitSuperViewController::tabController() const
{
    return qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController());
}

// A tab reaches the root screen through its tab controller; a screen placed directly under the
// root screen finds it as its own parent. The result is null when neither holds, and also when the
// tab controller has no root screen set.
ToolKitRootViewController *ToolKitSuperViewController::rootScreen() const
{
    if (ToolKitBottomViewTabViewController *tabs = tabController())
        return tabs->rootViewController;
    return qobject_cast<ToolKitRootViewController *>(parentViewController());
}

// The screen's own link wins. Otherwise the root screen's field is read directly, so the lookup
// goes up one step and cannot loop.
ToolKitWindowProtocol *ToolKitSuperViewController::toolkitWindow() const
{
    if (windowDelegate)
        return windowDelegate;
    if (ToolKitRootViewController *root = rootScreen())
        return root->windowDelegate;
    return nullptr;
}

bool ToolKitSuperViewController::showScreen(statusEnum status, TabViewController::Transition option)
{
    ToolKitBottomViewTabViewController *tabs = tabController();
    ToolKitWindowProtocol *window = toolkitWindow();
    // The feature is needed for its title, which is both the key in viewStatus and the first half
    // of the table key.
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!tabs || !tabs->rootViewController || !feature)
        return false;
    // The status is stored before the switch, so code that runs during the transition already
    // finds the new one. A title and status without a table entry stop the program in tabFor();
    // use showScreenIfAny() where the screen may not exist.
    tabs->rootViewController->viewStatus.insert(feature->title, status);
    tabs->transition(tabs->selectedTabViewItemIndex(), tabFor(feature->title, status), option);
    return true;
}

bool ToolKitSuperViewController::showScreenIfAny(statusEnum status, TabViewController::Transition option)
{
    if (!qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController()))
        return false;
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    // The key is looked up before showScreen() because tabFor() stops the program on a missing
    // one. "NTFS" with watchFile gives "NTFSWatchFile", which the table lacks, so the answer is
    // false and the shown tab stays.
    if (!feature || !ViewDictionary().contains(feature->title + rawValue(status)))
        return false;
    return showScreen(status, option);
}

void ToolKitSuperViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A theme switch sends this again to the shown screen: one registration
    // per showing, so a language change reaches the screen once.
    if (m_language.count() == 0)
        m_language.add(this, &ToolKitSuperViewController::SwitchLanguage);
}

// Dropping the registration brings the count back to 0, which is what lets viewWillAppear()
// register again at the next showing.
void ToolKitSuperViewController::viewDidDisappear()
{
    ViewController::viewDidDisappear();
    m_language.removeAll();
}

void ToolKitSuperViewController::SwitchLanguage(const QVariantMap &notification)
{
    Q_UNUSED(notification);
    // This class does not itself derive from the protocol, so the cast looks at the real type of
    // the screen, as with ToolKitUnavailableViewController, which inherits both.
    if (auto *screen = dynamic_cast<SwitchLanguageProtocol *>(this))
        screen->SwitchLanguage();
}

void ToolKitSuperViewController::setTableView(QAbstractItemView *tableViews, QWidget *tableScrollView)
{
    const QColor grey = QColor::fromRgbF(243.0 / 255, 243.0 / 255, 243.0 / 255, 1.0);
    // Without a separate scroll area the list itself carries the grey.
    QWidget *area = tableScrollView ? tableScrollView : tableViews;
    if (area) {
        QPalette palette = area->palette();
        palette.setColor(QPalette::Window, grey);
        area->setPalette(palette);
        area->setAutoFillBackground(true);
    }
    if (tableViews) {
        QPalette palette = tableViews->viewport()->palette();
        // The viewport lies over the grey area, so it must neither paint a base colour nor fill
        // its background, or the grey would be hidden behind the rows.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Window, Qt::transparent);
        tableViews->viewport()->setPalette(palette);
        tableViews->viewport()->setAutoFillBackground(false);
    }
}

// The panel belongs to the parent; when the parent is null, the caller has to delete it.
QFileDialog *ToolKitSuperViewController::getOpenPanel(bool canChooseFiles, bool canChooseDirectories,
                                                      bool allowsMultipleSelection, QWidget *parent)
{
    auto *panel = new QFileDialog(parent);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    if (canChooseDirectories && !canChooseFiles)
        panel->setFileMode(QFileDialog::Directory);
    else
        panel->setFileMode(allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel->setFilter(panel->filter() & ~QDir::Hidden);
    return panel;
}

void ToolKitSuperViewController::makeNavButtons(QWidget *parent, QPointer<NewBackBtnView> &back,
                                                QPointer<HomeBackView> &home, const std::function<void()> &onBack,
                                                const std::function<void()> &onHome)
{
    // This call fills in both pointers, which are passed by reference, so it has to come before
    // the connections. With this screen as the receiver, the connections end when it is destroyed
    // and the callbacks cannot run after that.
    twopane::makeNavButtons(parent, back, home);
    connect(back, &QAbstractButton::clicked, this, onBack);
    connect(home, &QAbstractButton::clicked, this, onHome);
}

HomeBackView *ToolKitSuperViewController::makeHomeButton(QWidget *parent, const char *name,
                                                         const std::function<void()> &onClick)
{
    auto *home = namedviews::make<HomeBackView>(parent, name);
    home->setToolButtonStyle(Qt::ToolButtonIconOnly);
    home->setIconSize(QSize(24, 24));
    connect(home, &QAbstractButton::clicked, this, onClick);
    return home;
}

void ToolKitSuperViewController::placeNavButtons(QWidget *back, QWidget *home)
{
    // Both buttons are 32 pixels square: back ends at 14 + 32 = 46 and home starts at 50, leaving
    // a gap of 4.
    back->setGeometry(14, 14, 32, 32);
    home->setGeometry(50, 14, 32, 32);
}

// This and the next four methods hand over to the cleaning screens' helpers, so a change there
// alters both families of screens.
void ToolKitSuperViewController::setDrakTopShadowView(QPointer<QWidget> &darkTopShadowView)
{
    CleanSuperViewController::applyDarkTopShadow(this, darkTopShadowView);
}

void ToolKitSuperViewController::setPopup(QComboBox *popUpButton)
{
    CleanSuperViewController::setPopup(popUpButton);
}

void ToolKitSuperViewController::setSortTitle(QComboBox *sortPopBtn, QHash<QString, QString> &itemName)
{
    CleanSuperViewController::setSortTitle(sortPopBtn, itemName);
}

void ToolKitSuperViewController::setSearchTitle(QLineEdit *search)
{
    CleanSuperViewController::setSearchTitle(search);
}

void ToolKitSuperViewController::backToMainWindow(QWidget *window)
{
    CleanSuperViewController::backToMainWindow(window);
}

// Returns a copy, so changing the list does not change the window's record. Without a window or a
// feature the list is empty.
QList<CategoryInfo> ToolKitSuperViewController::windowCategories() const
{
    if (ToolKitWindowProtocol *window = toolkitWindow())
        if (const auto feature = window->featureInfo())
            return feature->categoryInfo;
    return {};
}

void ToolKitSuperViewController::updateRightSelectAll(CheckBtn *rightSelectAllBtn, QLabel *rightSelectTextFiled,
                                                      qint64 cateFinder, const QList<CategoryInfo> &categorys)
{
    // A list that is passed but empty counts as not given, so the header then shows the window's
    // categories and not an empty state.
    const QList<CategoryInfo> categories = categorys.isEmpty() ? windowCategories() : categorys;
    showHeader(ToolKitSelection::itemHeader(categories, cateFinder), rightSelectAllBtn, rightSelectTextFiled);
    if (rightSelectTextFiled)
        UIUtil::setTextAttribute(rightSelectTextFiled,
                                 UIInfo::nsMyUI(QStringLiteral("detail_junkfile_right_top_selectall_font")));
}

void ToolKitSuperViewController::updateLaftSelectAll(CheckBtn *leftSelectAllBtn, QLabel *leftSelectTextFiled,
                                                     const QList<CategoryInfo> &categorys)
{
    const QList<CategoryInfo> categories = categorys.isEmpty() ? windowCategories() : categorys;
    showHeader(ToolKitSelection::categoryHeader(categories), leftSelectAllBtn, leftSelectTextFiled);
}

void ToolKitSuperViewController::rightDetailClickUpdateInfo(CheckBtn *cb, qint64 categoryFinder,
                                                            OutlineView *detailOutlineView)
{
    ToolKitWindowProtocol *window = toolkitWindow();
    // This is a copy of the window's record, so the marks set below reach the window only through
    // setFeatureInfo().
    std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!cb || !feature)
        return;
    // The box's state is taken as it is at the time of the call, so the box must already have
    // changed to its new state.
    ToolKitSelection::itemHeaderClick(feature->categoryInfo, categoryFinder, cb->state());
    window->setFeatureInfo(std::move(feature));
    // Asks for a repaint of the rows without resetting the list.
    if (detailOutlineView)
        detailOutlineView->viewport()->update();
}

QList<CategoryInfo> ToolKitSuperViewController::updateLeftCategoryState(const QList<CategoryInfo> &finishCategory)
{
    return ToolKitSelection::updateLeftCategoryState(finishCategory);
}

void ToolKitSuperViewController::updateSelectSizeTextFieldInCategory(const QList<CategoryInfo> &category,
                                                                     QLabel *updateTextField)
{
    // The sum comes with a count; the label uses only the size, which is the first of the pair.
    writeSelectionSize(ToolKitSelection::getSelectSizeInCategory(category).first, updateTextField);
}

// Takes a ready size, for callers that already have the sum. A null label is ignored.
void ToolKitSuperViewController::writeSelectionSize(qint64 size, QLabel *updateTextField)
{
    if (!updateTextField)
        return;
    updateTextField->setText(CleanSelection::selectionText(size));
    UIUtil::setTextAttribute(updateTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_size_textfiled_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
}

/*
 * Asks for the vault passcode and turns it into an open or newly made index before the list page
 * may appear. setView checks whether an index exists, shows the matching panel and records the
 * choice in the static status. confirmAction checks the entries, then hands the engine work to
 * runVaultOperation, whose result comes back to a second lambda that alerts or calls convert.
 * VaultState's busy signal turns the controls off and on around such work. The views must be
 * loaded before setView or confirmAction touches them, so the appearance path loads them first.
 */
#include "ui/hider/HideSetPasscodeViewController.h"

#include "engines/hider/HideService.h"
#include "ui/hider/HiddenOverViewViewController.h"
#include "ui/hider/HiderShared.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

using hider::L;

void HideSetPasscodeWindowController::windowDidLoad()
{
    ToolWindow::windowDidLoad();
    if (QMainWindow *w = window())
        w->setWindowTitle(L(QStringLiteral("Hide Passcode")));
    toolwindow::followAppearance(this);
}

// Subscribes to the busy state once, for the life of the object. The signal can arrive before
// buildViews has run, which is why setEntriesEnabled tests each pointer.
HideSetPasscodeViewController::HideSetPasscodeViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("HideSetPasscodeViewController"));
    connect(&hider::VaultState::shared(), &hider::VaultState::busyChanged, this,
            [this](bool busy) { setEntriesEnabled(!busy); });
}

// Covers the entries of both panels, hidden or not, so a later switch of panel finds them in the
// right state. The casts give the list one common element type.
void HideSetPasscodeViewController::setEntriesEnabled(bool enabled)
{
    for (QWidget *control :
         {static_cast<QWidget *>(confirmBtn), static_cast<QWidget *>(fisrtEnterSercurePasscodeLabel),
          static_cast<QWidget *>(firstReenterSercurePasscodeLabel), static_cast<QWidget *>(defaultSecureTextField)})
        if (control)
            control->setEnabled(enabled);
}

namespace {

// The worker's word that the index is damaged (and whether it opened
// from its previous version: success or not).
const QString kIndexDamaged = QStringLiteral("index file damaged");
// Neither the index nor its previous version opened: the sealed items the
// passcode opens are listed anew.
const QString kIndexRecovered = QStringLiteral("index file damaged, items recovered");

// Makes a masked entry. Dropping the context menu takes away the mouse route to the edit commands;
// keyboard editing still works.
QLineEdit *makeEntry(QWidget *parent, const char *name)
{
    auto *entry = new QLineEdit(parent);
    entry->setObjectName(QLatin1String(name));
    entry->setEchoMode(QLineEdit::Password);
    entry->setContextMenuPolicy(Qt::NoContextMenu);
    return entry;
}

} // namespace

// Builds both panels at once; setView later shows one and hides the other, so switching between
// them creates nothing. The button is a child of the view itself and not of a panel, so it serves
// both. It is made after confirmBgView, which has the same rectangle, and so lies on top of it.
void HideSetPasscodeViewController::buildViews()
{
    firstEnterPasscodeCustomView = hider::makePanel(this, "firstEnterPasscodeCustomView");
    firstEnterPasscodeTextField = hider::makeLabel(firstEnterPasscodeCustomView, "firstEnterPasscodeTextField");
    fisrtEnterSercurePasscodeLabel = makeEntry(firstEnterPasscodeCustomView, "fisrtEnterSercurePasscodeLabel");
    fisrtReenterPasscodeTextField = hider::makeLabel(firstEnterPasscodeCustomView, "fisrtReenterPasscodeTextField");
    firstReenterSercurePasscodeLabel = makeEntry(firstEnterPasscodeCustomView, "firstReenterSercurePasscodeLabel");

    defaultView = hider::makePanel(this, "defaultView");
    defaultDescTextField = hider::makeLabel(defaultView, "defaultDescTextField");
    defaultEnterPasswordTextFiled = hider::makeLabel(defaultView, "defaultEnterPasswordTextFiled");
    defaultSecureTextField = makeEntry(defaultView, "defaultSecureTextField");

    confirmBgView = hider::makePanel(this, "confirmBgView");
    confirmBtn = namedviews::makeTextButton<BtnView>(this, "confirmBtn");

    connect(confirmBtn, &QAbstractButton::clicked, this, [this] { confirmAction(); });
    // Return confirms from any entry.
    for (QLineEdit *entry : {fisrtEnterSercurePasscodeLabel.data(), firstReenterSercurePasscodeLabel.data(),
                             defaultSecureTextField.data()})
        connect(entry, &QLineEdit::returnPressed, this, [this] { confirmAction(); });
}

// Needs buildViews to have run, since confirmBtn is used here without a null test.
void HideSetPasscodeViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    confirmBtn->setCell(std::make_unique<CenterBtnCellView>());
}

// Both panels get the same rectangle because only one shows at a time. The 76 pixels kept free
// below hold the button: a gap of 16, its height of 40 and a margin of 20. With w = 560 and h =
// 280 the panels are 204 high, the entries are 560 - 240 - 30 = 290 wide and the button sits at
// (205, 220).
void HideSetPasscodeViewController::layoutViews(int w, int h)
{
    const QRect pane(0, 0, w, h - 76);
    defaultView->setGeometry(pane);
    firstEnterPasscodeCustomView->setGeometry(pane);
    const int fieldLeft = 240, fieldWidth = w - fieldLeft - 30;
    defaultDescTextField->setGeometry(20, 30, w - 40, 30);
    defaultEnterPasswordTextFiled->setGeometry(24, 90, fieldLeft - 30, 30);
    defaultSecureTextField->setGeometry(fieldLeft, 90, fieldWidth, 30);
    firstEnterPasscodeTextField->setGeometry(24, 50, fieldLeft - 30, 30);
    fisrtEnterSercurePasscodeLabel->setGeometry(fieldLeft, 50, fieldWidth, 30);
    fisrtReenterPasscodeTextField->setGeometry(24, 104, fieldLeft - 30, 30);
    firstReenterSercurePasscodeLabel->setGeometry(fieldLeft, 104, fieldWidth, 30);
    confirmBgView->setGeometry((w - 150) / 2, h - 60, 150, 40);
    confirmBtn->setGeometry((w - 150) / 2, h - 60, 150, 40);
}

// Runs at every showing, so the choice of panel, the texts and the colours are worked out again
// each time. An index made or removed since the last showing therefore changes which panel
// appears.
void HideSetPasscodeViewController::viewWillAppear()
{
    loadViewIfNeeded();
    ToolKitSuperViewController::viewWillAppear();
    setView();
    setWindowWithoutTitle();
}

void HideSetPasscodeViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    clearEntries();
}

// Empties the entries of both panels whatever status says, so text typed in the panel that is now
// hidden does not stay behind.
void HideSetPasscodeViewController::clearEntries()
{
    for (QLineEdit *entry : {fisrtEnterSercurePasscodeLabel.data(), firstReenterSercurePasscodeLabel.data(),
                             defaultSecureTextField.data()})
        if (entry)
            entry->clear();
}

// Runs the whole appearance step again, because setView looks up the colours and fonts. Text
// already typed is kept, since setView never writes to the entries.
void HideSetPasscodeViewController::setDrakTopShadowView()
{
    viewWillAppear();
}

// The captions are translated when setView sets them, so running it again is enough to change
// their language. It also decides the panel and status anew.
void HideSetPasscodeViewController::SwitchLanguage()
{
    setView();
}

// A widget without a parent is its own window; the comparison with this leaves the title alone in
// that case.
void HideSetPasscodeViewController::setWindowWithoutTitle()
{
    // The window manager draws the title bar here; only its text is ours.
    if (QWidget *w = window(); w && w != this)
        w->setWindowTitle(L(QStringLiteral("Hide Passcode")));
}

// The colours are written as #AARRGGBB so their transparency survives: half-transparent black
// becomes #80000000, while the default name() would give #000000 and lose the alpha.
void HideSetPasscodeViewController::setTextField(QLineEdit *textField)
{
    const QColor back = UIInfo::nsColor(QStringLiteral("hide_entertextfield_bg_color"));
    const QColor border = UIInfo::nsColor(QStringLiteral("unarchive_view_path_border_color"));
    const QColor text = UIInfo::nsFontColor(QStringLiteral("hide_enterPasswordTopCUstomViewTextFiled_font"));
    textField->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 4px;"
                       " padding: 0 6px; color: %3; }")
            .arg(back.name(QColor::HexArgb), border.name(QColor::HexArgb), text.name(QColor::HexArgb)));
}

// Chooses the panel and status from the same test, so confirmAction's rules match what the user
// sees. It can be called at any time: it loads the views itself and may run repeatedly.
void HideSetPasscodeViewController::setView()
{
    loadViewIfNeeded();
    GradientLayer pane =
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(QStringLiteral("hide_setpascode_topview_bg_gradual")),
                         {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
    const MyUI captionFont = UIInfo::nsMyUI(QStringLiteral("hide_enterPasswordTopCUstomViewTextFiled_font"));
    if (HideService::hadHidePlist()) {
        defaultView->show();
        firstEnterPasscodeCustomView->hide();
        defaultView->setLayer(pane);
        defaultDescTextField->setText(L(QStringLiteral("Please enter your password.")));
        UIUtil::setTextAttribute(defaultDescTextField,
                                 UIInfo::nsMyUI(QStringLiteral("hide_descTopCustomViewTextField_font")),
                                 Qt::AlignHCenter);
        defaultEnterPasswordTextFiled->setText(L(QStringLiteral("Enter Password :")));
        UIUtil::setTextAttribute(defaultEnterPasswordTextFiled, captionFont, Qt::AlignLeft | Qt::AlignVCenter);
        setTextField(defaultSecureTextField);
        status = 1;
        defaultSecureTextField->setFocus();
    } else {
        defaultView->hide();
        firstEnterPasscodeCustomView->show();
        firstEnterPasscodeCustomView->setLayer(pane);
        firstEnterPasscodeTextField->setText(L(QStringLiteral("Enter Password :")));
        fisrtReenterPasscodeTextField->setText(L(QStringLiteral("Confirm Password :")));
        UIUtil::setTextAttribute(firstEnterPasscodeTextField, captionFont, Qt::AlignLeft | Qt::AlignVCenter);
        UIUtil::setTextAttribute(fisrtReenterPasscodeTextField, captionFont, Qt::AlignLeft | Qt::AlignVCenter);
        setTextField(fisrtEnterSercurePasscodeLabel);
        setTextField(firstReenterSercurePasscodeLabel);
        status = 0;
        fisrtEnterSercurePasscodeLabel->setFocus();
    }
    GradientLayer button =
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual")), {0.0, 1.0},
                         QPointF(1, 0), QPointF(0, 0));
    // Half of the button's height of 40, which makes both ends full half circles. A change of
    // height in layoutViews needs a matching change here.
    button.cornerRadius = 20;
    button.masksToBounds = true;
    btnBGLayer = button;
    // busyChanged reports only changes; an operation begun before the views existed would be
    // missed without reading the current state here.
    setEntriesEnabled(!hider::vaultBusy());
    confirmBtn->setAttributedTitle(UIUtil::getStringAttribute(
        L(QStringLiteral("Confirm")), UIInfo::nsMyUI(QStringLiteral("clean_scan_button_font")), Qt::AlignHCenter));
    confirmBgView->setLayer(button);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    setPalette(palette);
    setAutoFillBackground(true);
}

// Asks for the index at the moment of the call, with the same test setView uses to pick the
// visible panel, and does not look at status.
QString HideSetPasscodeViewController::getPasscode() const
{
    return HideService::hadHidePlist() ? defaultSecureTextField->text() : fisrtEnterSercurePasscodeLabel->text();
}

QString HideSetPasscodeViewController::getReEnterPasscode() const
{
    return firstReenterSercurePasscodeLabel->text();
}

// Runs in three steps: checks on the entries, engine work on the worker, then the outcome in the
// window. A failed check or a failed operation leaves the window open with the typed text in
// place, so the user can correct it.
void HideSetPasscodeViewController::confirmAction()
{
    // Return in an entry arrives here as well as the button, so the busy test is repeated instead
    // of relying on the disabled controls alone.
    if (hider::vaultBusy())
        return;
    const QString passcode = getPasscode();
    if (passcode.isEmpty()) {
        UIUtil::dialogAlert(L(QStringLiteral("Please Enter Password")), QString());
        return;
    }
    // Only a new passcode is typed twice; when entering an existing one the second entry is hidden
    // and not compared.
    if (status == 0 && getReEnterPasscode() != passcode) {
        UIUtil::dialogAlert(L(QStringLiteral("Enter Password Error")), L(QStringLiteral("Please enter again")));
        return;
    }
    // Opening or sealing the index takes a while: the worker does it, with
    // the passcode for this call only.
    const bool entering = status != 0;
    // The work captures copies of the mode and the passcode, so it never touches widgets. The
    // copied mode also matters afterwards: setView may change the static status while the
    // operation runs, and the result must be read by the mode it began in.
    hider::runVaultOperation<HideResult>(
        this,
        [entering, passcode] {
            if (entering) {
                // A passcode that does not open the index is refused; the one
                // held before stays. A damaged index is told as such.
                switch (HideService::enterHidePassword(passcode)) {
                // The flag says whether the list may open, and the text says which alert belongs
                // to it. The same damaged text goes with true when the previous version opened and
                // with false when nothing did. These texts are only compared, not shown.
                case HideService::IndexState::Opened: return HideResult{true, QString()};
                case HideService::IndexState::OpenedPrevious: return HideResult{true, kIndexDamaged};
                case HideService::IndexState::Recovered: return HideResult{true, kIndexRecovered};
                case HideService::IndexState::Damaged: return HideResult{false, kIndexDamaged};
                // Both leave the switch and return false with an empty text, which the window
                // reports as a wrong password.
                case HideService::IndexState::WrongPasscode:
                case HideService::IndexState::Missing: break;
                }
                return HideResult{false, QString()};
            }
            if (HideService::hadHidePlist()) {
                // Made meanwhile (by another window of this run): it has to open.
                return HideResult{HideService::setHidePassword(passcode) && HideService::checkPassword().first,
                                  QStringLiteral("decrypt file fail")};
            }
            // createHidePlist takes no passcode, so the engine has to hold it before the call.
            HideService::setHidePassword(passcode);
            HideResult created = HideService::createHidePlist();
            // Nothing was sealed: the next try starts from the beginning.
            if (!created.first)
                HideService::setHidePassword(QString());
            return created;
        },
        {},
        [this, entering](const HideResult &done) {
            // Closed meanwhile: the user has left; nothing opens or speaks.
            if (!isVisible())
                return;
            // Computed before the success test because both branches need it: with failure it
            // means the list cannot be read, with success that the previous version is in use.
            const bool damaged = entering && done.second == kIndexDamaged;
            if (!done.first) {
                if (damaged)
                    UIUtil::dialogAlert(L(QStringLiteral("The index of hidden files is damaged")),
                                        L(QStringLiteral("The list of hidden files cannot be read. The hidden files "
                                                         "stay where they are.")));
                else if (entering)
                    UIUtil::dialogAlert(L(QStringLiteral("Enter Password Error")),
                                        L(QStringLiteral("Please enter again")));
                else
                    UIUtil::dialogAlert(QStringLiteral("Create Encrypt File Failed ") + done.second, QString());
                return;
            }
            if (damaged)
                UIUtil::dialogAlert(L(QStringLiteral("The index of hidden files is damaged")),
                                    L(QStringLiteral("Its previous version is shown; the last change may be "
                                                     "missing.")));
            else if (entering && done.second == kIndexRecovered)
                UIUtil::dialogAlert(L(QStringLiteral("The index of hidden files is damaged")),
                                    L(QStringLiteral("The hidden files your passcode opens are listed again. "
                                                     "Their names and places are lost: each is shown in your "
                                                     "home folder.")));
            // Reached on every success, including those that first warned about damage, so the
            // warning does not keep the user from the list.
            convert();
        });
}

// Slides only if the entry page still exists, has a tab controller and the page key is registered;
// the passcode window closes in either case. The key is the feature's title followed by the raw
// value of hideHideView, or that value alone when there is no feature.
void HideSetPasscodeViewController::convert()
{
    ToolKitBottomViewTabViewController *tabs = controller ? controller->tabController() : nullptr;
    if (tabs) {
        ToolKitWindowProtocol *window = controller->toolkitWindow();
        const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
        const QString key = (feature ? feature->title : QString()) + rawValue(statusEnum::hideHideView);
        if (ViewDictionary().contains(key)) {
            // Notes the list page as this feature's current view, under the feature's title.
            // Without a feature there is no title to file it under, so the note is skipped while
            // the slide still goes ahead.
            if (tabs->rootViewController && feature)
                tabs->rootViewController->viewStatus.insert(feature->title, statusEnum::hideHideView);
            tabs->HideTransition(tabs->selectedTabViewItemIndex(), ViewDictionary().value(key),
                                 TabViewController::Transition::SlideLeft,
                                 kind == 0 ? HideService::HideKind::hide : HideService::HideKind::encrypt);
        }
    }
    if (QWidget *w = window(); w && w != this)
        w->close();
}

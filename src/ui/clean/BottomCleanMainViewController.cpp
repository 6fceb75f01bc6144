/*
 * Lays out a page of feature buttons, connects them to the registry module at featureIndex and
 * opens a feature's window on a press. loadView makes three sibling widgets per outlet, named from
 * m_outlets, and layoutButtons and setBtnView find them again by those names. viewWillAppear runs
 * setBtnView, which fills btnDict and the two lists beside it; viewDidAppear then relies on
 * btnDict. A press goes from handleEvent, which turns the button's tag back into a feature, to
 * featureWindow, which makes the window controller or returns the stored one.
 */
#include "ui/clean/BottomCleanMainViewController.h"

#include "core/DispatchQueue.h"
#include "core/OrderlyStop.h"
#include "engines/usage/TelvaneController.h"
#include "engines/usage/TelvaneEvent.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/Images.h"
#include "ui/kit/MainBtnView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/WindowController.h"

namespace {

// With four columns the grid is 4 * 170 + 3 * 36 = 788 wide; two rows are 2 * 170 + 36 = 376 high.
constexpr int kButton = 170; // square feature button
constexpr int kGap = 36;
// Measured from the backing's edge, which lies 10 outside the button, so the shadow's path starts
// 13 - 10 = 3 inside the button's frame.
constexpr int kBackingInset = 13;
// The backing overhangs its button a little less than the shadow is inset,
// so the resting shadow shows as a soft edge just around the plate.
constexpr int kBackingOverhang = 10;
// The key setBtnView writes the tag under and tagOf reads it by; both must use the same one.
const char *const kTagProperty = "featureTag";

} // namespace

// Only stores its arguments; the widgets come later, in loadView. `columns` must be at least 1,
// because layoutButtons divides by it.
BottomCleanMainViewController::BottomCleanMainViewController(QList<Outlets> outlets, int columns, QWidget *parent,
                                                             int moduleIndex)
    : SuperViewController(parent), featureIndex(moduleIndex), m_outlets(std::move(outlets)), m_columns(columns)
{}

// Qt puts a newly made child above its older siblings, so the order backing, plate, button is also
// the stacking order of one cell.
void BottomCleanMainViewController::loadView()
{
    // Without this the widget would not paint the palette's Window colour that viewWillAppear
    // sets.
    setAutoFillBackground(true);
    for (const Outlets &o : m_outlets) {
        auto *backing = new BtnBackgroundView(this);
        backing->setObjectName(QLatin1String(o.backing));
        auto *plate = new View(this);
        plate->setObjectName(QLatin1String(o.plate));
        auto *button = new MainBtnView(this);
        button->setObjectName(QLatin1String(o.button));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(80, 80));
    }
    layoutButtons();
}

void BottomCleanMainViewController::resizeEvent(QResizeEvent *event)
{
    SuperViewController::resizeEvent(event);
    // A resize can come before the widgets exist; loadView does its own layout once it has made
    // them.
    if (isViewLoaded())
        layoutButtons();
}

void BottomCleanMainViewController::layoutButtons()
{
    const int count = int(m_outlets.size());
    // Division rounded up, so that a partly filled last row still counts: 8 buttons in 4 columns
    // give 11 / 4 = 2 rows, and 5 buttons would give 8 / 4 = 2 as well.
    const int rows = (count + m_columns - 1) / m_columns;
    const int gridWidth = m_columns * kButton + (m_columns - 1) * kGap;
    const int gridHeight = rows * kButton + (rows - 1) * kGap;
    // Centres the grid, but never at a negative offset: a page 1000 wide starts it at (1000 - 788)
    // / 2 = 106, while one 700 wide starts it at 0 and lets it run over the right edge.
    const int x0 = std::max(0, (width() - gridWidth) / 2);
    const int y0 = std::max(0, (height() - gridHeight) / 2);
    for (int i = 0; i < count; ++i) {
        // Cells fill row by row: in four columns, i = 5 is column 1 of row 1, so its frame starts
        // 206 right of x0 and 206 below y0.
        const QRect frame(x0 + (i % m_columns) * (kButton + kGap), y0 + (i / m_columns) * (kButton + kGap), kButton,
                          kButton);
        if (auto *backing = findChild<QWidget *>(QLatin1String(m_outlets[i].backing), Qt::FindDirectChildrenOnly))
            backing->setGeometry(
                frame.adjusted(-kBackingOverhang, -kBackingOverhang, kBackingOverhang, kBackingOverhang));
        if (auto *plate = findChild<QWidget *>(QLatin1String(m_outlets[i].plate), Qt::FindDirectChildrenOnly))
            plate->setGeometry(frame);
        if (auto *button = findChild<QWidget *>(QLatin1String(m_outlets[i].button), Qt::FindDirectChildrenOnly)) {
            button->setGeometry(frame);
            // Keeps the button on top of its plate and backing, so that it is seen and gets the
            // mouse.
            button->raise();
        }
    }
}

// The colour is looked up again at each appearance, and setBtnView refills the buttons from the
// registry as it stands then.
void BottomCleanMainViewController::viewWillAppear()
{
    SuperViewController::viewWillAppear();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("clean_main_bg_color")));
    setPalette(palette);
    setBtnView();
}

void BottomCleanMainViewController::viewDidAppear()
{
    SuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

// Gives -1 for no button. A button that was never given a tag reads as 0, which is what an invalid
// QVariant converts to.
int BottomCleanMainViewController::tagOf(const MainBtnView *button)
{
    return button ? button->property(kTagProperty).toInt() : -1;
}

// Can be run again at any time after loadView: it starts from empty lists and replaces what it set
// before. The lists get one entry per outlet even when the registry turns out too short, so their
// indexes match those of m_outlets.
void BottomCleanMainViewController::setBtnView()
{
    btnDict.clear();
    btnBGDict.clear();
    btnBGShadowDict.clear();
    for (const Outlets &o : m_outlets) {
        btnDict << findChild<MainBtnView *>(QLatin1String(o.button), Qt::FindDirectChildrenOnly);
        btnBGDict << findChild<BtnBackgroundView *>(QLatin1String(o.backing), Qt::FindDirectChildrenOnly);
        btnBGShadowDict << findChild<View *>(QLatin1String(o.plate), Qt::FindDirectChildrenOnly);
    }
    // featureIndex is used as an index below, so the registry needs at least featureIndex + 1
    // modules; the cleaning page, at 1, needs two.
    if (modelInfo().size() <= featureIndex)
        return;
    const ModuleInfoRef module = modelInfo().at(featureIndex);
    // Stops at the shorter of the two lists, so features beyond the last button get none here.
    for (int i = 0; i < module->featureInfo.size() && i < btnDict.size(); ++i) {
        const FeatureInfo &feature = module->featureInfo.at(i);
        MainBtnView *button = btnDict[i];
        View *plate = btnBGShadowDict[i];
        BtnBackgroundView *backing = btnBGDict[i];

        button->setCell(std::make_unique<MainbtnCellView>());
        // The tag is the feature's own `finder`, not the loop index; featurePosition maps it back
        // when the button is pressed.
        button->setProperty(kTagProperty, int(feature.finder));
        button->setImage(Images::named(feature.image));
        button->imageName = feature.image;
        button->setImagePosition(Button::ImageAbove);
        button->setBordered(false);
        button->setBezelStyle(Button::BezelStyle::RoundRect);
        button->btnShadowView = plate;
        button->setWantsLayer(true);
        button->layer()->backgroundColor = Qt::transparent;
        button->layer()->masksToBounds = true;
        button->layer()->cornerRadius = 5;

        GradientLayer gradient = UIUtil::getLayer(
            QRectF(plate->geometry()), UIInfo::nsGradualColor(QStringLiteral("clean_main_btn_unselect_gradual")),
            {0.0, 1.0}, QPointF(0, 1), QPointF(0, 0));
        gradient.masksToBounds = true;
        gradient.cornerRadius = 5;
        plate->setLayer(gradient);

        backing->setWantsLayer(true);
        Layer *shadow = backing->layer();
        shadow->shadowOffset = QPointF(0, 0);
        const QRectF bounds(QPointF(0, 0), QSizeF(backing->size()));
        // Uses the backing's present size, so layoutButtons must have run before. A backing is 170
        // + 2 * 10 = 190 square, which leaves a path 190 - 2 * 13 = 164 square.
        shadow->shadowPath = bounds.adjusted(kBackingInset, kBackingInset, -kBackingInset, -kBackingInset);
        shadow->shadowOpacity = 1.0f;
        shadow->shadowColor = Qt::black;
        backing->update();

        // This method runs on each appearance and language change; without dropping the earlier
        // connection, one press would call handleEvent several times.
        disconnect(button, &QAbstractButton::clicked, this, nullptr);
        connect(button, &QAbstractButton::clicked, this, [this, button] { handleEvent(button); });

        // Only the button shows the translation; `feature.title` stays as it is and is what
        // handleEvent records.
        const QString title = SwitchLanguageService::getLocalString(feature.title);
        button->setText(title);
        UIUtil::setBtnAttribute(button, title, UIInfo::nsMyUI(QStringLiteral("bottom_unselectbotton_font")));
        button->enterBtnAttri.reset();
        button->exitedBtnAttri.reset();
    }
}

// Goes through btnDict, so setBtnView has to come first for the cells to be updated; with empty
// lists only the shadow is applied.
void BottomCleanMainViewController::setDrakTopShadowView()
{
    CleanSuperViewController::applyDarkTopShadow(this, darkTopShadowView);
    if (modelInfo().size() <= featureIndex)
        return;
    const qsizetype count = modelInfo().at(featureIndex)->featureInfo.size();
    for (qsizetype i = 0; i < count && i < btnDict.size(); ++i)
        if (btnDict[i])
            btnDict[i]->updateCellView();
}

// Looks the feature up at press time from the button's tag, so the press follows the registry's
// present content. An unknown sender, a short registry or a position out of range ends it with no
// window and no event.
void BottomCleanMainViewController::handleEvent(QObject *sender)
{
    auto *button = qobject_cast<MainBtnView *>(sender);
    if (!button || modelInfo().size() <= featureIndex)
        return;
    const int tag = tagOf(button);
    const ModuleInfoRef module = modelInfo().at(featureIndex);
    const int position = featurePosition(tag);
    if (position < 0 || position >= module->featureInfo.size())
        return;
    const FeatureInfo &feature = module->featureInfo.at(position);
    // When the result is not a WindowController, no window is shown, but the press is still
    // recorded below.
    if (auto *controller = qobject_cast<WindowController *>(featureWindow(tag, module, feature)))
        controller->showWindow();
    // Copied because the block runs on another queue, possibly after this method has returned and
    // `feature` is gone.
    const QString title = feature.title;
    DispatchQueue::global()->async([title] { TelvaneController::telvane(TelvaneEvent::menuButton, title); });
}

// `module` and `feature` matter only on the first press of a tag; later calls return the stored
// controller and leave its state alone.
QObject *BottomCleanMainViewController::featureWindow(int tag, const ModuleInfoRef &module, const FeatureInfo &feature)
{
    if (!cleanInitWindow().contains(tag)) {
        const QString storyboard = storyBoardCleanDict.value(module->version);
        QObject *made = SceneFactory::instantiate(storyboard, cleanProWindowNameDict.value(tag));
        // Also null when the factory returned null, so one check covers both a missing scene and
        // one of the wrong type.
        auto *window = dynamic_cast<CleanWindowControllerProtocol *>(made);
        if (!window)
            zentidy::orderlyStop(
                QStringLiteral("the scene MainWindowController of %1 is no feature window").arg(storyboard));
        // The page becomes the owner. Feature and module are handed over before the window is
        // stored, so a stored window already has both.
        made->setParent(this);
        window->setFeatureInfo(feature);
        window->setModelInfo(module);
        cleanInitWindow().insert(tag, window);
    }
    return cleanInitWindow().value(tag)->windowController();
}

// The order of the outlets is what ties a button to a feature: the first takes the module's first
// feature, and so on. The names only serve findChild and must be unique within the page. Four
// outlets in four columns make one row.
BottomRegularCleanMainViewContoller::BottomRegularCleanMainViewContoller(QWidget *parent)
    : BottomCleanMainViewController({{"JunkFileBtn", "JunkFileBgView", "JunkFileBtnBgView"},
                                     {"SimilarPhotoBtn", "SimilarPhotoBgView", "SimilarPhotoBtnBgView"},
                                     {"LargeAndOldFilesBtn", "LargeAndOldFilesBgView", "LargeAndOldFilesBtnBgView"},
                                     {"DuplicateFinderBtn", "DuplicateFinderBgView", "DuplicateFinderBtnBgView"}},
                                    4, parent)
{
    setObjectName(QStringLiteral("BottomRegularCleanMainViewContoller"));
}

// Eight outlets in four columns make two rows, again matched to the module's features by position.
BottomProCleanMainViewController::BottomProCleanMainViewController(QWidget *parent)
    : BottomCleanMainViewController({{"JunkFileBtn", "JunkFileBgView", "JunkFileBtnBgView"},
                                     {"iPhotoJunkBtn", "iPhotoJunkBgView", "iPhotoBtnBgView"},
                                     {"EmailJunkBtn", "EmailJunkBgView", "EmailJunkBtnBgView"},
                                     {"SimilarPhotoBtn", "SimilarPhotoBgView", "SimilarPhotoBtnBgView"},
                                     {"iTunesJunkBtn", "iTunesJunkBgView", "iTunesJunkBtnBgView"},
                                     {"TrashBinsBtn", "TrashBinsBgView", "TrashBinsBtnBgView"},
                                     {"LargeAndOldFilesBtn", "LargeAndOldFilesBgView", "LargeAndOldFilesBtnBgView"},
                                     {"DuplicateFinderBtn", "DuplicateFinderBgView", "DuplicateFinderBtnBgView"}},
                                    4, parent)
{
    setObjectName(QStringLiteral("BottomProCleanMainViewController"));
}

// Refilling the buttons translates their titles again, as setBtnView looks each one up anew.
void BottomCleanMainViewController::SwitchLanguage()
{
    setBtnView();
}

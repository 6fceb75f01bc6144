/*
 * Turns one dropped item into either an extraction or a new RAR archive. A drop reaches
 * processURL, which keeps the URL in currentPath and the chosen road in currentStatus; the button
 * then runs unRarAction, which opens an extraction window or packs on a background queue. Both
 * roads end in done, which empties the page for the next item. While an archive is being made,
 * isPacking turns away new drops and clicks. setView runs at each appearance and language switch,
 * so it draws the page from these fields and leaves them as they are.
 */
#include "ui/archive/DecompressionViewController.h"

#include "core/DispatchQueue.h"
#include "core/Service.h"
#include "engines/archive/ArchivePaths.h"
#include "engines/archive/DecompressionService.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitTopViewController.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <sys/stat.h>

namespace {

QString L(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

using namedviews::makeLabel;

using ArchivePaths::withoutTrailingSlashes;

QString nameOf(const QString &path)
{
    return ArchivePaths::lastComponent(path);
}

QString folderOf(const QString &path)
{
    return ArchivePaths::parentOf(path);
}

} // namespace

QString failureReason(const QString &toolOutput)
{
    // The tool's last line says why; without one, the reason is unknown.
    const QString last = toolOutput.trimmed().section(QLatin1Char('\n'), -1).trimmed();
    // The outer trim drops the closing line break, so the last section is a real line: output of
    // the two lines "Adding a" and "Disk full" gives "Disk full". A last line that is just "Fail"
    // explains nothing and counts as no reason, as does empty output.
    return last.isEmpty() || last == QLatin1String("Fail")
        ? SwitchLanguageService::getLocalString(QStringLiteral("Unkown"))
        : last;
}

DecompressionViewController::DecompressionViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("DecompressionViewController"));
}

bool DecompressionViewController::isArchiveName(const QString &name)
{
    return name.contains(QLatin1String(".rar")) || name.contains(QLatin1String(".7z"));
}

// For display only: unRarAction hands the extraction window the archive's path, and that window
// works out its destination by itself.
QString DecompressionViewController::extractionPathFor(const QString &path)
{
    // Only the suffix goes: "a.rar.b.rar" is extracted into "a.rar.b".
    const QString name = ArchivePaths::withoutArchiveSuffix(nameOf(path));
    const QString folder = folderOf(path);
    // A folder that already ends in a slash gets no second one: "/" and "a" give "/a", while
    // "/home" and "a" give "/home/a".
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + name;
}

void DecompressionViewController::buildViews()
{
    dropCustomView = namedviews::makePanel(this, "dropCustomView");
    dropEdgeImageView = namedviews::make<ImageView>(dropCustomView, "dropEdgeImageView");
    destinationImageView = namedviews::make<ImageView>(dropCustomView, "destinationImageView");
    destinationDescTextField = makeLabel(dropCustomView, "destinationDescTextField");
    destinationDescTextField->setWordWrap(true);
    // Made last among the drop area's children, so it lies on top of them; layoutViews gives it
    // the whole square, and a drop over the picture or the text still lands on it.
    destinationView = namedviews::make<DestinationView>(dropCustomView, "destinationView");
    destinationView->awakeFromNib();
    titleLabel = makeLabel(this, "titleLabel");
    descLabel = makeLabel(this, "descLabel");
    descLabel->setWordWrap(true);
    DecompressionDescLabel = makeLabel(this, "DecompressionDescLabel");
    decompressionTextField = makeLabel(this, "decompressionTextField");
    decompressionTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    decompressionTextField->setContentsMargins(8, 0, 8, 0);
    choosePath = new QPushButton(QStringLiteral("…"), this);
    choosePath->setObjectName(QStringLiteral("choosePath"));
    choosePath->hide(); // a choice there would change nothing on the page
    archiveBtnBgView = namedviews::make<ScanBtnBGView>(this, "archiveBtnBgView");
    archiveBtn = namedviews::makeTextButton<BtnView>(this, "archiveBtn");
    backBtn = makeHomeButton(this, "backBtn", [this] { backAction(); });
    connect(archiveBtn, &QAbstractButton::clicked, this, [this] { unRarAction(); });
    connect(choosePath, &QPushButton::clicked, this, [this] { choosePathAction(); });
}

void DecompressionViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    archiveBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void DecompressionViewController::layoutViews(int w, int h)
{
    backBtn->setGeometry(16, 14, 32, 32);
    // At 640 by 380 the square is min(260, 260) = 260 wide and starts at 640 - 260 - 64 = 316. The
    // text column would get 316 - 64 - 40 = 212, is raised to 240, and so ends at 304, 12 short of
    // the square.
    const int drop = std::min(260, h - 120);
    const int dropLeft = w - drop - 64;
    dropCustomView->setGeometry(dropLeft, (h - drop) / 2, drop, drop);
    dropEdgeImageView->setGeometry(0, 0, drop, drop);
    destinationImageView->setGeometry(drop / 2 - 36, drop / 2 - 60, 72, 72);
    destinationDescTextField->setGeometry(16, drop / 2 + 20, drop - 32, 48);
    destinationView->setGeometry(0, 0, drop, drop);
    // The item's icon exists only after a drop and has no member of its own, so it is found by
    // class. It fills the middle half of the square: 65 in from each edge and 130 wide when the
    // square is 260.
    for (QObject *child : destinationView->children())
        if (auto *icon = qobject_cast<DecompressionImageView *>(child))
            icon->setGeometry(drop / 4, drop / 4, drop / 2, drop / 2);
    const int textLeft = 64;
    const int textWidth = std::max(240, dropLeft - textLeft - 40);
    titleLabel->setGeometry(textLeft, h / 2 - 140, textWidth, 44);
    descLabel->setGeometry(textLeft, h / 2 - 92, textWidth, 60);
    DecompressionDescLabel->setGeometry(textLeft, h / 2 - 20, textWidth, 26);
    decompressionTextField->setGeometry(textLeft, h / 2 + 10, textWidth, 32);
    archiveBtnBgView->setGeometry(textLeft, h / 2 + 70, 180, 48);
    archiveBtn->setGeometry(textLeft, h / 2 + 70, 180, 48);
    // The shadow may not exist yet when the page is first laid out; setDrakTopShadowView lays the
    // page out again once it has asked for one.
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, w, 8);
}

// The views must be loaded first, as everything below uses them. Setting the delegate is what
// brings drops to processURL.
void DecompressionViewController::viewWillAppear()
{
    loadViewIfNeeded();
    ToolKitSuperViewController::viewWillAppear();
    setView();
    destinationView->canCHooseFolder = false;
    destinationView->canChooseFile = true;
    destinationView->delegate = this;
    destinationView->registerForDraggedTypes(DropTargetBehaviour::acceptableTypes());
    if (ToolKitRootViewController *root = rootScreen())
        if (auto *top = qobject_cast<ToolKitTopViewController *>(root->childViewController(0)))
            top->setTopBtn();
}

void DecompressionViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void DecompressionViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
    relayout();
}

void DecompressionViewController::SwitchLanguage()
{
    setView();
}

// Can run while an item is shown or being packed, so nothing here may reset the drop: the button's
// state comes from isPacking, and setDescLabel picks the captions again from the current state.
void DecompressionViewController::setView()
{
    loadViewIfNeeded();
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    titleLabel->setText(L(feature ? feature->title : QString()));
    descLabel->setText(L(feature ? feature->description : QString()));
    UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI(QStringLiteral("unarchive_view_title_font")), Qt::AlignLeft);
    UIUtil::setTextAttribute(descLabel, UIInfo::nsMyUI(QStringLiteral("unarchive_view_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
    descLabel->setWordWrap(true);

    decompressionTextField->setAutoFillBackground(true);
    // The selector ties the style to the label's object name; if the two differ, the path field
    // loses its background and border.
    decompressionTextField->setStyleSheet(
        QStringLiteral("QLabel#decompressionTextField { background: %1; border: 1px solid %2; border-radius: 4px; }")
            .arg(UIInfo::nsColor(QStringLiteral("unarchive_view_path_color")).name(QColor::HexArgb),
                 UIInfo::nsColor(QStringLiteral("unarchive_view_path_border_color")).name(QColor::HexArgb)));

    dropCustomView->setWantsLayer(true);
    dropCustomView->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("unarchive_view_drop_bg_color"));
    dropCustomView->layer()->masksToBounds = true;
    dropCustomView->layer()->cornerRadius = 8;
    dropCustomView->update();
    dropEdgeImageView->setImage(Images::named(QStringLiteral("UnarchiveDrop")));
    destinationImageView->setImage(Images::named(QStringLiteral("DropAddFile")));
    destinationDescTextField->setText(L(QStringLiteral("Add file to compress or decompress.")));
    UIUtil::setTextAttribute(destinationDescTextField,
                             UIInfo::nsMyUI(QStringLiteral("filemanager_shred_dropdesc_font")), Qt::AlignHCenter);

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsFontColor(QStringLiteral("unarchive_view_bg_color")));
    setPalette(palette);
    setAutoFillBackground(true);

    GradientLayer layer =
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual")), {0.0, 1.0},
                         QPointF(0, 0), QPointF(1, 0));
    layer.cornerRadius = 20;
    layer.masksToBounds = true;
    archiveBGLayer = layer;
    archiveBtnBgView->setLayer(layer);
    archiveBtn->setEnabled(!isPacking);
    setDescLabel();
    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(L(QStringLiteral("Back to Home")));
}

// Call this after each change of currentStatus or isPacking, since both captions are derived from
// them. Packing outranks the road for the button's title: status 1 reads "Compression" when idle
// and "Compressioning" while the worker runs.
void DecompressionViewController::setDescLabel()
{
    const bool extraction = currentStatus == 0;
    DecompressionDescLabel->setText(
        L(extraction ? QStringLiteral("Decompression Path") : QStringLiteral("Compression Path")));
    const QString title = isPacking ? QStringLiteral("Compressioning")
                                    : (extraction ? QStringLiteral("Decompression") : QStringLiteral("Compression"));
    archiveBtn->setAttributedTitle(UIUtil::getStringAttribute(
        L(title), UIInfo::nsMyUI(QStringLiteral("clean_scan_button_font")), Qt::AlignHCenter));
    UIUtil::setTextAttribute(DecompressionDescLabel, UIInfo::nsMyUI(QStringLiteral("unarchive_view_desc_font1")),
                             Qt::AlignLeft);
}

// Empty when nothing has been dropped. Trailing slashes go, so that a folder given as "/a/b/"
// becomes "/a/b" and its last component is "b".
QString DecompressionViewController::itemPath() const
{
    // Decoded once, here.
    return currentPath ? withoutTrailingSlashes(Service::localFilePath(*currentPath)) : QString();
}

void DecompressionViewController::processURL(const QList<QUrl> &urls)
{
    loadViewIfNeeded();
    // A drop accepted during packing would be lost, because done clears currentPath when the
    // running job ends. Of several items only the first is taken.
    if (urls.isEmpty() || isPacking)
        return;
    const QUrl url = urls.first();
    const QString path = withoutTrailingSlashes(Service::localFilePath(url));
    // Checked before anything is touched, so a URL without a local path leaves the former item in
    // place.
    if (path.isEmpty())
        return;
    destinationDescTextField->hide();
    destinationImageView->hide();
    // The icon of an earlier drop goes before the new one is added, or the loop would take the new
    // one too. deleteLater is needed because deleting a child at once would change the list being
    // walked.
    for (QObject *child : destinationView->children())
        if (auto *icon = qobject_cast<DecompressionImageView *>(child))
            icon->deleteLater();
    auto *icon = new DecompressionImageView(destinationView);
    const QIcon image = QFileIconProvider().icon(QFileInfo(path));
    icon->setImage(image.isNull() ? Images::named(QStringLiteral("destination")) : image);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a parent already on screen stays hidden until it is shown explicitly.
    icon->show();
    currentPath = url;
    if (isArchiveName(nameOf(path))) {
        currentStatus = 0;
        decompressionTextField->setText(extractionPathFor(path));
    } else {
        currentStatus = 1;
        decompressionTextField->setText(DecompressionService::freeArchivePath(path));
    }
    setDescLabel();
    // The new icon gets its place in layoutViews, so the page must be laid out again after it is
    // added.
    relayout();
}

void DecompressionViewController::unRarAction()
{
    if (!currentPath || isPacking)
        return;
    const QString path = itemPath();
    if (currentStatus == 0) {
        // The window reports back later, when this page may be gone; the guarded pointer turns
        // that late call into nothing.
        QPointer<DecompressionViewController> self(this);
        DecompressionWindowController::open(path, [self](bool result) {
            if (self)
                self->done(result);
        });
        return;
    }
    // The name is chosen now: a name free at the drop may have been taken
    // since, and the tool would add to whatever archive is there.
    const QString archive = DecompressionService::freeArchivePath(path);
    decompressionTextField->setText(archive);
    // Set before setDescLabel, which reads it for the title, and before the job is queued, so that
    // a second click returns at the top.
    isPacking = true;
    archiveBtn->setEnabled(false);
    setDescLabel();
    QPointer<DecompressionViewController> self(this);
    // The worker gets copies of both paths and only carries the page's pointer along; the page
    // itself is checked and used back on the main queue.
    DispatchQueue::global()->async([self, path, archive] {
        const auto [ok, output] = DecompressionService::createRAR(QString(), {path}, archive);
        DispatchQueue::main()->async([self, ok, output] {
            if (!self)
                return;
            // The dialog comes while isPacking is still true, so a drop or a click made meanwhile
            // is ignored and not wiped by the reset below.
            if (ok)
                UIUtil::dialogAlert(L(QStringLiteral("Compress Successfully")), QString());
            else
                UIUtil::dialogAlert(L(QStringLiteral("Compress Failed")), failureReason(output));
            // Must precede done: it calls setDescLabel, which would otherwise leave the title at
            // "Compressioning".
            self->isPacking = false;
            self->done(ok);
            self->archiveBtn->setEnabled(true);
        });
    });
}

// Resets the page whatever the outcome, which the user has been told elsewhere. currentStatus
// stays, so the captions keep the last road until another drop changes it.
void DecompressionViewController::done(bool)
{
    if (!destinationView)
        return;
    for (QObject *child : destinationView->children())
        if (auto *icon = qobject_cast<DecompressionImageView *>(child)) {
            // deleteLater acts only once control is back in the event loop; hiding takes the icon
            // off the page at once.
            icon->hide();
            icon->deleteLater();
        }
    currentPath.reset();
    decompressionTextField->clear();
    destinationDescTextField->show();
    destinationImageView->show();
    setDescLabel();
}

void DecompressionViewController::choosePathAction()
{
    QFileDialog *panel = getOpenPanel(true, true, false, this);
    // open() returns at once, so the panel has to free itself when it closes.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    if (currentPath)
        panel->setDirectory(folderOf(itemPath()));
    panel->open();
}

void DecompressionViewController::backAction()
{
    backToMainWindow(window());
}

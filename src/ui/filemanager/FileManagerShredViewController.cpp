/*
 * Takes one file or folder and has the helper shred the files in it. processURL keeps the choice
 * in shredFile, shredFilesAction builds a ShredPlan in the background, and planBuilt sends the
 * plan's files. A Receiver brings the answer back to finished or installFail, and both end in
 * report. isShredding is true from the click until the outcome is known and keeps a second run
 * out. m_sent must hold the plan before report runs, because refusals and folders are read from
 * it.
 */
#include "ui/filemanager/FileManagerShredViewController.h"

#include "core/DispatchQueue.h"
#include "core/Service.h"
#include "engines/operations/HelperOperations.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>

#include <sys/stat.h>

namespace {

QString L(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

using namedviews::makeLabel;
using namedviews::makePanel;

} // namespace

// --- the window ---

void FileManagerShredWindowController::windowDidLoad()
{
    ToolWindow::windowDidLoad();
    toolwindow::followAppearance(this);
}

// --- the helper's answers ---

// Holds the screen weakly and hands each answer to the main thread.
class FileManagerShredViewController::Receiver : public DeleteFilesProgressProtocol
{
public:
    explicit Receiver(FileManagerShredViewController *screen) : m_screen(screen) {}

    void installFailWithError(const QString &error, qint64) override
    {
        // The block captures a copy of the weak pointer instead of this receiver, which the screen
        // may have released by the time the main queue runs the block.
        QPointer<FileManagerShredViewController> screen = m_screen;
        DispatchQueue::main()->async([screen, error] {
            if (screen)
                screen->installFail(error);
        });
    }
    // Progress per file is not shown; the status line keeps its "File shredding..." text until the
    // end.
    void processedWithUrl(const QString &, qint64, qint64) override {}
    void finishedWithResult(bool result, const Folders &rows, qint64) override
    {
        QPointer<FileManagerShredViewController> screen = m_screen;
        // The rows are captured by value, since the reference need not outlive this call.
        DispatchQueue::main()->async([screen, result, rows] {
            if (screen)
                screen->finished(result, rows);
        });
    }

private:
    QPointer<FileManagerShredViewController> m_screen;
};

// --- the screen ---

FileManagerShredViewController::FileManagerShredViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("FileManagerShredViewController"));
}

FileManagerShredViewController::~FileManagerShredViewController() = default;

QString FileManagerShredViewController::descriptionText()
{
    // Flash disks and copy-on-write file systems write elsewhere than the
    // place overwritten: no promise of "unrecoverable" can be kept there.
    return QStringLiteral("Overwrites files with random data, then removes them. SSDs and copy-on-write file systems "
                          "may keep earlier copies.");
}

void FileManagerShredViewController::buildViews()
{
    leftCustomView = makePanel(this, "leftCustomView");
    rightCustomView = makePanel(this, "rightCustomView");
    dropImageView = namedviews::make<ImageView>(leftCustomView, "dropImageView");
    dropDescTextField = makeLabel(leftCustomView, "dropDescTextField");
    dropDescTextField->setWordWrap(true);
    // Created after the picture and the text, so it is stacked above them and receives drops made
    // over either one.
    destinationView = namedviews::make<DestinationView>(leftCustomView, "destinationView");
    destinationView->awakeFromNib();
    titleTextField = makeLabel(rightCustomView, "titleTextField");
    descTextField = makeLabel(rightCustomView, "descTextField");
    descTextField->setWordWrap(true);
    shredStatusTextField = makeLabel(rightCustomView, "shredStatusTextField");
    shredStatusTextField->setWordWrap(true);
    // The background comes before the button: both get the same rectangle, and the later sibling
    // lies on top, where it can be seen and clicked.
    shredBtnBgView = namedviews::make<ScanBtnBGView>(rightCustomView, "shredBtnBgView");
    shredBtn = namedviews::makeTextButton<BtnView>(rightCustomView, "shredBtn");
    homeBtn = makeHomeButton(rightCustomView, "homeBtn", [this] { backHomeAction(); });
    connect(shredBtn, &QAbstractButton::clicked, this, [this] { shredFilesAction(); });
}

void FileManagerShredViewController::layoutViews(int w, int h)
{
    // Two fifths go to the drop side. A page of 1000 by 600 gives left = 400 and a picture of 128
    // at x 136, y 182, with its text at y 324. Once left falls below 208 the picture shrinks, to
    // 80 at left = 160.
    const int left = w * 2 / 5;
    leftCustomView->setGeometry(0, 0, left, h);
    destinationView->setGeometry(24, 24, left - 48, h - 48);
    const int image = std::min(128, left - 80);
    dropImageView->setGeometry((left - image) / 2, h / 2 - image + 10, image, image);
    dropDescTextField->setGeometry(36, h / 2 + 24, left - 72, 60);
    rightCustomView->setGeometry(left, 0, w - left, h);
    const int rw = w - left;
    homeBtn->setGeometry(rw - 52, 16, 32, 32);
    titleTextField->setGeometry(40, h / 2 - 120, rw - 80, 44);
    descTextField->setGeometry(40, h / 2 - 70, rw - 80, 64);
    shredStatusTextField->setGeometry(40, h / 2 + 4, rw - 80, 48);
    shredBtnBgView->setGeometry(40, h / 2 + 56, 170, 48);
    shredBtn->setGeometry(40, h / 2 + 56, 170, 48);
}

void FileManagerShredViewController::viewWillAppear()
{
    // The widgets must exist before setView and the destination view are touched below.
    loadViewIfNeeded();
    ToolKitSuperViewController::viewWillAppear();
    setWindowWithoutTitle();
    setView();
    destinationView->canChooseFile = true;
    destinationView->delegate = this;
    destinationView->registerForDraggedTypes(DropTargetBehaviour::acceptableTypes());
}

void FileManagerShredViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    // The choice ends with the page, so the next appearance starts with the prompt. A running
    // request is not affected, as its report reads m_sent.
    shredFile.reset();
}

void FileManagerShredViewController::setWindowWithoutTitle()
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    // A screen without a parent is its own window; it gets no title. Without a feature the title
    // falls back to "Shred".
    if (QWidget *w = this->window(); w && w != this)
        w->setWindowTitle(feature ? feature->title : QStringLiteral("Shred"));
}

void FileManagerShredViewController::setDrakTopShadowView()
{
    // Repeats the whole appearance pass, so colours, fonts and images are read again. A chosen
    // file survives this, because setView shows the prompt only when there is none.
    viewWillAppear();
}

void FileManagerShredViewController::SwitchLanguage()
{
    setView();
}

void FileManagerShredViewController::showPrompt()
{
    dropDescTextField->show();
    dropImageView->setImage(Images::named(QStringLiteral("DropAddFile")));
    dropDescTextField->setText(L(QStringLiteral("Drag the file to here and shred it.")));
    UIUtil::setTextAttribute(dropDescTextField, UIInfo::nsMyUI(QStringLiteral("filemanager_shred_dropdesc_font")),
                             Qt::AlignHCenter);
}

void FileManagerShredViewController::showStatus(const QString &text, bool failed)
{
    shredStatusTextField->show();
    // The text is translated here, so callers pass the untranslated key. Text that is already
    // translated or has numbers filled in must be added afterwards, as report does.
    shredStatusTextField->setText(L(text));
    UIUtil::setTextAttribute(shredStatusTextField,
                             UIInfo::nsMyUI(failed ? QStringLiteral("filemanager_shred_shredstatus_fail_font")
                                                   : QStringLiteral("filemanager_shred_shredstatus_font")),
                             Qt::AlignLeft);
}

void FileManagerShredViewController::setView()
{
    loadViewIfNeeded();
    for (auto [view, key] : {std::pair{leftCustomView.data(), "filemanager_shred_view_leftbg_color"},
                             std::pair{rightCustomView.data(), "filemanager_shred_view_rightbg_color"}}) {
        view->setWantsLayer(true);
        view->layer()->backgroundColor = UIInfo::nsColor(QLatin1String(key));
        view->update();
    }
    // Without this test a change of language or appearance would replace the chosen file's name
    // and icon with the prompt.
    if (!shredFile)
        showPrompt();
    titleTextField->setText(L(QStringLiteral("File Shredder")));
    UIUtil::setTextAttribute(titleTextField, UIInfo::nsMyUI(QStringLiteral("filemanager_shred_title_font")),
                             Qt::AlignLeft);
    descTextField->setText(L(descriptionText()));
    UIUtil::setTextAttribute(descTextField, UIInfo::nsMyUI(QStringLiteral("filemanager_shred_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
    descTextField->setWordWrap(true);
    UIUtil::setBtnAttribute(shredBtn, L(QStringLiteral("Crush")),
                            UIInfo::nsMyUI(QStringLiteral("clean_junkfile_clean_font")));
    // The stronger of the two button gradients: the pale one reads as a disabled button here.
    GradientLayer gradient =
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual")), {0.0, 1.0},
                         QPointF(0, 0), QPointF(1, 0));
    gradient.cornerRadius = 15;
    gradient.masksToBounds = true;
    shredBtnBgView->setLayer(gradient);
    // A redraw clears the message of a finished run but leaves the line of a running one.
    if (!isShredding)
        shredStatusTextField->hide();
    homeBtn->setImage(Images::named(QStringLiteral("Home")));
    homeBtn->setToolTip(L(QStringLiteral("Back to Home")));
}

void FileManagerShredViewController::processURL(const QList<QUrl> &urls)
{
    loadViewIfNeeded();
    shredStatusTextField->hide();
    // An empty list only hides the old status; the earlier choice stays.
    if (urls.isEmpty())
        return;
    // Only the first item is taken, even if several were dropped.
    const QUrl url = urls.first();
    // Decoded once: the URL's own encoding is undone here and nowhere else.
    const QString path = Service::localFilePath(url);
    struct stat st;
    // lstat does not follow links, so a link counts as present even if its target is gone. On
    // failure the method returns before shredFile is touched, and the earlier choice remains.
    if (path.isEmpty() || ::lstat(Service::encodeFileName(path).constData(), &st) != 0)
        return;
    shredFile = url;
    dropImageView->setImage(QFileIconProvider().icon(QFileInfo(path)));
    QString name = path;
    // A folder's path may end in a slash, which would leave the name empty: "/data/docs/" becomes
    // "/data/docs" and is shown as "docs". The size test stops the loop at "/" itself.
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    dropDescTextField->show();
    dropDescTextField->setText(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1));
    UIUtil::setTextAttribute(dropDescTextField, UIInfo::nsMyUI(QStringLiteral("filemanager_shred_dropdesc_font")),
                             Qt::AlignHCenter);
    updateView();
}

void FileManagerShredViewController::shredFilesAction()
{
    // Needed although the button is disabled during the walk: planBuilt enables it again while the
    // helper is still at work, and a press then ends here.
    if (isShredding) {
        UIUtil::dialogAlert(L(QStringLiteral("Shredding Files")), QString());
        return;
    }
    if (!shredFile) {
        UIUtil::dialogAlert(L(QStringLiteral("Please choose file or folder to shred")), QString());
        return;
    }
    // The walk of a large folder stays off the main thread; the controls
    // wait for it, and the screen may be gone by the time it ends.
    isShredding = true;
    setControlsEnabled(false);
    showStatus(QStringLiteral("File shredding..."), false);
    // Read on the main thread before the worker starts, so the walk does not depend on later
    // changes to shredFile.
    const QString path = Service::localFilePath(*shredFile);
    QPointer<FileManagerShredViewController> self(this);
    DispatchQueue::global()->async([self, path] {
        // Shared, so the main-thread block gets the very plan the worker filled without copying
        // it. The worker no longer touches it once that block is queued.
        auto plan = std::make_shared<ShredPlan>();
        const bool examined = plan->build(path);
        DispatchQueue::main()->async([self, plan, examined] {
            if (self)
                self->planBuilt(*plan, examined);
        });
    });
}

void FileManagerShredViewController::setControlsEnabled(bool enabled)
{
    shredBtn->setEnabled(enabled);
    destinationView->setEnabled(enabled);
}

void FileManagerShredViewController::planBuilt(const ShredPlan &plan, bool examined)
{
    // Done before the cases are told apart, so that no return below can leave the controls
    // disabled. isShredding stays true and still blocks a second run.
    setControlsEnabled(true);
    if (!examined) {
        // Moved or deleted since it was chosen.
        isShredding = false;
        shredStatusTextField->hide();
        return;
    }
    if (plan.files().isEmpty() && !plan.refused().isEmpty()) {
        // Only files that are refused here: no request, and each one is told.
        isShredding = false;
        // Stored first, because report takes the refused files from m_sent. With two refused files
        // and an empty outcome the text says that 0 of 2 files were shredded, under the title
        // "Shred Failed".
        m_sent = plan;
        report({});
        return;
    }
    if (plan.files().isEmpty()) {
        // Nothing would be overwritten: no request, no password asked for.
        isShredding = false;
        const QString nothing = QStringLiteral("Nothing to shred: hidden files and links are not shredded.");
        showStatus(nothing, true);
        UIUtil::dialogAlert(L(nothing), QString());
        return;
    }
    // Kept for the answer: finished and installFail match the result against this plan, not
    // against the current choice.
    m_sent = plan;
    // A receiver per request: an answer meant for an earlier one, or for
    // another feature, never reaches this screen.
    m_receiver = std::make_shared<Receiver>(this);
    HelperOperations::shred(plan.files(), m_receiver, 0);
}

void FileManagerShredViewController::finished(bool, const Folders &rows)
{
    // Cleared before report opens its dialog, so the screen is already free for the next run.
    isShredding = false;
    m_receiver.reset();
    // The rows decide, file by file: the overall flag is false as soon as
    // one file was refused, and says nothing of the others.
    report(m_sent.outcome(rows));
}

QString FileManagerShredViewController::reportText(const ShredPlan &plan, const ShredPlan::Outcome &outcome)
{
    // Files refused beforehand and files that failed at the helper are counted together. Example:
    // 5 shredded, 2 refused and 3 failed give "5 of 10 files were shredded", followed by five
    // lines, the refused ones first.
    QList<ShredPlan::Left> notShredded = plan.refused();
    notShredded += outcome.failed;
    if (notShredded.isEmpty())
        return {};
    const qsizetype total = outcome.shredded + notShredded.size();
    QStringList lines;
    lines.append(L(QStringLiteral("%1 of %2 files were shredded. Not shredded:")).arg(outcome.shredded).arg(total));
    // Keeps the dialog short: with 11 files not shredded, eight are named and the last line says
    // "and 3 more."
    constexpr qsizetype kShown = 8;
    for (qsizetype i = 0; i < notShredded.size() && i < kShown; ++i) {
        const ShredPlan::Left &item = notShredded.at(i);
        // Only the last part of the path is shown. If there is no slash, lastIndexOf gives -1 and
        // mid(0) returns the whole string.
        lines.append(item.path.mid(item.path.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(": ")
                     + L(item.reason));
    }
    if (notShredded.size() > kShown)
        lines.append(L(QStringLiteral("and %1 more.")).arg(notShredded.size() - kShown));
    return lines.join(QLatin1Char('\n'));
}

void FileManagerShredViewController::report(const ShredPlan::Outcome &outcome)
{
    // Folders are touched only if at least one file in the plan was shredded. This comes before
    // leftInPlace() is asked, so the count is taken after the removal.
    if (outcome.shredded > 0)
        m_sent.removeEmptiedFolders();
    QList<ShredPlan::Left> notShredded = m_sent.refused();
    notShredded += outcome.failed;
    if (notShredded.isEmpty()) {
        // Hidden items and links are never sent, so their folders stay:
        // the success names what is still there.
        const int left = m_sent.leftInPlace();
        const QString leftText = left > 0
            ? L(QStringLiteral("%1 items were left in place: hidden files and links are not shredded.")).arg(left)
            : QString();
        // Forgotten before the prompt returns, so another press asks for a new choice. In the
        // incomplete and failed cases below the choice is kept and can be tried again.
        shredFile.reset();
        showPrompt();
        showStatus(QStringLiteral("Shred Success"), false);
        // Appended after showStatus, because leftText is already translated and has its number
        // filled in; it would not be found as a key.
        if (!leftText.isEmpty())
            shredStatusTextField->setText(shredStatusTextField->text() + QLatin1Char('\n') + leftText);
        UIUtil::dialogAlert(L(QStringLiteral("Shred Success")), leftText);
        return;
    }
    const QString text = reportText(m_sent, outcome);
    // One shredded file is enough for "Shred Incomplete"; "Shred Failed" means that none was.
    const QString title = outcome.shredded > 0 ? QStringLiteral("Shred Incomplete") : QStringLiteral("Shred Failed");
    showStatus(title, true);
    UIUtil::dialogAlert(L(title), text);
}

void FileManagerShredViewController::installFail(const QString &)
{
    m_receiver.reset();
    isShredding = false;
    // The helper's own error text is not shown. The files sent are reported as failed with one
    // fixed reason, and report adds those refused beforehand, so this ending reads like that of an
    // answered request.
    report(m_sent.allFailed(QStringLiteral("The helper could not be reached.")));
}

void FileManagerShredViewController::backHomeAction()
{
    backToMainWindow(window());
}

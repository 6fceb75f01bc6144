/*
 * Runs one extraction in a window of its own and reports how it ended. The archive's path is
 * handed over in a static field that the content's constructor copies; when the content appears,
 * startExtraction takes the 7z or the RAR road. RAR is first tested for a password and may switch
 * to the password panel, from which doneAction starts again. The work is done on the global queue
 * and its results are posted to the main one, where m_working bars a second run and m_finished
 * bars runs after the end. finish closes the window and tells the opener.
 */
#include "ui/archive/DecompressionWindowController.h"

#include "core/ByteCount.h"

#include "core/DispatchQueue.h"
#include "core/SwitchLanguageService.h"
#include "engines/archive/DecompressionService.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/SceneFactory.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

namespace {

using namedviews::makeLabel;

QProgressBar *makeProgress(QWidget *parent, const char *name)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    // Fractions from 0 to 1, in thousandths.
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// Looks only at the last component, so a dot in a folder's name does not count: "/x.y/name" gives
// an empty string, "/x.y/b.tar.7z" gives "7z".
QString extensionOf(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

// --- the window ---

void DecompressionWindowController::windowDidLoad()
{
    ToolWindow::windowDidLoad();
    if (QMainWindow *w = window())
        w->setWindowTitle(QStringLiteral("Decompression"));
    // A change of appearance restyles the panel in use instead of switching panels. isHidden tells
    // whether the panel was hidden on purpose, so the answer holds even while the window itself is
    // not on screen.
    toolwindow::followAppearance(this, [this] {
        if (auto *screen = qobject_cast<DecompressionContentViewController *>(contentViewController()))
            screen->setView(screen->enterPasscodeView && !screen->enterPasscodeView->isHidden());
    });
}

DecompressionWindowController *DecompressionWindowController::open(const QString &archive,
                                                                   std::function<void(bool)> done)
{
    // A refused archive gets its answer at once: done(false), no window, and a null return that
    // callers must expect.
    if (DecompressionSignleViewController::refuse(archive)) {
        if (done)
            done(false);
        return nullptr;
    }
    // Has to be set before the controller is made, as the content's constructor reads it.
    DecompressionSignleViewController::decompressionFiles = archive;
    auto *controller = qobject_cast<DecompressionWindowController *>(SceneFactory::instantiateWindowController(
        QStringLiteral("proToolKitModel"), QStringLiteral("DecompressionWindowController")));
    if (!controller)
        return nullptr;
    controller->loadWindowIfNeeded();
    // The callback is attached before showWindow, because appearing starts the extraction and its
    // result goes to delegate.
    if (auto *screen = qobject_cast<DecompressionContentViewController *>(controller->contentViewController()))
        screen->delegate = std::move(done);
    controller->showWindow();
    return controller;
}

// --- the content ---

DecompressionContentViewController::DecompressionContentViewController(QWidget *parent)
    : RelayoutOnResize(parent),
      // The archive handed over by whoever opens this window; this window
      // keeps its own copy from now on.
      decompressionFiles(DecompressionSignleViewController::decompressionFiles),
      m_whenDone(std::exchange(DecompressionSignleViewController::whenDone, {}))
{
    setObjectName(QStringLiteral("DecompressionSignleViewController"));
}

DecompressionContentViewController::~DecompressionContentViewController() = default;

void DecompressionContentViewController::buildViews()
{
    defaultView = namedviews::makePanel(this, "defaultView");
    defaultpasswordTextField = makeLabel(defaultView, "defaultpasswordTextField");
    defaultProgressIndicator = makeProgress(defaultView, "defaultProgressIndicator");
    enterPasscodeView = namedviews::makePanel(this, "enterPasscodeView");
    passcodeTitleField = makeLabel(enterPasscodeView, "passcodeTitleField");
    passwordTextField = namedviews::make<QLineEdit>(enterPasscodeView, "passwordTextField");
    passwordTextField->setEchoMode(QLineEdit::Password);
    passcodeDescTextField = makeLabel(enterPasscodeView, "passcodeDescTextField");
    doneBtn = new QPushButton(QStringLiteral("Done"), enterPasscodeView);
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    // A child of the page and not of a panel, so the same bar serves both while the panels are
    // swapped.
    progressIndicator = makeProgress(this, "progressIndicator");
    connect(doneBtn, &QPushButton::clicked, this, [this] { doneAction(); });
    connect(passwordTextField, &QLineEdit::returnPressed, this, [this] { doneAction(); });
}

void DecompressionContentViewController::layoutViews(int w, int h)
{
    defaultView->setGeometry(0, 0, w, h);
    enterPasscodeView->setGeometry(0, 0, w, h);
    defaultpasswordTextField->setGeometry(32, h / 2 - 40, w - 64, 28);
    defaultProgressIndicator->setGeometry(32, h / 2 + 30, w - 64, 0); // never set: kept out of sight
    passcodeTitleField->setGeometry(32, 28, w - 64, 28);
    // The field ends at 32 + w - 150 = w - 118, which leaves a gap of 10 before the button; the
    // button ends at w - 32, matching the left margin.
    passwordTextField->setGeometry(32, 62, w - 150, 30);
    doneBtn->setGeometry(w - 108, 62, 76, 30);
    passcodeDescTextField->setGeometry(32, h / 2 + 6, w - 64, 28);
    progressIndicator->setGeometry(32, h - 56, w - 64, 12);
    // Both panels cover the whole page and would hide the bar if it were not raised above them.
    progressIndicator->raise();
}

// The order ranks the reasons when several are set: too many keys, then foreign encryption, then a
// wrong password. With none set the text is empty.
QString DecompressionContentViewController::failureText(bool foreignEncryption, bool wrongPassword, bool tooManyKeys)
{
    if (tooManyKeys)
        return SwitchLanguageService::getLocalString(
            QStringLiteral("The archive uses too many different keys to be opened."));
    if (foreignEncryption)
        return SwitchLanguageService::getLocalString(
            QStringLiteral("This archive is encrypted by another program. Encrypted RAR archives can be opened here "
                           "only when Zentidy made them."));
    if (wrongPassword)
        return SwitchLanguageService::getLocalString(QStringLiteral("The password is not right."));
    return QString();
}

// Goes from the most specific reason to the plainest, so the first match wins and the last line
// catches a result that carries no reason at all. `rar` matters only for foreign encryption, whose
// long sentence speaks of RAR archives; a 7z archive gets the short one.
QString DecompressionContentViewController::failureText(const ArchiveExtractor::Result &result, bool rar)
{
    const auto L = [](const char *key) { return SwitchLanguageService::getLocalString(QLatin1String(key)); };
    if (result.tooManyKeys || result.wrongPassword || (rar && result.foreignEncryption))
        return failureText(result.foreignEncryption, result.wrongPassword, result.tooManyKeys);
    if (result.foreignEncryption)
        return L("The archive is encrypted.");
    if (result.noRoom)
        return L("There is not enough free space to unpack the archive.");
    if (result.tooLarge)
        return L("The archive would unpack to more than 1000 times its own size.");
    // A damaged entry is named when it is known, with a failed checksum told apart from contents
    // that could not be read; without a name the general sentence below is used.
    if (result.damaged && !result.damagedEntry.isEmpty())
        return (result.badChecksum ? L("The archive is damaged: the contents of %1 do not match their checksum.")
                                   : L("The archive is damaged: the contents of %1 cannot be read whole."))
            .arg(result.damagedEntry);
    if (result.damaged)
        return L("The archive is damaged.");
    if (!result.error.isEmpty())
        return L("The archive could not be unpacked:") + QLatin1Char(' ') + result.error;
    return L("The archive could not be unpacked.");
}

// With 11 items the text has the heading, 8 names and "and 3 more."; with 8 or fewer the last line
// is absent.
QString DecompressionContentViewController::skippedText(const QStringList &skipped)
{
    QStringList lines{SwitchLanguageService::getLocalString(QStringLiteral("These items were left out:"))};
    constexpr qsizetype kShown = 8;
    lines += skipped.mid(0, kShown);
    if (skipped.size() > kShown)
        lines.append(
            SwitchLanguageService::getLocalString(QStringLiteral("and %1 more.")).arg(skipped.size() - kShown));
    return lines.join(QLatin1Char('\n'));
}

// Tells the user about a success, or asks about an archive that unpacks too large. False means one
// thing only: the user agreed to go on, and the caller must start again with allowHighRatio set.
// Other failures return true without a word here, and failed reports them.
bool DecompressionContentViewController::concluded(const ArchiveExtractor::Result &result, bool allowHighRatio,
                                                   const QString &destination)
{
    const auto L = [](const char *key) { return SwitchLanguageService::getLocalString(QLatin1String(key)); };
    if (result.ok) {
        // The window closes and the page resets: the user is told where to look.
        const QString where =
            destination.isEmpty() ? QString() : L("The files are in:") + QLatin1Char('\n') + destination;
        // Left out is not success: the user hears what is missing.
        if (!result.skipped.isEmpty())
            UIUtil::dialogAlert(L("Decompressed, with items left out"),
                                skippedText(result.skipped)
                                    + (where.isEmpty() ? QString() : QStringLiteral("\n\n") + where));
        else if (!where.isEmpty())
            UIUtil::dialogAlert(L("Decompress Successfully"), where);
        return true;
    }
    // Asked only on a run that still had the limit, so a second run with allowHighRatio set cannot
    // bring the question back.
    if (result.tooLarge && !allowHighRatio) {
        const QString text =
            L("The archive would unpack to more than 1000 times its own size (%1 so far). Unpack it anyway?")
                .arg(ByteCount::string(result.unpackedSize));
        if (UIUtil::dialogOKCancel(L("The archive is very large"), text))
            return false;
    }
    return true;
}

// Switches panels and styles the one shown, so it also serves to restyle the current one. The
// password panel opens with an empty field that has the focus.
void DecompressionContentViewController::setView(bool isPassword)
{
    loadViewIfNeeded();
    defaultView->setVisible(!isPassword);
    enterPasscodeView->setVisible(isPassword);
    View *shown = isPassword ? enterPasscodeView.data() : defaultView.data();
    shown->setLayer(UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(QStringLiteral("decompression_bg_gradual")),
                                     {0.0, 0.5, 1.0}, QPointF(0, 0), QPointF(1, 0)));
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("decompression_view_title_font"));
    if (isPassword) {
        passcodeTitleField->setText(QStringLiteral("Enter Password :"));
        passwordTextField->clear();
        passcodeDescTextField->setText(QStringLiteral("Decompression Progress :"));
        UIUtil::setTextAttribute(passcodeTitleField, font, Qt::AlignLeft);
        UIUtil::setTextAttribute(passcodeDescTextField, font, Qt::AlignLeft);
        passwordTextField->setFocus();
    } else {
        defaultpasswordTextField->setText(QStringLiteral("Decompress Progress :"));
        UIUtil::setTextAttribute(defaultpasswordTextField, font, Qt::AlignLeft);
    }
}

void DecompressionContentViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    // Appearing again during a run must not change the panel; startExtraction has its own guards
    // against a second start.
    if (!m_working)
        setView(false);
    startExtraction();
}

void DecompressionContentViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    // The typed password is kept no longer than the window is on screen.
    passcode.reset();
}

// Ends the window's work. The flags are set first, so that anything the callbacks or the closing
// set off finds the run over and cannot start another.
void DecompressionContentViewController::finish(bool result)
{
    m_finished = true;
    m_working = false;
    if (delegate)
        delegate(result);
    // window() returns the widget itself when it has no parent window; there is then nothing
    // around it to close.
    if (QWidget *w = window(); w && w != this)
        w->close();
    // Taken out before the call, so it runs at most once. The constructor empties the static field
    // in the same way, so a later window does not inherit this one's callback.
    if (const auto whenDone = std::exchange(m_whenDone, {}))
        whenDone(result);
}

// Does nothing during a run, after the end, or without an archive. RAR needs two trips to the
// worker: one to learn whether a password is needed, a second in extractRar to unpack.
void DecompressionContentViewController::startExtraction()
{
    if (m_working || m_finished || !decompressionFiles)
        return;
    const QString path = *decompressionFiles;
    const QString extension = extensionOf(path);
    QPointer<DecompressionContentViewController> self(this);

    if (extension.contains(QLatin1String("7z"))) {
        extract7z(false);
        return;
    }
    if (!extension.contains(QLatin1String("rar"))) {
        // Refused before the window on every road; should one still come,
        // it is told and the window closes once its showing is over, as a
        // window closed while it is being shown stays on screen unpainted.
        m_finished = true;
        QMetaObject::invokeMethod(
            this,
            [self, path] {
                DecompressionSignleViewController::refuse(path);
                if (self)
                    self->finish(false);
            },
            Qt::QueuedConnection);
        return;
    }
    m_working = true;
    // Copied on the main thread, so the worker does not touch the member, which may be reset while
    // it runs.
    const std::optional<QString> typed = passcode;
    DispatchQueue::global()->async([self, path, typed] {
        const bool needsPassword = DecompressionService::RaRIsPasswordProtected(path);
        DispatchQueue::main()->async([self, needsPassword, typed] {
            if (!self)
                return;
            // What counts is whether a password was submitted, not whether it has text: Done on an
            // empty field goes on to extractRar and does not ask again. m_working is cleared here
            // because doneAction returns early while it is set.
            if (needsPassword && !typed) {
                self->m_working = false;
                self->setView(true);
                return;
            }
            self->extractRar(typed.value_or(QString()));
        });
    });
}

// Runs once with the size limit and, if the user agrees, a second time without it.
void DecompressionContentViewController::extract7z(bool allowHighRatio)
{
    const QString path = *decompressionFiles;
    QPointer<DecompressionContentViewController> self(this);
    m_working = true;
    // The path is used as it was handed over: it was decoded once already.
    // Its own folder beside it, as for RAR: a failure leaves nothing
    // scattered in the archive's folder.
    DispatchQueue::global()->async([self, path, allowHighRatio] {
        const QString destination = DecompressionService::rarDestination(path);
        const ArchiveExtractor::Result r = DecompressionService::uncompression7z(
            path, destination,
            [self](double f) {
                DispatchQueue::main()->async([self, f] {
                    // Exactly 1 makes progress end the window as a success, and the result is not
                    // known yet; a full bar is therefore held at 0.999, shown as 999 of 1000.
                    if (self)
                        self->progress(f < 1 ? f : 0.999);
                });
            },
            allowHighRatio);
        DispatchQueue::main()->async([self, r, allowHighRatio, destination] {
            if (!self)
                return;
            if (r.ok) {
                self->concluded(r, allowHighRatio, destination);
                self->finish(true);
                return;
            }
            // Cleared before the question, then set again by extract7z if the user wants to go on.
            self->m_working = false;
            if (!self->concluded(r, allowHighRatio)) {
                self->extract7z(true);
                return;
            }
            self->failed(r, allowHighRatio, false);
        });
    });
}

// Same pattern as extract7z, but failure arrives through the progress callback as a negative
// fraction. The password is passed along so that the run without the size limit can use it again.
void DecompressionContentViewController::extractRar(const QString &password, bool allowHighRatio)
{
    const QString path = *decompressionFiles;
    QPointer<DecompressionContentViewController> self(this);
    m_working = true;
    DispatchQueue::global()->async([self, path, password, allowHighRatio] {
        const QString destination = DecompressionService::rarDestination(path);
        ArchiveExtractor::Result result;
        bool failed = false;
        // `failed` and `result` are locals of this worker, filled during the call and read after
        // it; the block posted next gets copies of both.
        DecompressionService::uncompressionRAR(
            password, path, destination,
            [self, &failed](double f) {
                if (f < 0) {
                    failed = true;
                    return;
                }
                DispatchQueue::main()->async([self, f] {
                    // A fraction of 1 is dropped here: success is declared below, after the result
                    // has been looked at.
                    if (self && f < 1)
                        self->progress(f);
                });
            },
            &result, allowHighRatio);
        DispatchQueue::main()->async([self, failed, result, password, allowHighRatio, destination] {
            if (!self)
                return;
            self->m_working = false;
            if (!failed) {
                self->concluded(result, allowHighRatio, destination);
                // Reached only after the outcome was shown; progress(1) fills the bar and calls
                // finish(true).
                self->progress(1);
                return;
            }
            // The failed call passes no destination, as there are no files to point to.
            if (!self->concluded(result, allowHighRatio)) {
                self->extractRar(password, true);
                return;
            }
            self->failed(result, allowHighRatio, true);
        });
    });
}

void DecompressionContentViewController::failed(const ArchiveExtractor::Result &result, bool allowHighRatio, bool rar)
{
    // Whoever opened the window hears first; the alert, however it is
    // answered, then ends the window: there is nothing left to do in it.
    if (delegate)
        delegate(false);
    // Cleared so that finish below does not report the same failure again; m_whenDone has not run
    // yet and gets its answer there.
    delegate = nullptr;
    // An unpacking too large that the user declined needs no second word.
    if (!(result.tooLarge && !allowHighRatio))
        UIUtil::dialogOKCancel(SwitchLanguageService::getLocalString(QStringLiteral("Decompress Failed")),
                               failureText(result, rar));
    finish(false);
}

// Fractions become thousandths, cut and not rounded: 0.4567 gives 456. Exactly 1 also ends the
// window, so pass it only when the extraction has succeeded; negative values leave the bar alone.
void DecompressionContentViewController::progress(double fraction)
{
    if (fraction == 1.0) {
        progressIndicator->setValue(1000);
        finish(true);
        return;
    }
    if (fraction >= 0)
        progressIndicator->setValue(int(fraction * 1000));
}

// Reached from the button and from the Return key; while a run is on, both do nothing.
void DecompressionContentViewController::doneAction()
{
    if (m_working)
        return;
    // Stored before startExtraction, which copies it and would otherwise ask for the password
    // again.
    passcode = passwordTextField->text();
    setView(false);
    startExtraction();
}

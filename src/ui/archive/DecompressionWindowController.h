#pragma once

#include "engines/archive/ArchiveExtractor.h"

#include "ui/kit/RelayoutOnResize.h"
#include "ui/toolkit/ToolKitSuperViewController.h"
#include "ui/toolkit/ToolWindow.h"

#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class View;

// Told how an extraction ended: true when the archive was extracted.
class DecompressionSignleViewDelete
{
public:
    virtual ~DecompressionSignleViewDelete() = default;
    virtual void done(bool reuslt) = 0;
};

// The extraction window of one archive. The archive and the receiver of the
// result belong to the window (given when it is made), so two windows never
// share or overwrite each other's.
class DecompressionWindowController : public ToolWindow<DecompressionWindowController, 520, 220>
{
    Q_OBJECT
public:
    using ToolWindow::ToolWindow;

    // The window loaded last (the theme's fallback when there is no main window).
    // A new window for `archive`, shown; `done` hears the result (the
    // caller guards its own lifetime). A file that is no 7z or RAR archive
    // gets no window: it is refused with the one alert (nullptr, `done`
    // hears false).
    static DecompressionWindowController *open(const QString &archive, std::function<void(bool)> done = {});

protected:
    void windowDidLoad() override;
};

// The window's content: extracts a 7z archive beside itself, or a RAR
// archive into a new folder beside it (asking for a password when it needs
// one), off the main thread, and reports the end.
class DecompressionContentViewController : public RelayoutOnResize<ToolKitSuperViewController, 400, 180>
{
    Q_OBJECT
public:
    explicit DecompressionContentViewController(QWidget *parent = nullptr);
    ~DecompressionContentViewController() override;

    // The archive, a plain path; none: nothing to do.
    std::optional<QString> decompressionFiles;
    // Hears the result.
    std::function<void(bool)> delegate;

    QPointer<View> enterPasscodeView;
    QPointer<QProgressBar> progressIndicator;
    QPointer<QPushButton> doneBtn;
    QPointer<QLabel> passcodeTitleField;
    QPointer<QLineEdit> passwordTextField;
    QPointer<QLabel> passcodeDescTextField;
    QPointer<View> defaultView;
    QPointer<QLabel> defaultpasswordTextField;
    QPointer<QProgressBar> defaultProgressIndicator;
    std::optional<QString> passcode;

    virtual void setView(bool isPassword);
    virtual void progress(double fraction);
    virtual void doneAction();
    // Starts the extraction road (nothing while one runs or after the end).
    void startExtraction();
    bool isWorking() const { return m_working; }

    void viewDidAppear() override;
    void viewDidDisappear() override;

    // What the window says when a RAR archive fails; the reason is told
    // when it is one the user can act on.
    static QString failureText(bool foreignEncryption, bool wrongPassword, bool tooManyKeys = false);
    // The reason of any failed extraction, in the window's own words.
    static QString failureText(const ArchiveExtractor::Result &result, bool rar);
    // What the window says of entries a successful extraction left out.
    static QString skippedText(const QStringList &skipped);

protected:
    void buildViews() override;

private:
    // Told the result once the window has closed, every alert answered
    // (whoever handed the archive over asked for it).
    std::function<void(bool)> m_whenDone;
    void layoutViews(int w, int h) override;
    void finish(bool result);
    void extractRar(const QString &password, bool allowHighRatio = false);
    void extract7z(bool allowHighRatio);
    void failed(const ArchiveExtractor::Result &result, bool allowHighRatio, bool rar);
    // After an extraction: true when it is over (the window closes),
    // false when it runs again with the user's consent to a large one. A
    // success says where the files went (`destination`).
    bool concluded(const ArchiveExtractor::Result &result, bool allowHighRatio, const QString &destination = {});

    bool m_working = false;
    bool m_finished = false;
};

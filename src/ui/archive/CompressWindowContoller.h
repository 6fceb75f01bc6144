#pragma once

#include "ui/kit/RelayoutOnResize.h"
#include "ui/toolkit/ToolKitSuperViewController.h"
#include "ui/toolkit/ToolWindow.h"

#include <QPointer>
#include <QUrl>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The compression window: packs one item, handed over when the window is
// made, into "<name>.rar" beside it, with the passcode typed (none when
// empty), off the main thread; it shows the outcome and then closes.
class CompressWindowContoller : public ToolWindow<CompressWindowContoller, 460, 200>
{
    Q_OBJECT
public:
    using ToolWindow::ToolWindow;

    // A new window for the item at `path`, shown.
    static CompressWindowContoller *open(const QString &path);
    // A new window packing every item of `paths` into one archive, shown.
    static CompressWindowContoller *open(const QStringList &paths);
    // The desktop action's run: a window for the items (relative to the
    // working folder), the application ending when it closes. 1, after
    // saying so, when there is no item.
    static int runOnItems(const QStringList &items);

protected:
    void windowDidLoad() override;
};

class CompressSingleViewViewController : public RelayoutOnResize<ToolKitSuperViewController, 360>
{
    Q_OBJECT
public:
    explicit CompressSingleViewViewController(QWidget *parent = nullptr);

    QPointer<QProgressBar> progressIndicator;
    QPointer<QPushButton> doneBtn;
    QPointer<QLabel> passcodeTitleField;
    QPointer<QLineEdit> passwordTextField;
    // The item this window packs (the first, when there are several).
    std::optional<QUrl> compressFiles;
    // Every item this window packs, the first one first.
    QList<QUrl> compressItems;

    virtual void doneAction();
    virtual void createRAR();
    bool isPacking() const { return m_packing; }

    // The item's path and its archive's: parent + "/" + name, and the same
    // followed by ".rar".
    static std::pair<QString, QString> pathsFor(const QString &itemPath);
    // The archive several items go into: "Archive.rar" beside the first.
    static QString archivePathForItems(const QStringList &items);
    // `archive` when nothing is there, else the first free "<name> 2.rar",
    // "<name> 3.rar", ... beside it: an existing archive is never added to.
    static QString freeArchivePath(const QString &archive);

    void viewDidAppear() override;

protected:
    void buildViews() override;

private:
    void layoutViews(int w, int h) override;
    bool m_packing = false;
};

#pragma once

#include "ui/shell/WindowController.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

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
class CompressWindowContoller : public WindowController
{
    Q_OBJECT
public:
    explicit CompressWindowContoller(ContentMaker content, QObject *parent = nullptr);

    static inline QPointer<WindowController> windowController;

    // A new window for the item at `path`, shown.
    static CompressWindowContoller *open(const QString &path);
    // The desktop action's run: a window for the first item (relative to
    // the working folder), the application ending when it closes. 1 when
    // there is no item.
    static int runOnItems(const QStringList &items);

protected:
    void windowDidLoad() override;
};

class CompressSingleViewViewController : public ToolKitSuperViewController
{
    Q_OBJECT
public:
    explicit CompressSingleViewViewController(QWidget *parent = nullptr);

    QPointer<QProgressBar> progressIndicator;
    QPointer<QPushButton> doneBtn;
    QPointer<QLabel> passcodeTitleField;
    QPointer<QLineEdit> passwordTextField;
    // The item this window packs.
    std::optional<QUrl> compressFiles;

    virtual void doneAction();
    virtual void createRAR();
    bool isPacking() const { return m_packing; }

    // The item's path and its archive's: parent + "/" + name, and the same
    // followed by ".rar".
    static std::pair<QString, QString> pathsFor(const QString &itemPath);

    void viewDidAppear() override;

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    bool m_packing = false;
};

#pragma once

#include "ui/toolkit/ToolKitSuperViewController.h"
#include "ui/toolkit/ToolWindow.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class WIFIInfoViewController;

// The join prompt's window; a new one for every opening.
class WIFIWindowController : public ToolWindow<WIFIWindowController, 400, 180>
{
    Q_OBJECT
public:
    explicit WIFIWindowController(QObject *parent = nullptr);
};

// Asks for the password of one network and joins it; on success the network
// and its password go into the saved-network store and the list that
// opened the prompt reloads. The join runs on a worker.
class WIFIWindowEjectViewController : public ToolKitSuperViewController
{
    Q_OBJECT
public:
    explicit WIFIWindowEjectViewController(QWidget *parent = nullptr);
    ~WIFIWindowEjectViewController() override;

    QPointer<QLabel> titleTextField;
    QPointer<QLineEdit> enterPasswordTextField;
    QPointer<QPushButton> okBtn;
    QPointer<WIFIInfoViewController> reloadController;

    // The network of the latest opening.
    static inline QString ssid;
    // The network this prompt was opened for (kept so an older prompt still
    // joins its own network).
    void setSsid(const QString &network);
    const QString &promptSsid() const { return m_ssid; }

    virtual void setWindowWithoutTitle();
    virtual void okAction();
    bool isJoining() const { return m_joining; }

    void viewWillAppear() override;

signals:
    // The join ended; `joined` tells whether the network was joined.
    void joinEnded(bool joined);

protected:
    void loadView() override;

private:
    QString m_ssid;
    bool m_joining = false;
};

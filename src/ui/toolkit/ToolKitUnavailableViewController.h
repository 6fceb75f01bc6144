#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

class QLabel;

// The screen at a tab whose tool's part the program did not link (a test,
// the tour): the tool's picture and name and a line saying the tool is not
// available, so its window is never empty.
class ToolKitUnavailableViewController : public ToolKitSuperViewController,
                                         public DarkBottomProtocol,
                                         public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    explicit ToolKitUnavailableViewController(QWidget *parent = nullptr);

    QPointer<QLabel> imageView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> messageLabel;
    QPointer<QWidget> darkTopShadowView;

    static QString messageKey() { return QStringLiteral("This tool is not available yet."); }

    void viewWillAppear() override;
    void setDrakTopShadowView() override;
    void SwitchLanguage() override;

protected:
    void loadView() override;

private:
    void setTexts();
};

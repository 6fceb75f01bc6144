#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/Layer.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"
#include "ui/toolkit/ToolWindow.h"

#include <QPointer>

#include <optional>

class BtnView;
class HiddenOverViewViewController;
class QLabel;
class QLineEdit;
class View;

// The passcode window: one per run, hidden when closed and shown again by
// the hider's entry page.
class HideSetPasscodeWindowController : public ToolWindow<HideSetPasscodeWindowController, 560, 280>
{
    Q_OBJECT
public:
    using ToolWindow::ToolWindow;

protected:
    void windowDidLoad() override;
};

// The passcode window's content. Status 0 (no vault index yet) takes a new
// passcode twice and makes the index sealed with it; status 1 takes the
// passcode once and lets it in only when it opens the index. Then the
// toolkit window slides to the list page of the chosen kind and the window
// closes.
//
// The passcode lives in the entry fields (always masked, never copied
// out) and in the engine's memory; the fields are emptied whenever the
// window goes, and it is never logged, stored or shown.
class HideSetPasscodeViewController : public RelayoutOnResize<ToolKitSuperViewController, 420, 240>,
                                      public SwitchLanguageProtocol,
                                      public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit HideSetPasscodeViewController(QWidget *parent = nullptr);

    // 0: set a passcode; 1: enter it. Decided each time the window shows.
    static inline int status = 0;
    // The kind chosen on the entry page: 0 Hide, anything else Encrypt.
    static inline int kind = 0;

    QPointer<QLabel> firstEnterPasscodeTextField;
    QPointer<QLineEdit> fisrtEnterSercurePasscodeLabel;
    QPointer<QLabel> fisrtReenterPasscodeTextField;
    QPointer<QLineEdit> firstReenterSercurePasscodeLabel;
    QPointer<View> firstEnterPasscodeCustomView;
    QPointer<View> confirmBgView;
    QPointer<BtnView> confirmBtn;
    QPointer<QLabel> defaultDescTextField;
    QPointer<QLabel> defaultEnterPasswordTextFiled;
    QPointer<View> defaultView;
    QPointer<QLineEdit> defaultSecureTextField;
    // The entry page that opened the window.
    QPointer<HiddenOverViewViewController> controller;
    std::optional<GradientLayer> btnBGLayer;

    void setDrakTopShadowView() override;
    virtual void setWindowWithoutTitle();
    virtual void setView();
    virtual void setTextField(QLineEdit *textField);
    virtual void confirmAction();
    virtual QString getPasscode() const;
    virtual QString getReEnterPasscode() const;

    void viewWillAppear() override;
    void viewDidDisappear() override;
    void SwitchLanguage() override;

protected:
    void buildViews() override;
    void viewDidLoad() override;

private:
    void layoutViews(int w, int h) override;
    void clearEntries();
    // The entries and Confirm off while the vault is busy.
    void setEntriesEnabled(bool enabled);
    // To the list page, then the window closes.
    void convert();
};

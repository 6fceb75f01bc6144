#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/DestinationView.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class FileManagerHistoryTableViewDD;
class HomeBackView;
class ImageView;
class MyQLPreviewView;
class NewBackBtnView;
class QLabel;
class QPlainTextEdit;
class TableView;
class View;

// The file manager's View Files page: drop a file or folder, see its
// preview in the middle, its path, size, dates and MD5 and SHA-512 figures
// on the right (folder sizes and digests computed off the main thread,
// "Calculating" meanwhile), and pick any item inspected earlier in the run
// from the history on the left. The history belongs to the run, not to the
// page: every instance shares it, and it is never written to disk.
class FileManagerViewFileViewController : public RelayoutOnResize<ToolKitSuperViewController, 760, 520>,
                                          public DestinationViewDelegate,
                                          public DetailCategoryDDProtocol,
                                          public SwitchLanguageProtocol,
                                          public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit FileManagerViewFileViewController(QWidget *parent = nullptr);
    ~FileManagerViewFileViewController() override;

    // The run's history, oldest first, each item once.
    static QList<QUrl> &historyURL();

    QPointer<View> leftTopCustomView;
    QPointer<View> leftCustomView;
    QPointer<View> rightTopCustomView;
    QPointer<View> rightCustomView;
    QPointer<QLabel> fileNameTextField;
    QPointer<QLabel> featureTextField;
    QPointer<QLabel> subFeaturetextField;
    QPointer<ImageView> logoImageView;
    QPointer<View> leftBottomScrollView;
    QPointer<TableView> historyCategoryTableView;
    QPointer<View> middleCustomView;
    QPointer<View> rightDetailCustomView;
    QPointer<ImageView> dropImageViews;
    QPointer<QLabel> dropLabel;
    QPointer<DestinationView> destinationView;
    QPointer<NewBackBtnView> backBtn;
    QPointer<HomeBackView> homeBtn;
    QPointer<QWidget> darkTopShadowView;

    FileManagerHistoryTableViewDD *historyDD = nullptr;
    QPointer<MyQLPreviewView> pView;
    const QStringList baseInfo{QStringLiteral("Path"), QStringLiteral("Size"), QStringLiteral("Create"),
                               QStringLiteral("Last Modified")};
    const QStringList addInfo{QStringLiteral("MD5"), QStringLiteral("SHA 512")};

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    void processURL(const QList<QUrl> &urls) override;
    void addPathToHistoryList(const QUrl &urls);
    void categoryClickEvent(int clickRow);
    void reloadHistoryTableView();
    void setConectView(const QUrl &path);
    virtual void setView();
    void reloadRightInfoView();
    // The value of a base row for the current item; starts the folder size.
    QString getInfo(const QString &title, QLabel *textView);
    // "Calculating", then the digest row's value from the background.
    void getAddInfo(const QString &title, QPlainTextEdit *textView);
    void backAction();
    void backHomeAction();

    void SwitchLanguage() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

protected:
    void buildViews() override;

private:
    void layoutViews(int w, int h) override;
    void removePreviews();

    int m_currentCategoryIndex = 0;
};

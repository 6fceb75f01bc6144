#pragma once

#include "core/SwitchLanguageService.h"
#include "engines/wifi/WIFIInfos.h"
#include "engines/wifi/WIFIService.h"
#include "privileged/HelperProtocol.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"
#include "ui/toolkit/ToolWindow.h"

#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class TableView;
class View;
class WIFIInfoDetailDD;

// The known-network window: made once per run and re-shown; it follows the
// window's appearance.
class WIFIInfoWindowController : public ToolWindow<WIFIInfoWindowController, 820, 520>
{
    Q_OBJECT
public:
    explicit WIFIInfoWindowController(QObject *parent = nullptr);

protected:
    void windowDidLoad() override;
};

// The known networks ("History WiFi", or the networks in range in the
// nearby mode) with their passwords: reveal a password, refresh it from the
// saved secrets, join a network (or ask for its password first).
class WIFIInfoViewController : public RelayoutOnResize<ToolKitSuperViewController>,
                               public DetailCategoryDDProtocol,
                               public SwitchLanguageProtocol,
                               public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit WIFIInfoViewController(QWidget *parent = nullptr);
    ~WIFIInfoViewController() override;

    // Outlets.
    QPointer<View> topCustomView;
    QPointer<View> bottomView;
    QPointer<QWidget> detailScrollView;
    QPointer<TableView> detailTableView;
    QPointer<QLabel> featureTextField;
    QPointer<QProgressBar> reloadIndicator;
    // Over the empty list when the Wi-Fi service does not answer.
    QPointer<QLabel> emptyTextField;

    // 0 nearby, anything else history.
    int kind = 0;
    WIFIInfosRef sweepInfos;
    std::unique_ptr<WIFIInfoDetailDD> detailDD;

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    virtual void setView();
    virtual void initData();
    virtual void reloadTableView();
    virtual void updatePasswordAction(int row, const QString &password);
    virtual void showPasswordAction(int row, int state);
    virtual void connectToWiFiAction(int row, int state);

    // The helper's answer to the known-network request.
    void finished(bool result, const Folders &folders, qint64 moduleIndex);
    void installFail(const QString &error, qint64 moduleIndex);
    // One name and one access-point address per remembered network: the
    // answer's keys grouped by the network's position; a position without
    // an address (a text of six colon-separated parts) gives nothing.
    static WIFIService::SsidMap groupKnownNetworks(const Folders &folders);
    // Whether `load` is the latest: an older request's answer is dropped.
    bool isLatestLoad(int load) const { return m_load == load; }
    // Whether the last load found no Wi-Fi service to ask.
    bool noService() const { return m_noService; }

    // The rows shown and acted on: the history list, or the nearby list in
    // the nearby mode.
    QList<WIFIInfos::Row> shownRows() const;
    bool isLoading() const;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setDrakTopShadowView() override;
    void SwitchLanguage() override;

signals:
    // A load (history answer, nearby scan) or a row action has finished.
    void listChanged();

protected:
    void buildViews() override;

private:
    void layoutViews(int w, int h) override;
    void stopIndicator();
    std::optional<WIFIInfos::Row> rowAt(int row) const;
    void writeBack(const WIFIInfos::Row &record);
    void openJoinPrompt(const QString &ssid);

    int m_currentCategoryIndex = 0;
    bool m_noService = false;
    bool m_noDevice = false; // the service runs without a Wi-Fi device (networks in range only)
    // Each load's answer is taken only while it is the latest.
    int m_load = 0;
    std::shared_ptr<class WifiHistoryReceiver> m_receiver;
};

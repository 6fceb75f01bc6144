#pragma once

#include "core/FeatureInfo.h"
#include "platform/Paths.h"
#include "platform/UsageReporter.h"
#include "support/TestBundle.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/SuperViewController.h"
#include "ui/shell/TabViewController.h"

#include "core/SwitchLanguageService.h"

#include <QList>

#include <gtest/gtest.h>

#include <string>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <mutex>

namespace shelltest {

// A usage client that keeps what it is given.
class RecordingUsageClient : public UsageReportingClient
{
public:
    struct Event {
        QString name;
        QVariantMap attributes;
        bool onMainThread = false;
    };

    void start() override;
    void logCustomEvent(const QString &name, const QVariantMap &attributes) override;

    int starts() const;
    QList<Event> events() const;
    // Spins the event loop until `count` events have arrived.
    bool waitFor(int count) const;

private:
    mutable std::mutex m_mutex;
    int m_starts = 0;
    QList<Event> m_events;
};

// Everything a shell test needs, under temporary folders: the test bundle,
// the user's defaults, a home, recorded link openings, usage events and
// dialogs, zero-length animations, the shell's scenes; all undone after.
class ShellEnvironment
{
public:
    ShellEnvironment();
    ~ShellEnvironment();

    testsupport::TestBundle bundle;
    QTemporaryDir temp;
    std::shared_ptr<RecordingUsageClient> usage = std::make_shared<RecordingUsageClient>();
    QList<QUrl> opened;
    // Whether an opened address reaches a browser.
    bool browserOpens = true;
    struct Dialog {
        QString kind, title, text;
        QStringList buttons;
    };
    QList<Dialog> dialogs;

    // Edition settings of the maker edition "ZentidyPro" ("quorvex").
    void writeSettings(const QVariantMap &settings);

private:
    std::unique_ptr<Paths> m_paths;
};

// The four shipped editions: their "File Name" and "Company", the
// storyboard of their main window and their product name.
struct EditionCase {
    const char *fileName;
    const char *company;
    const char *storyboard;
    const char *productName;
};
inline constexpr EditionCase kEditions[] = {{"ZentidyPro", "quorvex", "Main", "Zentidy Pro"},
                                            {"Zentidy", "moraxi", "Main", "Zentidy"},
                                            {"Sweepdale", "kestrove", "kestroveMain", "Sweepdale"},
                                            {"SweepdaleVorn", "ombrith", "ombrithMain", "Sweepdale Vorn"}};
inline std::string editionName(const ::testing::TestParamInfo<EditionCase> &info)
{
    return info.param.fileName;
}

// A registry of `count` modules: status, cleaning, toolkit, then extra
// toolkit-like modules, all of variant `version`.
QList<ModuleInfoRef> makeModules(int count, const QString &version = QStringLiteral("pro"));

// The edition `c` made current with three regular modules, and its main
// window built from the edition's own scene and shown; null when none is.
WindowController *showEditionMainWindow(ShellEnvironment &env, const EditionCase &c);

// A page that writes down what the window asks of it.
class RecordingPage : public SuperViewController, public DarkBottomProtocol, public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    RecordingPage(QString name, QStringList *log, bool hasUpdateView = true);

    void viewWillAppear() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return m_hasUpdateView; }
    void updateView() override;
    void SwitchLanguage() override;

    int languageCalls = 0;

private:
    QStringList *m_log;
    bool m_hasUpdateView;
};

// The main window's page area for `modules`: a status page, then a
// cleaning- or toolkit-like page with "regular" and "pro" layouts for every
// other module.
TabViewController *makePages(const QList<ModuleInfoRef> &modules, QStringList *log);

// A page of the main window as it shows it: the page's tab controller
// (`Tabs`) holding both layouts in `host`, shown with the module's variant;
// the layout it picks.
template <class Tabs, class Page>
Page *showMainPage(QWidget &host, const char *regularScene, const char *proScene, const QString &version)
{
    auto *tabs = new Tabs;
    tabs->addTabViewItem(SceneFactory::instantiateViewController("Main", regularScene));
    tabs->addTabViewItem(SceneFactory::instantiateViewController("Main", proScene));
    tabs->version = version;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
    host.resize(980, 600);
    host.show();
    return qobject_cast<Page *>(tabs->childViewController(tabs->currentIndex));
}

} // namespace shelltest

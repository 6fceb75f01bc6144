#pragma once

#include "ToolKitTestEnvironment.h"

#include "core/FeatureInfo.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

class UninstallerDetailViewController;
class UninstallerListViewController;
class UninstallerScanOverViewController;

namespace uninstallertest {

// The uninstaller's toolkit window over a temporary home (Linux table):
// the toolkit scenes with the uninstaller's screens, dialogs answered from
// `answers` ("Confirm" once they run out), zero-length animations.
class UninstallerScreenTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString home(const QString &relative = {}) const;
    QString root(const QString &relative = {}) const;

    // A desktop entry named `name` at `path` (its window class too, which
    // its leftovers carry), and a leftover folder with a file of `bytes` bytes.
    static void makeEntry(const QString &path, const QString &name);
    static void makeLeftover(const QString &folder, qint64 bytes);

    // The uninstaller's window, opened as the toolkit page opens it.
    ToolKitMainWindowController *openUninstaller(std::optional<FeatureInfo> feature = std::nullopt);
    std::optional<FeatureInfo> feature() const;
    UninstallerScanOverViewController *scanPage() const;
    UninstallerDetailViewController *resultPage() const;
    int selectedTab() const;

    // Scans and waits for "Complete".
    bool scanToCompletion();
    // From the scan page's "View" to the result page.
    UninstallerDetailViewController *view();

public:
    static void settle();

    // --- acting on a list screen as the user does ---
    static QStringList shownApplications(UninstallerListViewController *screen);
    static QStringList shownItems(UninstallerListViewController *screen);
    static void clickApplication(UninstallerListViewController *screen, const QString &title);
    static void chooseApplication(UninstallerListViewController *screen, const QString &title);
    static void clickItem(UninstallerListViewController *screen, const QString &title);
    static void pickSort(UninstallerListViewController *screen, const QString &title);
    // Presses "Clean" and waits until the clean's finish has been shown.
    static bool cleanAndWait(UninstallerListViewController *screen);

protected:
    std::unique_ptr<toolkittest::ToolKitEnvironment> env;
    ToolKitMainWindowController *window = nullptr;
    QList<int> answers;
    QStringList dialogTexts;
};

} // namespace uninstallertest

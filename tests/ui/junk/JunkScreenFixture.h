#pragma once

#include "ShellTestEnvironment.h"

#include "core/FeatureInfo.h"
#include "platform/Volumes.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class CleanBottomTabViewController;
class ConcisionScanViewController;
class MainWindowController;
class SystemJunkDetailViewController;
class ViewController;

namespace junktest {

// A feature window of the shipped registry ("pro") over a home folder in a
// temporary directory: the shell's and the cleaning window's scenes with
// the junk screens, no other volume, dialogs answered as the test says
// (the first button unless told otherwise), zero-length animations.
class JunkScreenTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString home(const QString &relative = {}) const;
    // The user's trash folder (files) in the fixture home.
    QString trash(const QString &relative = {}) const;

    // Opens the feature's window as the cleaning page would; null when the
    // registry has no such feature.
    MainWindowController *open(const QString &title);
    CleanBottomTabViewController *tabs() const;
    ViewController *tab(int index) const;
    ConcisionScanViewController *scanScreen() const;
    SystemJunkDetailViewController *resultScreen() const;
    std::optional<FeatureInfo> feature() const;
    // The window's record titled `title`, in whichever category; null when none.
    DetailInfoRef record(const QString &title) const;

    // Lets queued work and zero-length transitions run.
    static void settle();
    // Presses the scan screen's main button and waits for the completion display.
    bool scanToCompletion();
    // The answer the next dialogs get (index of the button).
    int dialogAnswer = 0;
    QStringList dialogTexts;

    std::unique_ptr<shelltest::ShellEnvironment> env;
    std::unique_ptr<Volumes> volumes;
    QTemporaryDir volumeRoot;
    MainWindowController *window = nullptr;
};

} // namespace junktest

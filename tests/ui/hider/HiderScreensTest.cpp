// Road tests of the file hider's screens in a real toolkit window, on a
// temporary application-support folder: the passcode window, hiding and
// encrypting files, showing them again, the preview copies, Reset, and
// every refusal and engine failure shown as a text.
#include "ToolKitTestEnvironment.h"

#include "engines/crypto/PasswordContainer.h"
#include "engines/hider/HideInfo.h"
#include "engines/hider/HideService.h"
#include "support/TestSupport.h"
#include "ui/hider/HiddenHideViewController.h"
#include "ui/hider/HiddenOverViewViewController.h"
#include "ui/hider/HideLabels.h"
#include "ui/hider/HideLists.h"
#include "ui/hider/HideSetPasscodeViewController.h"
#include "ui/hider/HiderScenes.h"
#include "ui/hider/HiderShared.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/PreviewPanel.h"
#include "ui/kit/TableView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <future>

namespace {

using Kind = HideService::HideKind;

// The passcode contains a blank, so each test that uses it also passes a blank through the entry
// fields and the key derivation.
const QString kPasscode = QStringLiteral("correct horse");
// 17 bytes repeated 64 times make 1088 bytes. The words "private letter" are later searched for in
// the sealed bytes to show that no plain text is left.
const QByteArray kPlain = QByteArray("a private letter\n").repeated(64);

// The marker differs from every content the tests write, so a file that cannot be opened fails a
// comparison and does not pass as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The mask drops the file type: a folder's 040700 becomes 0700. A path that cannot be examined
// gives 0, and links are followed to their target.
unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Lets the window run until the vault's work is over and its result applied.
void pump()
{
    // The deadline turns a stuck operation into a failure after 30 seconds, where an open-ended
    // loop would hang the whole run.
    QDeadlineTimer deadline(30000);
    while (hider::vaultBusy() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(hider::vaultBusy()) << "a vault operation never finished";
    // Work queued without the busy mark (removing preview copies) is done too.
    hider::vaultQueue()->sync([] {});
    // Handling one event can queue another, such as a result that repaints a list or closes a
    // window, so several rounds are run after the queue is empty.
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

// Runs the window's events until `ready` says so, or the deadline passes.
bool waitFor(const std::function<bool()> &ready)
{
    QDeadlineTimer deadline(30000);
    while (!ready() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is asked once more after the loop, so it counts even if it came true just as
    // the time ran out. It may be called many times and should have no side effects.
    return ready();
}

// The tests work on the entry page (tab 2) and the list page (tab 3) of one tool window. Requests
// pass through the screen's own actions, the vault's work runs on a queue, and the result comes
// back as events, so each helper that starts work calls pump before anything is checked. The
// passcode, the step hook, the passcode window and its status and kind are static, which is why
// SetUp and TearDown clear what could leak from one test into the next.
class HiderScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<toolkittest::ToolKitEnvironment>();
        // These costs replace the defaults for all containers sealed during a test; TearDown
        // restores the defaults by passing nullopt.
        PasswordContainer::setDefaultCostsForTesting(PasswordContainer::Costs{1, 8192, 1024});
        // The passcode is remembered for the whole process, so one left by an earlier test would
        // otherwise open this test's vault.
        HideService::setHidePassword(QString());
        registerHiderScenes();
        window = env->openWindow(toolkittest::ToolKitEnvironment::tool(QStringLiteral("Hide")));
        tabs = toolkittest::ToolKitEnvironment::tabsOf(window);
        // Opening the window may start vault work, and the pages are used only after that has
        // settled.
        pump();
        entry = qobject_cast<HiddenOverViewViewController *>(tabs->childViewController(2));
        list = qobject_cast<HiddenHideViewController *>(tabs->childViewController(3));
        // Both casts give null if the tabs change their order, and this stops the test before it
        // follows a null page.
        ASSERT_TRUE(entry && list);
        home = QDir(env->temp.filePath(QStringLiteral("root"))).filePath(QStringLiteral("files"));
        QDir().mkpath(home);
    }

    void TearDown() override
    {
        // The hook goes first, since a test's hook can refer to that test's local variables, which
        // no longer exist here.
        HideService::setStepHookForTesting(nullptr);
        HideService::setHidePassword(QString());
        // The passcode window is held in a static and is deleted while the environment still
        // stands; env.reset() comes after it.
        delete HideSetPasscodeWindowController::windowController.data();
        env.reset();
        PasswordContainer::setDefaultCostsForTesting(std::nullopt);
    }

    // The passcode window as a click on Hide (0) or Encrypt (1) opens it.
    HideSetPasscodeViewController *openPasscode(int kind)
    {
        // The window is created once and reused, so a second call can return the same screen. Null
        // means that no window or a different screen was found.
        entry->showWindow(kind);
        pump();
        WindowController *controller = HideSetPasscodeWindowController::windowController;
        return controller ? qobject_cast<HideSetPasscodeViewController *>(controller->contentViewController())
                          : nullptr;
    }

    // Types the entries and confirms.
    void confirm(HideSetPasscodeViewController *screen, const QString &first, const QString &second = {})
    {
        // The static status decides which form is filled: 0 takes a new passcode twice, any other
        // value takes the existing one once, and then `second` is ignored.
        if (HideSetPasscodeViewController::status == 0) {
            screen->fisrtEnterSercurePasscodeLabel->setText(first);
            screen->firstReenterSercurePasscodeLabel->setText(second);
        } else {
            screen->defaultSecureTextField->setText(first);
        }
        screen->confirmAction();
        pump();
    }

    // First use: a passcode set, the list page of `kind` shown.
    void enter(Kind kind)
    {
        // The ASSERTs here leave only this helper. The calling test continues with the failure
        // recorded.
        HideSetPasscodeViewController *screen = openPasscode(kind == Kind::hide ? 0 : 1);
        ASSERT_TRUE(screen);
        confirm(screen, kPasscode, kPasscode);
        ASSERT_EQ(tabs->selectedTabViewItemIndex(), 3);
        ASSERT_EQ(list->currentKind, kind);
    }

    QString userFile(const QString &name, const QByteArray &content = kPlain)
    {
        // The name may contain a folder, as in "letters/report.final.txt". The path comes back in
        // the form the list page shows and compares.
        const QString path = QDir(home).filePath(name);
        testsupport::writeFile(path, content);
        return path;
    }

    void choose(const QString &path)
    {
        // The file arrives as a URL list, the way a drop or a file dialog hands it over.
        list->processURL({QUrl::fromLocalFile(path)});
        pump();
    }

    // Hides each file through the list page.
    void hide(const QStringList &files)
    {
        for (const QString &file : files) {
            // Each file is finished before the next is chosen, because an action started while the
            // vault is busy is dropped without a message.
            choose(file);
            list->hideAction();
            pump();
        }
    }

    // Back on the entry page with the passcode forgotten, as at a later start.
    void leaveAndForget()
    {
        // Going back does not forget the passcode, so it is cleared by hand, and only after pump,
        // when no queued work can still need it.
        list->backAction();
        pump();
        HideService::setHidePassword(QString());
    }

    QList<HideInfoRef> listed() const
    {
        QList<HideInfoRef> all;
        // There is no service until the list page has been filled for the first time; the result
        // is then empty. Otherwise the entries of all types are joined, whatever type is selected
        // on the page.
        if (list->hiddenService)
            for (const HideTypeInfoRef &type : list->hiddenService->typeInfos)
                all += type->hideInfo;
        return all;
    }

    // What the window says when it opens the index's previous version.
    static QString previousShownText()
    {
        return QStringLiteral("The index of hidden files is damaged / Its previous version is shown; the last "
                              "change may be missing.");
    }

    QStringList dialogTexts() const
    {
        QStringList out;
        // Title and text are joined by " / " so that one string compares both. A dialog without a
        // text leaves the separator at the end, as in "Please Enter Password / ".
        for (const auto &d : env->dialogs)
            out << d.title + QStringLiteral(" / ") + d.text;
        return out;
    }

    // Held by pointer so that TearDown can destroy it at a chosen moment, between deleting the
    // passcode window and restoring the costs.
    std::unique_ptr<toolkittest::ToolKitEnvironment> env;
    // These pointers are borrowed from the window and its tabs and are not deleted here.
    ToolKitMainWindowController *window = nullptr;
    ToolKitBottomViewTabViewController *tabs = nullptr;
    HiddenOverViewViewController *entry = nullptr;
    HiddenHideViewController *list = nullptr;
    QString home;
};

TEST_F(HiderScreens, EntryPageOffersBothKinds)
{
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2);
    EXPECT_EQ(entry->titleLabel->text(), QStringLiteral("Hide And Encrypt"));
    EXPECT_FALSE(entry->descLabel->text().isEmpty());
    // Encrypt chosen last wins, in the one passcode window.
    HideSetPasscodeViewController *first = openPasscode(0);
    HideSetPasscodeViewController *second = openPasscode(1);
    ASSERT_TRUE(first);
    // Both calls give the same screen, so the second changes the static kind from 0 to 1 and opens
    // no second window.
    EXPECT_EQ(first, second);
    EXPECT_EQ(HideSetPasscodeViewController::kind, 1);
    EXPECT_EQ(first->controller, entry);
}

TEST_F(HiderScreens, FirstUseSetsThePasscodeAndSealsTheIndex)
{
    HideSetPasscodeViewController *screen = openPasscode(0);
    ASSERT_TRUE(screen);
    EXPECT_EQ(HideSetPasscodeViewController::status, 0);
    EXPECT_TRUE(screen->firstEnterPasscodeCustomView->isVisible());
    // Every passcode field must mask its input, including the one for later visits, which is not
    // in use at this status.
    for (QLineEdit *field : {screen->fisrtEnterSercurePasscodeLabel.data(),
                             screen->firstReenterSercurePasscodeLabel.data(), screen->defaultSecureTextField.data()})
        EXPECT_EQ(field->echoMode(), QLineEdit::Password) << field->objectName().toStdString();

    struct Case {
        QString first, second, alert;
    };
    // An empty first entry gets its own alert. With "one" typed, an empty repeat and a different
    // repeat are both plain mismatches.
    const QList<Case> refused{
        {QString(), QString(), QStringLiteral("Please Enter Password / ")},
        {QStringLiteral("one"), QString(), QStringLiteral("Enter Password Error / Please enter again")},
        {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("Enter Password Error / Please enter again")},
    };
    for (const Case &c : refused) {
        env->dialogs.clear();
        confirm(screen, c.first, c.second);
        EXPECT_EQ(dialogTexts(), QStringList{c.alert}) << c.first.toStdString() << "/" << c.second.toStdString();
        // A refused entry must not leave an index behind, or the next visit would ask for a
        // passcode that nobody set.
        EXPECT_FALSE(HideService::hadHidePlist());
        EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2);
    }

    env->dialogs.clear();
    // Blanks are a passcode like any other.
    confirm(screen, QStringLiteral("   "), QStringLiteral("   "));
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 3);
    EXPECT_EQ(list->currentKind, Kind::hide);
    // The window is closed but not deleted, which is why the test can still look into its fields
    // below.
    EXPECT_FALSE(HideSetPasscodeWindowController::windowController->window()->isVisible());
    // The index is sealed with that passcode and opens with no other.
    const QByteArray index = readAll(HideService::hidePath());
    // Three blanks open the index and two do not, so the passcode is used exactly as typed,
    // without trimming.
    EXPECT_TRUE(PasswordContainer::decrypt(index, QStringLiteral("   ")).has_value());
    EXPECT_FALSE(PasswordContainer::decrypt(index, QStringLiteral("  ")).has_value());
    // This word found in the file would mean that the index's content was stored in the clear.
    EXPECT_FALSE(index.contains("EncryptLabel"));
    // The window forgot what was typed.
    EXPECT_TRUE(screen->fisrtEnterSercurePasscodeLabel->text().isEmpty());
    EXPECT_TRUE(screen->firstReenterSercurePasscodeLabel->text().isEmpty());
}

TEST_F(HiderScreens, LaterVisitsAskThePasscodeAndRefuseAWrongOne)
{
    enter(Kind::hide);
    list->backAction();
    pump();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2);

    // The vault was set up for Hide and is now entered for Encrypt: one passcode and one index
    // serve both kinds.
    HideSetPasscodeViewController *screen = openPasscode(1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(HideSetPasscodeViewController::status, 1);
    EXPECT_TRUE(screen->defaultView->isVisible());
    EXPECT_FALSE(screen->firstEnterPasscodeCustomView->isVisible());

    env->dialogs.clear();
    confirm(screen, QStringLiteral("wrong"));
    EXPECT_EQ(dialogTexts(), QStringList{QStringLiteral("Enter Password Error / Please enter again")});
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2);
    // A mistyped passcode never replaces the one that opens the vault.
    EXPECT_EQ(HideService::hidePassword(), kPasscode);
    EXPECT_TRUE(HideService::checkPassword().first);

    env->dialogs.clear();
    confirm(screen, kPasscode);
    EXPECT_TRUE(env->dialogs.isEmpty());
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 3);
    // The page shows the kind chosen at this visit, not the one it showed before.
    EXPECT_EQ(list->currentKind, Kind::encrypt);
    EXPECT_EQ(list->featureTextField->text(), QStringLiteral("Encrypt"));
}

// A damaged index is told as such, never as a wrong passcode: the window
// opens the index's previous version and says so, with the item the last
// store hid listed too; with no previous version it lists the sealed items
// the passcode opens and says their names are lost; with nothing that
// opens, it says the index is damaged and stays.
TEST_F(HiderScreens, ADamagedIndexIsToldAsSuchAndOpensItsPreviousVersion)
{
    enter(Kind::hide);
    const QString first = userFile("first.txt");
    // Two separate hides mean two stores of the index, so the previous version knows the first
    // file but not yet the second.
    for (const QString &file : {first, userFile("second.txt")}) {
        choose(file);
        list->hideAction();
        pump();
    }
    ASSERT_EQ(listed().size(), 2) << dialogTexts().join('\n').toStdString();
    QUrl secondItem;
    // The second entry is found by exclusion; its sealed file's name is needed later to predict
    // the recovered title.
    for (const HideInfoRef &info : listed())
        if (info->originalPath != QUrl::fromLocalFile(first))
            secondItem = info->encryptPath;
    list->backAction();
    pump();
    HideService::setHidePassword(QString());
    QFile index(HideService::hidePath());
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    // Cutting the file in half leaves an index that exists but cannot be opened as a whole, which
    // is damage and not absence.
    ASSERT_TRUE(index.resize(index.size() / 2));
    index.close();
    const auto titles = [this] {
        QStringList out;
        for (const HideInfoRef &info : listed())
            out << info->title;
        // Titles are compared as a sorted list, so the order in which recovered items are found
        // does not matter.
        out.sort();
        return out;
    };
    const QString recoveredSecond = QStringLiteral("Recovered ") + secondItem.fileName();

    HideSetPasscodeViewController *screen = openPasscode(0);
    ASSERT_TRUE(screen);
    env->dialogs.clear();
    confirm(screen, kPasscode);
    EXPECT_EQ(dialogTexts(), QStringList{previousShownText()});
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 3);
    ASSERT_EQ(listed().size(), 2);
    // "first" keeps its title from the previous version. The second file is known only by its
    // sealed item and is listed as "Recovered " plus that item's file name.
    QStringList fallback{QStringLiteral("first"), recoveredSecond};
    fallback.sort();
    EXPECT_EQ(titles(), fallback);

    list->backAction();
    pump();
    HideService::setHidePassword(QString());
    // With the previous version gone too, the sealed items are the only source, so now both titles
    // are recovered ones.
    ASSERT_TRUE(QFile::remove(HideService::hidePreviousPath()));
    screen = openPasscode(0);
    ASSERT_TRUE(screen);
    env->dialogs.clear();
    confirm(screen, kPasscode);
    EXPECT_EQ(dialogTexts(),
              QStringList{QStringLiteral("The index of hidden files is damaged / The hidden files your passcode "
                                         "opens are listed again. Their names and places are lost: each is "
                                         "shown in your home folder.")});
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 3);
    // The items that opened prove the passcode right, so it is remembered although no index could
    // confirm it.
    EXPECT_EQ(HideService::hidePassword(), kPasscode);
    ASSERT_EQ(listed().size(), 2);
    QStringList expected;
    for (const HideInfoRef &info : listed())
        expected << QStringLiteral("Recovered ") + info->encryptPath.fileName();
    expected.sort();
    EXPECT_EQ(titles(), expected);
    EXPECT_TRUE(expected.contains(recoveredSecond));
    // The paths are collected while the list is still filled, because the next step overwrites
    // these very files.
    QStringList items;
    for (const HideInfoRef &info : listed())
        items << info->encryptPath.toLocalFile();

    // Items sealed under another passcode prove nothing about this one.
    list->backAction();
    pump();
    HideService::setHidePassword(QString());
    // A valid container under another passcode, so the items fail to open because of the passcode
    // and not because they are broken.
    const auto foreign = PasswordContainer::encrypt("another vault's file", QStringLiteral("another passcode"));
    ASSERT_TRUE(foreign);
    for (const QString &item : items)
        testsupport::writeFile(item, *foreign);
    screen = openPasscode(0);
    ASSERT_TRUE(screen);
    env->dialogs.clear();
    confirm(screen, kPasscode);
    EXPECT_EQ(dialogTexts(),
              QStringList{QStringLiteral("The index of hidden files is damaged / The list of hidden "
                                         "files cannot be read. The hidden files stay where they are.")});
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2);
    // Nothing confirmed the passcode, so it must not stay remembered, and the entry page stays in
    // front.
    EXPECT_TRUE(HideService::hidePassword().isEmpty());
}

// The index gone beside its previous version is no first visit: the
// window asks for the passcode (never a new one), tells a mistyped one as
// wrong, opens the previous version with every item the passcode opens,
// and the next hide leaves the previous version as it was.
TEST_F(HiderScreens, AnIndexThatIsGoneIsToldAsDamageNotAsAFirstVisit)
{
    enter(Kind::hide);
    hide({userFile("first.txt"), userFile("second.txt")});
    ASSERT_EQ(listed().size(), 2) << dialogTexts().join('\n').toStdString();
    leaveAndForget();
    ASSERT_TRUE(QFile::remove(HideService::hidePath()));
    QFile previousFile(HideService::hidePreviousPath());
    ASSERT_TRUE(previousFile.open(QIODevice::ReadOnly));
    // The exact bytes are kept so that the end of the test can show that a later store did not
    // touch them.
    const QByteArray previous = previousFile.readAll();
    previousFile.close();

    HideSetPasscodeViewController *screen = openPasscode(0);
    ASSERT_TRUE(screen);
    // Status 1 comes from the previous version alone. Status 0 here would let the user set a new
    // passcode over a vault that still holds files.
    EXPECT_EQ(HideSetPasscodeViewController::status, 1);
    EXPECT_TRUE(screen->defaultView->isVisible());
    env->dialogs.clear();
    // The mistyped passcode is judged against the previous version, so it gets the usual alert and
    // not the text about damage.
    confirm(screen, QStringLiteral("wrong"));
    EXPECT_EQ(dialogTexts(), QStringList{QStringLiteral("Enter Password Error / Please enter again")});
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2);

    env->dialogs.clear();
    confirm(screen, kPasscode);
    EXPECT_EQ(dialogTexts(), QStringList{previousShownText()});
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 3);
    EXPECT_EQ(listed().size(), 2);

    env->dialogs.clear();
    // This hide has to write a new index with three entries while the copy from before the loss
    // stays as the fallback.
    hide({userFile("third.txt")});
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();
    EXPECT_EQ(listed().size(), 3);
    ASSERT_TRUE(previousFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(previousFile.readAll(), previous);
}

// An index damaged in its first chunk, with no previous version: the right
// passcode lists the item again, and Reset brings it back with its own
// permissions and says where.
TEST_F(HiderScreens, ARecoveredItemComesBackAsItWasAndTheScreenSaysWhere)
{
    enter(Kind::hide);
    const QString file = userFile("taxes.txt");
    // 0640 is set explicitly, so the check at the end does not depend on whatever mode a new file
    // happens to get.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    hide({file});
    ASSERT_EQ(listed().size(), 1) << dialogTexts().join('\n').toStdString();
    leaveAndForget();
    QFile index(HideService::hidePath());
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    // The header stays whole and 20 bytes of what follows are kept, so the file still begins as a
    // container but its first chunk is incomplete.
    ASSERT_TRUE(index.resize(PasswordContainer::kHeaderSize + 20));
    index.close();
    ASSERT_TRUE(QFile::remove(HideService::hidePreviousPath()));

    HideSetPasscodeViewController *screen = openPasscode(0);
    ASSERT_TRUE(screen);
    env->dialogs.clear();
    confirm(screen, kPasscode);
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs.first().title, QStringLiteral("The index of hidden files is damaged"));
    ASSERT_EQ(tabs->selectedTabViewItemIndex(), 3);
    ASSERT_EQ(listed().size(), 1);
    // The place is read before the Reset, since the entry leaves the list once the file is back.
    const QString place = HideService::handleURLToString(listed().first()->originalPath);

    env->dialogs.clear();
    CheckBtn all;
    all.setState(1);
    // Reset works on checked items, so the select-all handler is called first with a box in state
    // 1. The box is a plain local widget that is never shown.
    list->rightDetailAllClickAction(&all);
    list->cleanAction();
    pump();
    EXPECT_EQ(dialogTexts(), QStringList{QStringLiteral("Files brought back / These files are back, here:\n") + place});
    EXPECT_EQ(readAll(place), kPlain);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(place).constData(), &st), 0);
    // The recovered entry had lost its name and place, but the mode from before the hide returns
    // with the content.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(HiderScreens, AFailedFirstSealLeavesTheHiderOpenForAnotherTry)
{
    HideSetPasscodeViewController *screen = openPasscode(0);
    ASSERT_TRUE(screen);
    // The hook refuses each step it is asked about, so the first store of the index cannot
    // complete.
    HideService::setStepHookForTesting([](HideService::Step, const QString &) { return false; });
    confirm(screen, kPasscode, kPasscode);
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_TRUE(env->dialogs[0].title.startsWith(QStringLiteral("Create Encrypt File Failed ")))
        << env->dialogs[0].title.toStdString();
    EXPECT_FALSE(HideService::hadHidePlist());
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2);
    // A passcode that sealed nothing is not kept. If it were, the page would seem unlocked with no
    // index behind it.
    EXPECT_TRUE(HideService::hidePassword().isEmpty());

    HideService::setStepHookForTesting(nullptr);
    env->dialogs.clear();
    // The status is still 0, so the open window accepts the same pair again without being
    // reopened.
    EXPECT_EQ(HideSetPasscodeViewController::status, 0);
    confirm(screen, kPasscode, kPasscode);
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();
    EXPECT_TRUE(HideService::checkPassword().first);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 3);
}

TEST_F(HiderScreens, APasscodeWindowClosedBeforeItsCheckEndsOpensAndSaysNothing)
{
    struct Case {
        const char *name;
        QString passcode;
        bool indexBefore;
    };
    // The order matters: the first case seals the index that the second needs, and indexBefore
    // checks this at the start of each round.
    const QList<Case> cases{
        {"first use, the index is sealed all the same", kPasscode, false},
        {"a wrong passcode later, no alert for a closed window", QStringLiteral("wrong"), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HideService::hadHidePlist(), c.indexBefore) << c.name;
        HideSetPasscodeViewController *screen = openPasscode(0);
        ASSERT_TRUE(screen);
        env->dialogs.clear();
        if (HideSetPasscodeViewController::status == 0) {
            screen->fisrtEnterSercurePasscodeLabel->setText(c.passcode);
            screen->firstReenterSercurePasscodeLabel->setText(c.passcode);
        } else {
            screen->defaultSecureTextField->setText(c.passcode);
        }
        screen->confirmAction();
        // The window is closed right after the action, before any event is handled, so the result
        // arrives for a window that is no longer visible.
        HideSetPasscodeWindowController::windowController->window()->close();
        pump();
        EXPECT_TRUE(env->dialogs.isEmpty()) << c.name << ": " << dialogTexts().join('\n').toStdString();
        EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2) << c.name;
        EXPECT_TRUE(HideService::hadHidePlist()) << c.name;
        EXPECT_TRUE(HideService::checkPassword().first) << c.name;
        // In the first case this passcode was just set; in the second it is the earlier one, which
        // the wrong entry did not replace.
        EXPECT_EQ(HideService::hidePassword(), kPasscode) << c.name;
    }
}

// The same fixture with the kind as parameter, so each TEST_P below runs once for Hide and once
// for Encrypt.
class HiderKindRoad : public HiderScreens, public ::testing::WithParamInterface<Kind>
{};

TEST_P(HiderKindRoad, ProtectShowProtectAgainAndReset)
{
    const Kind kind = GetParam();
    enter(kind);
    // The name has two dots, so the title "report.final" shows that just the last extension is
    // removed.
    const QString file = userFile(QStringLiteral("letters/report.final.txt"));

    choose(file);
    EXPECT_EQ(list->addFileTitleTextField->text(), QStringLiteral("report.final.txt"));
    EXPECT_EQ(list->addFileDescTextField->text(), file);
    list->hideAction();
    pump();
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();

    // Listed under File, titled without its extension.
    ASSERT_EQ(listed().size(), 1);
    HideInfoRef info = listed().first();
    EXPECT_EQ(info->title, QStringLiteral("report.final"));
    EXPECT_EQ(info->type, HideService::HideType::file);
    ASSERT_TRUE(list->detailDD);
    EXPECT_EQ(list->detailDD->filterFiles.size(), 1);
    EXPECT_EQ(list->addFileTitleTextField->text(), QStringLiteral("File Name"));

    // Only sealed bytes are left: in the vault (Hide) or in place (Encrypt).
    const QString sealed = HideService::handleURLToString(info->encryptPath);
    // Hide moves the sealed file into the vault and removes the original. Encrypt replaces it
    // under its own path, so there the sealed path equals the user's.
    if (kind == Kind::hide) {
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(QFileInfo(sealed).absolutePath(), HideService::vaultFolder());
    } else {
        EXPECT_EQ(sealed, file);
    }
    const QByteArray stored = readAll(sealed);
    EXPECT_FALSE(stored.contains("private letter"));
    // A failed decryption becomes an empty array, which differs from kPlain and fails the check
    // without reading an empty optional.
    EXPECT_EQ(PasswordContainer::decrypt(stored, kPasscode).value_or(QByteArray()), kPlain);

    // The same file again is refused.
    env->dialogs.clear();
    // No new choice is made: the page still holds the file it just protected, although its title
    // field already shows "File Name" again.
    list->hideAction();
    EXPECT_EQ(dialogTexts(), QStringList{QStringLiteral("Fail / The file has hidden or encrypted.")});

    // Shown again: byte-identical at its place.
    CheckBtn toggle;
    // The box's state is the request: 0 asks for the file in the clear, 1 asks for protection.
    toggle.setState(0);
    env->dialogs.clear();
    list->updateHideShowStatus(info, &toggle);
    pump();
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();
    EXPECT_EQ(readAll(file), kPlain);
    // The flag is true while the item is protected and false while it is shown. The entry taken
    // from the list earlier is updated in place, so it can be read here.
    EXPECT_FALSE(info->showOrHide);
    // Nothing is checked: a shown item leaves the list unchecked, not half checked.
    EXPECT_EQ(list->rightDetailBtn->state(), 0);
    EXPECT_EQ(list->hiddenService->typeInfos.first()->status, 0);

    // Protected again.
    toggle.setState(1);
    list->updateHideShowStatus(info, &toggle);
    pump();
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();
    EXPECT_TRUE(info->showOrHide);
    // The path is read from the entry again rather than taken from `sealed`, so the check follows
    // wherever the new sealed copy lies.
    EXPECT_NE(readAll(HideService::handleURLToString(info->encryptPath)), kPlain);

    // Checked and reset: back for good, the list empty.
    CheckBtn all;
    all.setState(1);
    list->rightDetailAllClickAction(&all);
    // The size text must leave its zero value once the item is checked, which shows that the
    // selection reached the page.
    EXPECT_NE(list->cleanSizeTextField->text(), QStringLiteral("Selection Zero KB"));
    list->cleanAction();
    pump();
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();
    EXPECT_EQ(readAll(file), kPlain);
    EXPECT_TRUE(listed().isEmpty());
    // Nothing left to deselect.
    EXPECT_EQ(list->rightDetailSelectTextField->text(), QStringLiteral("Select All"));
    EXPECT_EQ(list->cleanSizeTextField->text(), QStringLiteral("Selection Zero KB"));
    QStringList numbered;
    // Names that start with a digit are counted as left-over items. The folder's other files, such
    // as the index, may stay.
    for (const QString &name : QDir(HideService::vaultFolder()).entryList(QDir::Files))
        if (name.front().isDigit())
            numbered << name;
    EXPECT_TRUE(numbered.isEmpty()) << numbered.join(' ').toStdString();
}

// Before anything is protected, and again once everything came back, the
// list says in one line that nothing is.
TEST_P(HiderKindRoad, AnEmptyListSaysNothingIsProtectedYet)
{
    const Kind kind = GetParam();
    enter(kind);
    const QString line =
        kind == Kind::hide ? QStringLiteral("Nothing is hidden yet.") : QStringLiteral("Nothing is encrypted yet.");
    // A field that does not exist yet, one that is hidden and one without text all give an empty
    // string, so one comparison covers each state.
    const auto shownLine = [this] {
        return list->emptyTextField && list->emptyTextField->isVisible() ? list->emptyTextField->text() : QString();
    };
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(shownLine(), line);

    choose(userFile(QStringLiteral("notes.txt")));
    list->hideAction();
    pump();
    ASSERT_EQ(listed().size(), 1) << dialogTexts().join('\n').toStdString();
    // A single protected file is enough to make the line disappear.
    EXPECT_EQ(shownLine(), QString());

    CheckBtn all;
    all.setState(1);
    list->rightDetailAllClickAction(&all);
    list->cleanAction();
    pump();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(shownLine(), line);
}

// The kind's raw value becomes the suffix of the test's name, so a failure shows at once which
// kind it belongs to.
INSTANTIATE_TEST_SUITE_P(Kinds, HiderKindRoad, ::testing::Values(Kind::hide, Kind::encrypt),
                         [](const auto &info) { return HideService::rawValue(info.param).toStdString(); });

TEST_F(HiderScreens, RefusalsAreShownAsTexts)
{
    enter(Kind::hide);
    struct Case {
        const char *name;
        std::function<void()> act;
        QString alert;
    };
    const QString folder = QDir(home).filePath(QStringLiteral("a folder"));
    QDir().mkpath(folder);
    // The cases build on each other: the third shows that dropping a folder leaves no selection
    // that a later hide could act on.
    const QList<Case> cases{
        {"nothing chosen", [&] { list->hideAction(); }, QStringLiteral("Fail / Please add or choose file.")},
        {"a folder dropped", [&] { choose(folder); }, QStringLiteral("Error / Can't Hide Or Encrypt Folder.")},
        {"after a folder, nothing is chosen", [&] { list->hideAction(); },
         QStringLiteral("Fail / Please add or choose file.")},
    };
    for (const Case &c : cases) {
        env->dialogs.clear();
        c.act();
        pump();
        EXPECT_EQ(dialogTexts(), QStringList{c.alert}) << c.name;
    }
    // The refused folder is still an ordinary folder on the disk, and no entry was made for it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(listed().isEmpty());
}

// A file renamed away between the choice and the hide is told so, by why;
// the renamed file keeps its plain bytes and nothing is listed.
TEST_F(HiderScreens, AFileRenamedAwayBeforeTheHideIsToldWhy)
{
    enter(Kind::hide);
    const QString file = userFile(QStringLiteral("letter.txt"));
    const QString renamed = QDir(home).filePath(QStringLiteral("renamed.txt"));
    choose(file);
    // The rename happens after the page accepted the file, so the hide starts with a path that was
    // valid when it was chosen.
    ASSERT_TRUE(QFile::rename(file, renamed));
    env->dialogs.clear();
    list->hideAction();
    pump();
    EXPECT_EQ(dialogTexts(), QStringList{"Fail / " + HideService::goneText()});
    EXPECT_EQ(readAll(renamed), kPlain);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(HiderScreens, AFileStepThatFailsLeavesTheFileInTheClearAndSaysSo)
{
    enter(Kind::encrypt);
    const QString file = userFile(QStringLiteral("notes.txt"));
    choose(file);
    // The index is stored (its entry first), then the file step is refused.
    HideService::setStepHookForTesting([file](HideService::Step step, const QString &path) {
        // Just one step is refused: publishing at the user's own path. The index is published
        // under a different path and passes, so the failure comes after the entry is stored.
        return !(step == HideService::Step::Publish && path == file);
    });
    list->hideAction();
    pump();
    HideService::setStepHookForTesting(nullptr);
    EXPECT_EQ(dialogTexts(), QStringList{QStringLiteral("Fail / Replace File Error")});
    EXPECT_EQ(readAll(file), kPlain);
    // No entry claims a protection that did not happen.
    EXPECT_TRUE(listed().isEmpty());
    // The index is opened from disk, because an empty list on the page would not prove that the
    // stored entry was withdrawn again.
    auto [ok, dict, message] = HideService::decryptPlist();
    ASSERT_TRUE(ok) << message.toStdString();
    EXPECT_TRUE(HideService::getEncryptInfo(*dict).isEmpty());
}

TEST_F(HiderScreens, NoVaultActionRunsWhileAnotherDoes)
{
    enter(Kind::hide);
    const QString file = userFile(QStringLiteral("busy.txt"));
    choose(file);
    {
        // This object marks the vault as busy until the end of the block, so both actions must
        // return at their first check, without a dialog.
        hider::VaultOperation running;
        list->hideAction();
        list->cleanAction();
    }
    EXPECT_TRUE(env->dialogs.isEmpty());
    EXPECT_EQ(readAll(file), kPlain);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(HiderScreens, TheWindowStaysLiveWhileAFileIsSealed)
{
    enter(Kind::hide);
    const QString first = userFile(QStringLiteral("large.bin"));
    const QString second = userFile(QStringLiteral("next.txt"));
    choose(first);
    // The passcode window was hidden after `enter` but still exists, so its controls can be
    // checked along with those of the page.
    auto *passcode = qobject_cast<HideSetPasscodeViewController *>(
        HideSetPasscodeWindowController::windowController->contentViewController());
    ASSERT_TRUE(passcode);

    // The worker stops at its first disk step until the test lets it go on.
    std::promise<void> reachedPromise, releasePromise;
    std::future<void> reached = reachedPromise.get_future();
    std::shared_future<void> release = releasePromise.get_future().share();
    // exchange returns the old value, so the first step alone stops. A second set_value on the
    // same promise would throw.
    std::atomic<bool> stopped{false};
    // The hook captures these locals by reference and runs on the worker, so it is removed below
    // before they go out of scope.
    HideService::setStepHookForTesting([&](HideService::Step, const QString &) {
        if (!stopped.exchange(true)) {
            reachedPromise.set_value();
            release.wait();
        }
        return true;
    });
    list->hideAction();
    // The future is polled with a zero wait. A blocking wait would stop the event loop that this
    // test wants to see running.
    const bool inside = waitFor([&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_TRUE(inside);
    EXPECT_TRUE(hider::vaultBusy());

    // The window still answers its events.
    bool answered = false;
    // The timer can fire only if the main thread returns to its event loop, so its flag shows that
    // the sealing is not holding that thread.
    QTimer::singleShot(0, list, [&] { answered = true; });
    EXPECT_TRUE(waitFor([&] { return answered; }));
    const QList<QWidget *> controls{list->hideBtn.data(),
                                    list->cleanBtn.data(),
                                    list->addFileDestinationView.data(),
                                    list->detailOutlineView.data(),
                                    list->categoryTableView.data(),
                                    list->rightDetailBtn.data(),
                                    list->searchField.data(),
                                    list->backBtn.data(),
                                    list->homeBtn.data(),
                                    passcode->confirmBtn.data(),
                                    passcode->defaultSecureTextField.data()};
    // Every control that could start or change vault work must be off, including those in the
    // hidden passcode window.
    for (QWidget *control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    // Another file, a reset: refused without a word while the first is sealed.
    list->currentSelectURL = QUrl::fromLocalFile(second);
    list->hideAction();
    list->cleanAction();
    QApplication::processEvents();
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();

    releasePromise.set_value();
    pump();
    HideService::setStepHookForTesting(nullptr);
    EXPECT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();
    // One entry shows that the refused hide was dropped and not queued to run after the first.
    ASSERT_EQ(listed().size(), 1);
    EXPECT_EQ(listed().first()->title, QStringLiteral("large"));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(readAll(second), kPlain);
    for (QWidget *control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    // The busy cursor must be taken back as often as it was set, or it would stay over the whole
    // application.
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(HiderScreens, PreviewCopyIsPrivateAndGoesWithThePanel)
{
    enter(Kind::hide);
    const QString file = userFile(QStringLiteral("photo.txt"));
    choose(file);
    list->hideAction();
    pump();
    ASSERT_EQ(listed().size(), 1);

    // Rows are painted, never shown: the title that asks is a hidden widget.
    HideDetailTitleTextField title;
    HidePreview::shared().show(*listed().first(), &title);
    pump();
    const QString copy = HidePreview::shared().copyPath();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(readAll(copy), kPlain);
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("photo.txt"));
    // 0700 on the enclosing folder keeps other users away from the plain copy, whatever mode the
    // file itself has.
    EXPECT_EQ(modeOf(QFileInfo(copy).absolutePath()), 0700u);
    EXPECT_TRUE(copy.startsWith(HideService::vaultFolder() + QLatin1Char('/')));
    EXPECT_EQ(PreviewPanel::existingPanel()->shownItem(), QUrl::fromLocalFile(copy));

    // Hiding the panel is what triggers the removal; the pump that follows lets the queued
    // deletion finish.
    PreviewPanel::existingPanel()->hide();
    pump();
    EXPECT_FALSE(QFileInfo::exists(copy));

    // Leaving the page removes a copy too.
    HidePreview::shared().show(*listed().first(), nullptr);
    pump();
    const QString second = HidePreview::shared().copyPath();
    ASSERT_TRUE(QFileInfo::exists(second));
    // The panel is not hidden first, so here it is leaving the page that removes the copy.
    list->backAction();
    pump();
    EXPECT_FALSE(QFileInfo::exists(second));
    PreviewPanel::existingPanel()->hide();
    pump();

    // Left while the copy is being made: it is never shown, and it goes.
    HidePreview::shared().show(*listed().first(), nullptr);
    // There is no pump between the two calls, so the removal is asked for before the result of
    // making the copy can be applied.
    HiddenHideViewController::removeTempPath();
    pump();
    EXPECT_TRUE(HidePreview::shared().copyPath().isEmpty());
    EXPECT_FALSE(PreviewPanel::existingPanel()->isVisible());
    // The folder is read directly, because an empty copyPath would not show whether a plain file
    // was still left on the disk.
    const QDir copies(QDir(HideService::vaultFolder()).filePath(QStringLiteral("tempHideFile")));
    EXPECT_TRUE(copies.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << copies.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}

TEST_F(HiderScreens, SearchAndTheCurrentTypeOutliveReloadsAndVisits)
{
    enter(Kind::hide);
    // Three text files and one sound file fill two types; the mixed upper and lower case serves
    // the search below.
    for (const char *name : {"Report Q1.txt", "report q2.txt", "notes.txt", "song.mp3"}) {
        choose(userFile(QString::fromLatin1(name)));
        list->hideAction();
        pump();
    }
    ASSERT_TRUE(env->dialogs.isEmpty()) << dialogTexts().join('\n').toStdString();
    // All three types are present although just two have entries, so an index into this list stays
    // fixed: 0 for files, 1 for music.
    ASSERT_EQ(list->typeDD->nFilterCategories.size(), 3);
    EXPECT_EQ(list->typeDD->nFilterCategories.at(0)->hideInfo.size(), 3);
    EXPECT_EQ(list->typeDD->nFilterCategories.at(1)->hideInfo.size(), 1);

    struct Case {
        QString search;
        QStringList titles;
    };
    // The search ignores case and keeps blanks: " q" finds "Report Q1" and "report q2". The last,
    // empty search gives three titles, not four, since the song belongs to another type.
    const QList<Case> cases{
        {QStringLiteral("REPORT"), {QStringLiteral("Report Q1"), QStringLiteral("report q2")}},
        {QStringLiteral(" q"), {QStringLiteral("Report Q1"), QStringLiteral("report q2")}},
        {QStringLiteral("q1"), {QStringLiteral("Report Q1")}},
        {QStringLiteral("zzz"), {}},
        {QString(), {QStringLiteral("Report Q1"), QStringLiteral("report q2"), QStringLiteral("notes")}},
    };
    for (const Case &c : cases) {
        list->searchField->setText(c.search);
        QStringList titles;
        for (const HideInfoRef &info : list->detailDD->filterFiles)
            titles << info->title;
        // Both sides are sorted in the same way, so the row order on the page is not part of this
        // check.
        titles.sort(Qt::CaseInsensitive);
        QStringList expected = c.titles;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(titles, expected) << c.search.toStdString();
    }

    // The Music type chosen, then a new visit: it is still the current type.
    list->typeDD->shouldSelectRow(list->categoryTableView, 1);
    // The last case left the search empty, so the single row comes from the change of type and not
    // from a filter.
    ASSERT_EQ(list->detailDD->filterFiles.size(), 1);
    EXPECT_EQ(list->detailDD->filterFiles.first()->title, QStringLiteral("song"));
    list->backAction();
    pump();
    HideSetPasscodeViewController *screen = openPasscode(0);
    confirm(screen, kPasscode);
    ASSERT_EQ(tabs->selectedTabViewItemIndex(), 3);
    EXPECT_EQ(list->currentCategoryIndex(), 1);
    ASSERT_EQ(list->detailDD->filterFiles.size(), 1);
    EXPECT_EQ(list->detailDD->filterFiles.first()->title, QStringLiteral("song"));
}

TEST_F(HiderScreens, LabelSheetAddsANameOncePerKind)
{
    enter(Kind::hide);
    // The window gets a function that creates its content, and the screen is then fetched back
    // through contentViewController.
    HideWindowController sheet([] { return new HideAddLabelViewController; });
    sheet.showWindow();
    pump();
    auto *add = qobject_cast<HideAddLabelViewController *>(sheet.contentViewController());
    ASSERT_TRUE(add);
    EXPECT_EQ(add->titleTextField->text(), QStringLiteral("Add Label Name:"));
    // Without a model nothing happens.
    add->labelTextField->setText(QStringLiteral("Work"));
    // The sheet stays open without a model to store the label in, so what was typed is not lost.
    add->addAction();
    EXPECT_TRUE(sheet.window()->isVisible());

    struct Case {
        Kind kind;
        QString label, title;
        bool closes;
    };
    // Each kind has its own labels: "Work" is refused the second time within one kind but accepted
    // once for each. The order of the cases matters, as each refusal depends on the case before
    // it.
    const QList<Case> cases{
        {Kind::hide, QStringLiteral("Work"), QString(), true},
        {Kind::hide, QStringLiteral("Work"), QStringLiteral("Add Fail!had same the hide label on plist"), false},
        {Kind::encrypt, QStringLiteral("Work"), QString(), true},
        {Kind::encrypt, QStringLiteral("Work"), QStringLiteral("Add Fail!had same the encrypt label on plist"), false},
    };
    for (const Case &c : cases) {
        // A new model per case reads the stored index again, so a duplicate is recognised from
        // what was saved and not from an older model's memory.
        HideModel model(c.kind);
        ASSERT_TRUE(model.reloadData().first);
        sheet.showWindow();
        pump();
        add->hideServie = &model;
        add->labelTextField->setText(c.label);
        add->addAction();
        pump();
        EXPECT_EQ(!sheet.window()->isVisible(), c.closes) << c.title.toStdString();
        if (!c.closes) {
            EXPECT_EQ(add->titleTextField->text(), c.title);
        }
        // The screen holds a plain pointer to a model that ends with this round, so it is cleared
        // before the model is destroyed.
        add->hideServie = nullptr;
    }
    auto [ok, dict, message] = HideService::decryptPlist();
    ASSERT_TRUE(ok) << message.toStdString();
    // The refused cases must not have added a second "Work", so each stored list holds exactly one
    // name.
    EXPECT_EQ(HideService::getHideLabelInfo(*dict), QStringList{QStringLiteral("Work")});
    EXPECT_EQ(HideService::getEncrpytLabelInfo(*dict), QStringList{QStringLiteral("Work")});
}

// This tests the runner alone, with a bare QObject as owner and no hider window. The outcome is
// applied and reported only if the owner still exists, while the work itself and the end of the
// busy state do not depend on it.
TEST(HiderVaultWork, TheResultReachesOnlyAScreenThatIsStillThere)
{
    struct Case {
        const char *name;
        bool ownerStays;
    };
    for (const Case &c : {Case{"owner stays", true}, Case{"owner goes while the work runs", false}}) {
        auto *owner = new QObject;
        std::promise<void> releasePromise;
        std::shared_future<void> release = releasePromise.get_future().share();
        std::atomic<bool> ran{false};
        int applied = -1;
        // The flags start at the opposite of what is expected, so a callback that did not run
        // cannot pass for one that saw the right state.
        bool busyWhileApplied = false, busyWhileReported = true, reported = false;
        // The three functions run in order: the work produces 7, the second receives it while the
        // vault is still busy, and the third runs after the busy mark is gone.
        hider::runVaultOperation<int>(
            owner,
            [release, &ran] {
                release.wait();
                ran = true;
                return 7;
            },
            [&](int &result) {
                applied = result;
                busyWhileApplied = hider::vaultBusy();
            },
            [&](const int &) {
                reported = true;
                busyWhileReported = hider::vaultBusy();
            });
        EXPECT_TRUE(hider::vaultBusy()) << c.name;
        // The work is still waiting for its release here, so the owner is certain to be gone
        // before there is a result.
        if (!c.ownerStays)
            delete owner;
        releasePromise.set_value();
        // The busy mark has to clear even without an owner, or every later vault action would be
        // refused.
        EXPECT_TRUE(waitFor([] { return !hider::vaultBusy(); })) << c.name;
        EXPECT_TRUE(ran) << c.name;
        // -1 is the start value and stays when the result is dropped; 7 is what the work returned.
        EXPECT_EQ(applied, c.ownerStays ? 7 : -1) << c.name;
        EXPECT_EQ(reported, c.ownerStays) << c.name;
        if (c.ownerStays) {
            EXPECT_TRUE(busyWhileApplied) << c.name;
            EXPECT_FALSE(busyWhileReported) << c.name;
            delete owner;
        }
    }
}

TEST(HiderFileType, KindWordsDecideTheList)
{
    struct Case {
        QString description;
        HideService::HideType type;
    };
    // Video words win over "audio", as in "video and audio". The match respects case: "Movie
    // Audio" contains neither lower-case word and falls back to file, as does an empty
    // description.
    const QList<Case> cases{
        {QStringLiteral("MPEG-4 movie"), HideService::HideType::video},
        {QStringLiteral("Matroska video"), HideService::HideType::video},
        {QStringLiteral("video and audio"), HideService::HideType::video},
        {QStringLiteral("MP3 audio audio/mpeg"), HideService::HideType::music},
        {QStringLiteral("PDF document application/pdf"), HideService::HideType::file},
        {QStringLiteral("Movie Audio"), HideService::HideType::file},
        {QString(), HideService::HideType::file},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hider::typeFromDescription(c.description), c.type) << c.description.toStdString();
}

} // namespace

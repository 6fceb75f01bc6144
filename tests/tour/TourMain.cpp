// zentidy-tour OUTDIR: renders every registered scene, in the light and the
// dark appearance, to PNG files for reviewers. Runs on the offscreen
// platform with the test bundle and temporary user folders; opens nothing,
// sends nothing, and never asks for administrator rights: the helper it
// would reach is refused before anyone is asked. A shown text with a known
// misspelling makes it end with status 1 after naming the picture.

#include "app/Scenes.h"
#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "core/UserDefaults.h"
#include "platform/Appearance.h"
#include "platform/Paths.h"
#include "platform/UsageReporter.h"
#include "platform/Workspace.h"
#include "privileged/XPCUtil.h"
#include "support/NoHelper.h"
#include "support/TestBundle.h"
#include "tour/CleanSamples.h"
#include "tour/DuplicatesTour.h"
#include "tour/JunkTour.h"
#include "tour/KitSamples.h"
#include "tour/ToolkitTour.h"
#include "tour/LargeOldTour.h"
#include "tour/SimilarTour.h"
#include "tour/PrivacyTour.h"
#include "tour/MaintenanceTour.h"
#include "tour/StatusTour.h"
#include "tour/HiderTour.h"
#include "tour/WifiTour.h"
#include "tour/NTFSTour.h"
#include "tour/ViewFilesTour.h"
#include "tour/FileManagerTour.h"
#include "tour/ArchiveTour.h"
#include "tour/UninstallerTour.h"
#include "ui/kit/AnimationSettings.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/RootMainViewController.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/TopMainViewController.h"
#include "ui/shell/WindowController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Takes the place of the usage reporting client. Both overrides do nothing, so loading scenes and
// moving from page to page records no event. main() installs it before a scene is registered.
class NoUsage : public UsageReportingClient
{
public:
    void start() override {}
    void logCustomEvent(const QString &, const QVariantMap &) override {}
};

const char *const kUsage = "usage: zentidy-tour OUTDIR\n"
                           "Renders every screen in the light and the dark appearance to\n"
                           "OUTDIR/light and OUTDIR/dark as PNG files, then lists them.\n";

// Misspellings that once reached the screens; none may come back.
const QStringList &misspellings()
{
    // checkTexts() looks for these as case-sensitive substrings, so an entry also hits in the
    // middle of a longer text or word. A new entry has to be specific enough not to occur inside
    // correct wording.
    static const QStringList words{
        QStringLiteral("Picutre"),   QStringLiteral("Medias"),      QStringLiteral("Unkown"),
        QStringLiteral("st\u00e0y"), QStringLiteral("Cann't"),      QStringLiteral("lnability"),
        QStringLiteral("***kb"),     QStringLiteral("FileManager"), QStringLiteral("your Mac")};
    return words;
}

// Every text the widget tree shows: labels, buttons, fields, menus' items,
// window titles and the visible cells of its lists.
QStringList shownTexts(QWidget *root)
{
    QStringList texts{root->windowTitle()};
    // findChildren() goes down the whole tree but leaves out the widget it is called on, so the
    // root is put in front by hand. Without that, a root that is itself a label or a list would go
    // unread.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        // isVisibleTo() asks whether the widget would show if the root did, so text on the hidden
        // pages of a tab or stack is not held against the picture. The root is read in any case.
        if (!w->isVisibleTo(root) && w != root)
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text() << button->toolTip();
        else if (auto *field = qobject_cast<QLineEdit *>(w))
            texts << field->text() << field->placeholderText();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        // Reads the display text of top-level rows only, since index() is called without a parent;
        // children in a tree model are not reached. The cap of 200 rows bounds the time spent on
        // long lists: of 1000 rows, the last 800 go unchecked.
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int r = 0; r < qMin(model->rowCount(), 200); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    texts << model->index(r, c).data().toString();
        }
    }
    return texts;
}

// Counts hits, not pictures: a wrong label seen in both the light and the dark pass adds two.
// main() only asks whether it is above zero.
int g_misspelled = 0;

// Each pair of text and word is tested by itself, so one text holding two listed words gives two
// lines and counts twice. It reports and goes on, so one run names all the hits it meets.
void checkTexts(QWidget *widget, const QString &picture)
{
    for (const QString &text : shownTexts(widget))
        for (const QString &word : misspellings())
            if (text.contains(word)) {
                ++g_misspelled;
                std::fprintf(stderr, "zentidy-tour: %s shows \"%s\" in \"%s\"\n", qPrintable(picture), qPrintable(word),
                             qPrintable(text));
            }
}

// setColor() without a color group sets active, inactive and disabled alike, so disabled controls
// look like enabled ones wherever the style relies on these roles alone.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(40, 42, 50), base(30, 32, 38), text(232, 234, 239), mid(70, 74, 84);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Mid, mid);
    p.setColor(QPalette::Highlight, QColor(47, 128, 237));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(140, 145, 155));
    return p;
}

// Handling one event often posts another, such as a layout request or a zero timer, so a single
// round could leave a screen half arranged. Scene hooks count on this: their zero-delay timers
// fire here. The fixed five rounds keep something that reposts itself forever from hanging the
// tour. Work that needs real time to pass is not waited for.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Joins storyboard, scene and suffix with dashes: "WifiScreens" and "WiFiIntro" give
// "WifiScreens-WiFiIntro.png", and a scene without a storyboard starts with "nib-". Two scenes
// with the same pair of names would write to the same file, the later one replacing the earlier.
QString fileNameFor(const SceneFactory::Scene &scene, const QString &suffix = {})
{
    QString name =
        (scene.storyboard.isEmpty() ? QStringLiteral("nib") : scene.storyboard) + QLatin1Char('-') + scene.scene;
    if (!suffix.isEmpty())
        name += QLatin1Char('-') + suffix;
    return name + QStringLiteral(".png");
}

// The order matters: settling first makes the checked texts and the grabbed picture show the same
// state, and checking before writing means a misspelling is still reported when the file cannot be
// saved. Only paths that were really written join the list that main() prints.
bool save(QWidget *widget, const QString &path, QStringList &written)
{
    settle();
    checkTexts(widget, path);
    const bool ok = widget->grab().save(path);
    if (ok)
        written << path;
    else
        std::fprintf(stderr, "zentidy-tour: could not write %s\n", qPrintable(path));
    return ok;
}

// The main window once per page, as a user sees it after pressing each module.
void tourMainWindow(WindowController *main, const SceneFactory::Scene &scene, const QString &dir, QStringList &written)
{
    // The page controller comes from a shared slot, not from the window passed in. When the slot
    // is empty or holds another kind of controller, there are no pages to press through and the
    // window gets one picture without a suffix.
    auto *top = qobject_cast<TopMainViewController *>(RootMainViewController::topMainViewController.data());
    if (!top) {
        save(main->window(), QDir(dir).filePath(fileNameFor(scene)), written);
        return;
    }
    const auto modules = top->modelInfo();
    for (const ModuleInfoRef &module : modules) {
        // Goes from the page now selected to the module's own, using the module's finder and not
        // its position in the list. The lower-case title then becomes the suffix that keeps the
        // pictures apart.
        top->updateBtn(top->currentBtnFinder(), module->finder);
        settle();
        save(main->window(), QDir(dir).filePath(fileNameFor(scene, module->title.toLower())), written);
    }
    // The main window outlives this scene, as tourScene() does not delete it. Going back to finder
    // 0 lets the next appearance start from the same page as this one.
    top->updateBtn(top->currentBtnFinder(), 0);
    settle();
}

void tourScene(const SceneFactory::Scene &scene, const QString &dir, QStringList &written)
{
    // The scene's hook runs before the window is shown, so it can fill in data the first paint
    // needs. A hook that needs the shown content posts a zero timer instead, and the settle()
    // calls further down run it.
    QObject *made = SceneFactory::instantiate(scene.storyboard, scene.scene);
    if (scene.tour)
        scene.tour(made);
    if (auto *window = qobject_cast<WindowController *>(made)) {
        window->showWindow();
        settle();
        // The main window is known by its object name and gets a picture per module; other windows
        // get a single one. A controller without a window is passed over without a picture.
        if (window->window() && window->window()->objectName() == QLatin1String("RootMainWindowController"))
            tourMainWindow(window, scene, dir, written);
        else if (window->window())
            save(window->window(), QDir(dir).filePath(fileNameFor(scene)), written);
        window->close();
    } else if (auto *view = qobject_cast<ViewController *>(made)) {
        // A bare view needs a window around it to be laid out and grabbed. Scenes without a
        // storyboard are small panels and get 360 by 480, the others a page of 980 by 580.
        QWidget host;
        host.setWindowTitle(scene.scene);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        host.resize(scene.storyboard.isEmpty() ? QSize(360, 480) : QSize(980, 580));
        host.show();
        save(&host, QDir(dir).filePath(fileNameFor(scene)), written);
        host.hide();
        // addWidget() made the view a child of the host, which lives on the stack and deletes its
        // children at the end of this block. Keeping the pointer would make the delete below free
        // the view a second time.
        made = nullptr; // the host owns it now
    }
    // Shared main windows stay in their slots; the rest goes.
    if (made && made != RootMainWindowController::rootMainWindowController()
        && made != KestroveRootMainWindowController::rootMainWindowController())
        delete made;
    settle();
}

QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform says at every window that it cannot raise it.
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only messages beginning with this text are dropped. Everything else goes on to the handler
    // that was installed before, so real warnings still show.
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before that. A value given by the caller is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed ahead of QApplication so that messages from its start-up pass through the filter
    // as well.
    g_previousHandler = qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Wrong use ends with 2, which keeps it apart from status 1 for a run that found something. A
    // leading dash is refused so that a mistyped option does not become the name of an output
    // folder.
    if (args.size() != 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString out = QFileInfo(args[1]).absoluteFilePath();
    // A fixed style and its standard palette make the pictures independent of the desktop's theme.
    // The palette is taken before the loop first sets the dark one.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette lightPalette = QApplication::style()->standardPalette();

    // Everything the application would touch lives in temporary folders.
    testsupport::TestBundle bundle;
    QTemporaryDir temp;
    UserDefaults::setDirectoryForTesting(temp.filePath(QStringLiteral("defaults")));
    // Only the address of this local object is handed over, so it has to outlive all the scenes
    // and be taken back before main() returns.
    const Paths paths = Paths::forRoot(temp.filePath(QStringLiteral("root")), Paths::Table::Linux);
    Paths::setCurrentForTesting(&paths);
    Workspace::setOpenerForTesting([](const QUrl &) { return true; });
    UsageReporter::setClient(std::make_shared<NoUsage>());
    XPCUtil::setMainForTesting(testsupport::absentHelper(temp.filePath(QStringLiteral("no-helper.sock"))));
    // Answers each alert with 0 at once. A real dialog would wait for a click that nobody makes.
    UIUtil::setDialogPresenterForTesting([](const UIUtil::Alert &) { return 0; });
    // With no durations, a transition has reached its end state by the time settle() returns, so
    // no picture catches it halfway.
    AnimationSettings::setZeroDurationsForTesting(true);
    // The misspellings are looked up in English text, so the language must not follow the
    // machine's settings.
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{QStringLiteral("en-US")});

    // Registration comes after all the replacements above, because some of it already uses them:
    // the uninstaller's end alert, for instance, translates its text while it is being registered.
    registerAllScenes();
    kitsamples::registerKitSamples();
    cleansamples::registerCleanSamples();
    junktour::registerJunkTourScenes();
    duplicatestour::registerDuplicatesTourScenes();
    toolkittour::registerToolkitTourScenes();
    largeoldtour::registerLargeOldTourScenes();
    similartour::registerSimilarTourScenes();
    privacytour::registerPrivacyTourScenes();
    maintenancetour::registerMaintenanceTourScenes();
    statustour::registerStatusTourScenes();
    hidertour::registerHiderTourScenes();
    wifitour::registerWifiTourScenes();
    ntfstour::registerNTFSTourScenes();
    viewfilestour::registerViewFilesTourScenes();
    filemanagertour::registerFileManagerTourScenes();
    archivetour::registerArchiveTourScenes();
    uninstallertour::registerUninstallerTourScenes();
    QStringList written;
    for (const bool dark : {false, true}) {
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QString dir = QDir(out).filePath(mode);
        // An existing folder is fine and is not emptied. Pictures of the same name are
        // overwritten, while those of scenes since removed stay.
        QDir().mkpath(dir);
        // Palette, color model and forced appearance have to change together, or parts of a screen
        // would keep the other look. They are set before the scenes are instantiated, so new
        // widgets start out with the right colors.
        QApplication::setPalette(dark ? darkPalette() : lightPalette);
        UIInfo::setColorModel(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
        Appearance::shared().setForcedName(dark ? Appearance::darkAqua : Appearance::aqua);
        settle();
        for (const SceneFactory::Scene &scene : SceneFactory::scenes())
            tourScene(scene, dir, written);
    }
    for (const QString &path : written)
        std::printf("%s\n", qPrintable(path));
    // Takes back the pointer to the local paths object, and the helper replacement, before the
    // locals of main() are destroyed.
    Paths::setCurrentForTesting(nullptr);
    XPCUtil::setMainForTesting(nullptr);
    // The condition covers both cases: status 1 when not a single picture was written or when at
    // least one misspelling was seen, otherwise 0.
    return written.isEmpty() || g_misspelled > 0 ? 1 : 0;
}

#include "app/Scenes.h"
#include "core/Bundle.h"
#include "core/DispatchQueue.h"
#include "core/FolderInfo.h"
#include "core/QtMessages.h"
#include "core/Service.h"
#include "engines/hider/HideService.h"
#include "engines/metrics/VolumeInfo.h"
#include "platform/Appearance.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "ui/archive/CompressWindowContoller.h"
#include "ui/shell/AppDelegate.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// The positional arguments as the file system's bytes hold them (Qt's own
// list decodes them lossily, and a name that is not UTF-8 would name
// another file or none). Qt's options are gone from argv by now.
QStringList filesFrom(int argc, char *argv[])
{
    QStringList files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && argument.startsWith('-') && argument.size() > 1)
            continue;
        files.append(Service::decodeFileName(argument));
    }
    return files;
}

const QCommandLineOption &createRarOption()
{
    static const QCommandLineOption option(
        QStringLiteral("create-rar"), QStringLiteral("Pack the given items into one RAR archive beside the first."));
    return option;
}

void describe(QCommandLineParser &parser)
{
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Archives to open."),
                                 QStringLiteral("[files...]"));
    parser.addOption(createRarOption());
}

struct QtOption {
    QByteArray name;
    bool valueFollows = false;
};

// Qt's own options, which QApplication takes out of argv before ours are
// read (those of its platforms and styles included).
std::optional<QtOption> qtOption(QByteArray argument)
{
    if (argument.startsWith("--"))
        argument.remove(0, 1);
    if (!argument.startsWith('-'))
        return std::nullopt;
    argument.remove(0, 1);
    const auto words = [](const char *list) {
        const QList<QByteArray> split = QByteArray(list).split(' ');
        return QSet<QByteArray>(split.begin(), split.end());
    };
    static const QSet<QByteArray> valued =
        words("platform platformpluginpath platformtheme plugin qwindowgeometry geometry qwindowicon icon "
              "qwindowtitle title display session style stylesheet qmljsdebugger name visual ncols cmap im inputstyle");
    static const QSet<QByteArray> flags = words("reverse widgetcount nograb dograb sync testability");
    const qsizetype equals = argument.indexOf('=');
    if (equals > 0 && valued.contains(argument.left(equals)))
        return QtOption{argument.left(equals), false};
    if (valued.contains(argument))
        return QtOption{argument, true};
    if (flags.contains(argument))
        return QtOption{argument, false};
    return std::nullopt;
}

// The arguments as our parser sees them once Qt has taken its own; tells
// whether they choose a platform or a display.
QStringList withoutQtOptions(int argc, char *argv[], bool *namesDisplay)
{
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--") {
            for (; i < argc; ++i)
                arguments << QString::fromLocal8Bit(argv[i]);
            break;
        }
        if (const std::optional<QtOption> option = qtOption(argument)) {
            if (option->name == "platform" || option->name == "display")
                *namesDisplay = true;
            if (option->valueFollows)
                ++i;
            continue;
        }
        arguments << QString::fromLocal8Bit(argument);
    }
    return arguments;
}

// Qt's platform plugin aborts the process when it finds no display: where
// none is named anywhere, that is said before Qt is asked.
bool hasDisplay(bool namedOnCommandLine)
{
    if (namedOnCommandLine)
        return true;
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
}

// The usage is text: it is printed before any window system is reached, so
// it needs no display.
bool asksForUsage(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "--help-all")
            return true;
    }
    return false;
}

// The desktop's scheme is known before the first window or alert: a refusal
// of the files given at launch shows before the loop would take the answer.
void settleAppearance()
{
    Appearance::shared().awaitDesktopSetting(std::chrono::seconds(1));
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForUsage(argc, argv)) {
        QCoreApplication text(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Zentidy"));
        QCommandLineParser parser;
        describe(parser);
        parser.process(text); // prints the usage and ends the process
        return 0;
    }
    QtMessages::routeToDebugLog();
    // An option we do not know is told as such with a display or without.
    bool namesDisplay = false;
    {
        QCommandLineParser parser;
        describe(parser);
        if (!parser.parse(withoutQtOptions(argc, argv, &namesDisplay))) {
            std::fprintf(stderr, "Zentidy: %s\n", qPrintable(parser.errorText()));
            return 1;
        }
    }
    if (!hasDisplay(namesDisplay)) {
        std::fputs("Zentidy: no display to show a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentidy"));
    // Closing every window leaves the application running with its status item.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    describe(parser);
    const QCommandLineOption &createRar = createRarOption();
    parser.process(app);
    QStringList files = filesFrom(argc, argv);
    if (files.size() != parser.positionalArguments().size())
        files = parser.positionalArguments();

    // The desktop's "CreateRAR" action: the compression window on its own,
    // never handed to a running Zentidy (which would take it for an archive to open).
    if (parser.isSet(createRar)) {
        settleAppearance();
        registerAllScenes();
        return CompressWindowContoller::runOnItems(files);
    }

    SingleInstance guard(Bundle::main().bundleIdentifier());
    switch (guard.claim(files)) {
    case SingleInstance::Role::Secondary:
        // Said, so a launch from a terminal (perhaps of another display) is
        // not taken for one that did nothing.
        std::fprintf(stderr, "zentidy: the copy already running took this launch%s; this one ends\n",
                     files.isEmpty() ? "" : " and its files");
        return 0;
    case SingleInstance::Role::Failed:
        // A second copy on its own would rewrite the hider's index and sweep
        // its vault under the first one.
        std::fprintf(stderr, "zentidy: could not reach or become the running instance (%s); not starting\n",
                     guard.errorString().toLocal8Bit().constData());
        return 1;
    case SingleInstance::Role::Primary: break;
    }

    // Core cannot reach the platform table; the home comes from it here.
    FolderInfo::setUserHomeDirectoryProvider([] { return Paths::current().home(); });
    VolumeInfo::setFolderSizer(&FolderInfo::asyncGetFolderSize);
    // A step of the file hider cut short by a crash may have left plain bytes
    // in the vault's work folder; nothing else may see them.
    HideService::removeStaleFiles();

    settleAppearance();
    registerAllScenes();
    AppDelegate delegate;
    delegate.attach(&guard);
    // Files given at launch arrive before the end of launching, as when an
    // archive is opened with the application.
    if (!files.isEmpty())
        delegate.applicationOpenFiles(files);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    app.exec();
    // A quit in the middle of background work waits a moment for it.
    return DispatchQueue::endProgram(0, std::chrono::seconds(2));
}

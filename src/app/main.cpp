#include "app/Scenes.h"
#include "core/Bundle.h"
#include "core/FolderInfo.h"
#include "core/Service.h"
#include "engines/hider/HideService.h"
#include "engines/metrics/VolumeInfo.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "ui/archive/CompressWindowContoller.h"
#include "ui/shell/AppDelegate.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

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

    registerAllScenes();
    AppDelegate delegate;
    delegate.attach(&guard);
    // Files given at launch arrive before the end of launching, as when an
    // archive is opened with the application.
    if (!files.isEmpty())
        delegate.applicationOpenFiles(files);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    app.exec();
    return 0;
}

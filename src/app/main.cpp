#include "app/Scenes.h"
#include "core/Bundle.h"
#include "core/FolderInfo.h"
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

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentidy"));
    // Closing every window leaves the application running with its status item.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Archives to open."),
                                 QStringLiteral("[files...]"));
    const QCommandLineOption createRar(QStringLiteral("create-rar"),
                                       QStringLiteral("Pack the given items into one RAR archive beside the first."));
    parser.addOption(createRar);
    parser.process(app);
    const QStringList files = parser.positionalArguments();

    // The desktop's "CreateRAR" action: the compression window on its own,
    // never handed to a running Zentidy (which would take it for an archive to open).
    if (parser.isSet(createRar)) {
        registerAllScenes();
        return CompressWindowContoller::runOnItems(files);
    }

    SingleInstance guard(Bundle::main().bundleIdentifier());
    switch (guard.claim(files)) {
    case SingleInstance::Role::Secondary:
        return 0; // the running Zentidy took the request
    case SingleInstance::Role::Failed:
        std::fprintf(stderr, "zentidy: could not reach or become the running instance (%s); starting on its own\n",
                     guard.errorString().toLocal8Bit().constData());
        break;
    case SingleInstance::Role::Primary:
        break;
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

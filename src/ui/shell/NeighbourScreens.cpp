/*
 * Decides whether a path can go to archive extraction, and runs the settings windows that the
 * finders share. refuse() shows the text that refusal() builds and takes an empty text as
 * acceptance. A settings window publishes itself in its slot on load, then listens for appearance
 * changes and has its content restyle itself.
 */
#include "ui/shell/NeighbourScreens.h"

#include "core/SwitchLanguageService.h"
#include "platform/Appearance.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/ViewController.h"

#include <QFileInfo>
#include <QMimeDatabase>

QString DecompressionSignleViewController::refusal(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    const bool namedArchive = suffix.contains(QLatin1String("7z")) || suffix.contains(QLatin1String("rar"));
    // A name that is not there is left to the window, which says what failed.
    if (namedArchive && !info.exists())
        return {};
    const QMimeDatabase db;
    // Content matching goes by the file's bytes and not its name, so a text file renamed to "a.7z"
    // comes out as text/plain and falls through to the refusal below.
    const QMimeType type = info.isDir() ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                                        : db.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    const bool archive = type.inherits(QStringLiteral("application/x-7z-compressed"))
        || type.inherits(QStringLiteral("application/vnd.rar"));
    if (namedArchive && archive)
        return {};
    const auto L = [](const char *text) { return SwitchLanguageService::getLocalString(QLatin1String(text)); };
    const QString name = info.fileName();
    QString what;
    // exists() is tested before isDefault() because a path that cannot be opened also gets the
    // default type, and would otherwise be called "not an archive".
    if (info.isDir())
        what = L("\"%1\" is a folder, not an archive.").arg(name);
    else if (type.inherits(QStringLiteral("text/plain")))
        what = L("\"%1\" is a text file, not an archive.").arg(name);
    else if (!info.exists())
        what = L("\"%1\" cannot be found.").arg(name);
    else if (type.isDefault())
        what = L("\"%1\" is not an archive.").arg(name);
    else
        what = L("\"%1\" is not a 7z or RAR archive (%2).").arg(name, type.comment());
    return what + QLatin1Char('\n') + L("Only 7z and RAR archives can be unpacked.");
}

bool DecompressionSignleViewController::refuse(const QString &path)
{
    const QString text = refusal(path);
    if (text.isEmpty())
        return false;
    UIUtil::dialogAlert(SwitchLanguageService::getLocalString(QStringLiteral("Decompress Failed")), text);
    return true;
}

SharedSettingsWindowController::SharedSettingsWindowController(QString identifier, QPointer<WindowController> *slot,
                                                               ContentMaker content, QString title, QObject *parent)
    : WindowController(std::move(identifier), std::move(content), QSize(480, 300), parent), m_slot(slot),
      m_title(std::move(title))
{}

void SharedSettingsWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    // The slot is a QPointer, so it turns null by itself once this controller is deleted.
    if (m_slot)
        *m_slot = this;
    if (window() && !m_title.isEmpty())
        window()->setWindowTitle(m_title);
    // The colour model is set before the content's viewWillAppear(), so the content picks its
    // colours from the new one.
    connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, this, [this] {
        if (!RootMainWindowController::takeColorModelFrom(this))
            return;
        if (ViewController *content = contentViewController())
            content->viewWillAppear();
    });
}

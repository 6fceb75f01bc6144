/*
 * Announces applications and desktop files that newly arrive in a trash folder. The constructor
 * records what is already there, then file events run through onEvents() to
 * checkAppWhetherInWhiteList(), which announces only unknown items. The two lists and the
 * announcer are static, so all monitors share them.
 */
#include "ui/shell/FolderEventMonitor.h"

#include "core/Service.h"
#include "platform/FileEvents.h"
#include "platform/Notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kTitle = QStringLiteral("New App move to Trash");
const QString kSubtitle = QStringLiteral("Open our app to clean association file");

FolderEventMonitor::Announcer &announcerSlot()
{
    static FolderEventMonitor::Announcer announcer;
    return announcer;
}

void announce()
{
    // A set announcer replaces the desktop notification instead of adding to it.
    if (announcerSlot()) {
        announcerSlot()(kTitle, kTitle, kSubtitle);
        return;
    }
    Notifier::defaultCenter()->deliver({kTitle, kTitle, kSubtitle, QStringLiteral("Clean"), QStringLiteral("Cancel")});
}

QString withoutTrailingSlash(QString path)
{
    // The length test keeps the root "/" intact.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Gives each item one spelling: "/t/A.app/" and "/t/A.app" yield the same key, so the slashed form
// from onEvents() matches what enumerate() stored.
QUrl key(const QUrl &app)
{
    return QUrl::fromLocalFile(withoutTrailingSlash(Service::localFilePath(app)));
}

void enumerate(const QString &folder, QSet<QUrl> &out)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Skipping links also keeps the recursion out of link cycles.
        if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isSymLink())
            continue;
        // A match is recorded but not entered; only other folders are searched further.
        if (FolderEventMonitor::isApplicationPath(entry.filePath()))
            out.insert(key(QUrl::fromLocalFile(entry.filePath())));
        else if (entry.isDir())
            enumerate(entry.filePath(), out);
    }
}

} // namespace

FolderEventMonitor::FolderEventMonitor(QString trash) : m_trash(std::move(trash))
{
    // Taken before the watch starts, so items already in the trash count as known and are not
    // announced.
    whiteList() = applicationInDirectory(m_trash);
    // A fresh account has no Trash yet; the desktop makes it the same way.
    if (!m_trash.isEmpty() && !QFileInfo::exists(m_trash) && QDir().mkpath(m_trash))
        QFile::setPermissions(QFileInfo(m_trash).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_events =
        std::make_unique<FileEvents>(QStringList{m_trash}, [this](const QStringList &paths) { onEvents(paths); });
    startWatchStream();
}

FolderEventMonitor::~FolderEventMonitor() = default;

void FolderEventMonitor::startWatchStream()
{
    // A watch that cannot be set simply announces nothing.
    m_events->start();
}

void FolderEventMonitor::stopWatchStream()
{
    // Cleared first, so that onEvents() drops whatever still arrives during or after the stop.
    m_watching = false;
    m_events->stop();
}

QSet<QUrl> FolderEventMonitor::applicationInDirectory(const QString &directory)
{
    QSet<QUrl> found;
    if (!directory.isEmpty())
        enumerate(directory, found);
    return found;
}

QSet<QUrl> &FolderEventMonitor::whiteList()
{
    static QSet<QUrl> set;
    return set;
}

QSet<QUrl> &FolderEventMonitor::newAppList()
{
    static QSet<QUrl> set;
    return set;
}

bool FolderEventMonitor::isApplicationPath(const QString &path)
{
    const QString name = withoutTrailingSlash(path).section(QLatin1Char('/'), -1);
    // Items inside a bundle belong to it: "/t/A.app/Contents/B.app" is rejected.
    if (path.contains(QLatin1String(".app/Contents/")))
        return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Rejects names without a dot and those whose only dot comes first, such as ".desktop".
    if (dot <= 0)
        return false;
    // Only the last extension counts, and case matters: "A.app.zip" gives "zip" and "A.APP" gives
    // "APP", so both fail.
    const QStringView extension = QStringView(name).mid(dot + 1);
    return extension == QLatin1String("app") || extension == QLatin1String("desktop");
}

void FolderEventMonitor::checkAppWhetherInWhiteList(const QUrl &app)
{
    const QString path = withoutTrailingSlash(Service::localFilePath(app));
    const QUrl known = key(app);
    struct stat st;
    // lstat() looks at the entry itself, so a link with a missing target still counts as present.
    if (path.isEmpty() || ::lstat(Service::encodeFileName(path).constData(), &st) != 0) {
        whiteList().remove(known); // put back or deleted: forgotten, silently
        return;
    }
    if (whiteList().contains(known))
        return; // there already: present at start, or announced by an earlier event of this move
    if (path.section(QLatin1Char('/'), -1).contains(QLatin1String("Zentidy")))
        return; // our own bundles are never announced nor remembered
    // The two lists hold different forms: whiteList() the key without a trailing slash,
    // newAppList() the URL as received, which for a directory from onEvents() ends in a slash.
    whiteList().insert(known);
    newAppList().insert(app);
    announce();
}

void FolderEventMonitor::setAnnouncer(Announcer announcer)
{
    announcerSlot() = std::move(announcer);
}

void FolderEventMonitor::resetForTesting()
{
    // The static sets outlive every monitor, so entries would otherwise carry over into the next
    // test.
    whiteList().clear();
    newAppList().clear();
    announcerSlot() = nullptr;
}

void FolderEventMonitor::onEvents(const QStringList &paths)
{
    if (!m_watching)
        return;
    for (const QString &path : paths) {
        if (!isApplicationPath(path))
            continue;
        const QFileInfo info(path);
        QString form = path;
        // isDir() follows links, hence the second test: a real folder "/t/A.app" becomes
        // "/t/A.app/", while a link to a folder stays without the slash.
        if (info.isDir() && !info.isSymLink())
            form += QLatin1Char('/');
        checkAppWhetherInWhiteList(QUrl::fromLocalFile(form));
    }
}

/*
 * Turns an autostart entry on or off by editing one key in its text. setOn() lets kindOf() pick
 * the road from the folder, then rewrites the user's entry, or creates, rewrites or removes the
 * override of a system entry. withHidden() makes the text that is written, and isOn() reads the
 * key back through isHidden(). A file about to change is read through holdEntry(), and what it
 * held goes along to the replacement or removal, so that step can tell whether the file is still
 * the one read.
 */
#include "engines/maintenance/AutostartSwitch.h"

#include "core/Service.h"
#include "fs/CheckedRemoval.h"
#include "fs/CheckedReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// In bytes (1 MiB), the bound for both ways of reading; a file of exactly this size is still read.
constexpr qint64 kMaximumEntry = 1024 * 1024;

// Stops at one character, so "/" stays "/" while "a.desktop//" becomes "a.desktop".
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool isLink(const QString &path)
{
    // lstat looks at the entry itself, so a dangling link counts as one too; a missing entry
    // answers false.
    struct stat st;
    return ::lstat(Service::encodeFileName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The entry's bytes: none for a link, a missing or an oversized file.
std::optional<QByteArray> readEntry(const QString &path)
{
    // Has to come before QFile, which would follow the link and read its target.
    if (isLink(path))
        return std::nullopt;
    QFile file(path);
    if (file.size() > kMaximumEntry || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

using Outcome = AutostartSwitch::Outcome;

// An entry held as it was read, for the one replacing road.
struct ReadEntry {
    CheckedReplacement::Held held;
    QByteArray content;
};

// None for a link, or an entry in a folder that is one: nothing outside the
// user's own autostart folder is written.
std::optional<ReadEntry> holdEntry(const QString &path)
{
    if (isLink(QFileInfo(path).path()))
        return std::nullopt;
    auto held = CheckedReplacement::hold(path);
    // A failed hold skips the read, so both failures leave through the one test below.
    auto content = held ? CheckedReplacement::readAll(*held, kMaximumEntry) : std::nullopt;
    if (!content)
        return std::nullopt;
    return ReadEntry{std::move(*held), std::move(*content)};
}

Outcome told(const CheckedReplacement::Result &result)
{
    switch (result.outcome) {
    case CheckedReplacement::Outcome::Written: return Outcome::Switched;
    case CheckedReplacement::Outcome::Changed: return Outcome::Changed;
    case CheckedReplacement::Outcome::Failed: break;
    }
    return Outcome::Failed;
}

// The entry read, written anew: only while it is still what was read.
Outcome rewrite(const ReadEntry &entry, bool hidden)
{
    return told(CheckedReplacement::replace(entry.held, AutostartSwitch::withHidden(entry.content, hidden)));
}

// A new override where none stands, in the user's own autostart folder.
Outcome create(const QString &path, const QByteArray &content)
{
    // mkpath also succeeds when the folder is a link to a directory, so the link test is separate
    // and comes after it.
    if (!QDir().mkpath(QFileInfo(path).path()) || isLink(QFileInfo(path).path()))
        return Outcome::Failed;
    return told(CheckedReplacement::create(path, content, 0644));
}

bool isEntryGroup(const QByteArray &line)
{
    // Trimmed, so a trailing carriage return does no harm; "[Desktop Action New]" is another
    // group.
    return line.trimmed() == "[Desktop Entry]";
}

bool isHiddenKey(const QByteArray &line)
{
    // "Hidden = false" matches; "#Hidden=true" and "Hidden[de]=true" do not, nor does a line that
    // starts with "=".
    const qsizetype eq = line.indexOf('=');
    return eq > 0 && line.left(eq).trimmed() == "Hidden";
}

} // namespace

// Judges the text of the path alone, without touching the disk. An entry in a subfolder of an
// autostart folder is None, as the folder's end must match.
AutostartSwitch::Kind AutostartSwitch::kindOf(const QString &path)
{
    const QString clean = withoutTrailingSlash(path);
    if (!clean.endsWith(QLatin1String(".desktop")))
        return Kind::None;
    const QString folder = QFileInfo(clean).path();
    if (folder.endsWith(QLatin1String("/.config/autostart")))
        return Kind::User;
    if (folder.endsWith(QLatin1String("/xdg/autostart")))
        return Kind::System;
    return Kind::None;
}

QString AutostartSwitch::overridePath(const QString &systemEntry, const Paths &paths)
{
    return paths.home() + QStringLiteral("/.config/autostart/")
        + QFileInfo(withoutTrailingSlash(systemEntry)).fileName();
}

// Drops the old Hidden keys of the group and puts the new one right under its heading: "[Desktop
// Entry]", "Hidden=false", "Name=A" becomes "[Desktop Entry]", "Hidden=true", "Name=A". The result
// is the same for the same input, which setOn() relies on to recognise its own override.
QByteArray AutostartSwitch::withHidden(const QByteArray &content, bool hidden)
{
    QList<QByteArray> lines = content.split('\n');
    // A closing newline leaves an empty last piece; kept, it would add a blank line at each
    // rewrite, since the return adds a newline again.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QByteArray> out;
    bool inEntry = false, placed = false;
    for (const QByteArray &line : lines) {
        if (line.trimmed().startsWith('[')) {
            inEntry = isEntryGroup(line);
            out.append(line);
            // Only the first such group receives the key, even if the heading is repeated.
            if (inEntry && hidden && !placed) {
                out.append("Hidden=true");
                placed = true;
            }
            continue;
        }
        if (inEntry && isHiddenKey(line))
            continue;
        out.append(line);
    }
    // No entry group was met, as with empty content: the heading and the key go in front of
    // whatever there is.
    if (hidden && !placed)
        out.prepend(QByteArrayList{"[Desktop Entry]", "Hidden=true"}.join('\n'));
    return out.join('\n') + '\n';
}

bool AutostartSwitch::isHidden(const QByteArray &content)
{
    bool inEntry = false;
    for (const QByteArray &line : content.split('\n')) {
        if (line.trimmed().startsWith('[')) {
            inEntry = isEntryGroup(line);
            continue;
        }
        // The first Hidden key of the group decides, and only the exact lower-case "true" hides.
        if (inEntry && isHiddenKey(line))
            return line.mid(line.indexOf('=') + 1).trimmed() == "true";
    }
    return false;
}

// For a system entry only the override is asked. A missing or unreadable file counts as empty
// text, hence as on.
bool AutostartSwitch::isOn(const QString &path, const Paths &paths)
{
    switch (kindOf(path)) {
    case Kind::User: return !isHidden(readEntry(withoutTrailingSlash(path)).value_or(QByteArray()));
    case Kind::System: return !isHidden(readEntry(overridePath(path, paths)).value_or(QByteArray()));
    case Kind::None: break;
    }
    return true;
}

AutostartSwitch::Outcome AutostartSwitch::setOn(const QString &givenPath, bool on, const Paths &paths)
{
    const QString path = withoutTrailingSlash(givenPath);
    switch (kindOf(path)) {
    case Kind::None: return Outcome::Failed;
    case Kind::User: {
        const auto entry = holdEntry(path);
        return entry ? rewrite(*entry, !on) : Outcome::Failed;
    }
    case Kind::System: break;
    }
    const QString user = overridePath(path, paths);
    const auto system = readEntry(path);
    // exists() follows links and misses a dangling one, so isLink() is asked as well; otherwise
    // create() would be tried on a taken name.
    const bool overridden = QFileInfo::exists(user) || isLink(user);
    if (!overridden)
        // The system's text keeps the entry's name for whoever lists the override.
        return on ? Outcome::Switched : create(user, withHidden(system.value_or(QByteArray()), true));
    const auto own = holdEntry(user);
    if (!own)
        return Outcome::Failed;
    // Our own override goes (only while it is what was read); one the user
    // made keeps all but Hidden.
    if (on && system && own->content == withHidden(*system, true)) {
        const CheckedRemoval::Result removed = CheckedRemoval::remove(own->held.seen);
        return removed.removed() ? Outcome::Switched : removed.skipped() ? Outcome::Changed : Outcome::Failed;
    }
    return rewrite(*own, !on);
}

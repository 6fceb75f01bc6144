/*
 * Turns the counts and lists a clean gathered into translated lines for the user, and merges the
 * outcomes of successive parts of one clean. Parts are joined first with add(), then notes()
 * builds the text from the merged state, using the static helpers for copies, held mounts and
 * views. The wording for a view depends on the mount table, read anew for each such item, so the
 * same outcome can read differently once mounts change.
 */
#include "engines/clean/CleanOutcome.h"

#include "core/SwitchLanguageService.h"
#include "platform/MountView.h"

#include <QFile>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

bool isPathPrefix(const QByteArray &prefix, const QByteArray &path)
{
    // The added slash keeps "/ab" from counting as inside "/a". The root needs its own case, since
    // "/" plus a slash would match only paths starting with "//".
    return prefix == "/" || path == prefix || path.startsWith(prefix + '/');
}

// What the mount at `view` shows, in words: where else that folder is
// mounted, else the folder of its file system (or the source folder of a
// FUSE view); "another folder" when the mount is no longer in the table.
QString shownBy(const QString &view)
{
    const std::optional<QList<MountView::Line>> table = MountView::readTable();
    if (!table)
        return L(QStringLiteral("another folder"));
    const QByteArray point = QFile::encodeName(view);
    qsizetype at = -1;
    for (qsizetype i = 0; i < table->size(); ++i)
        if (table->at(i).mountPoint == point)
            at = i; // the last one is the one on top
    if (at < 0)
        return L(QStringLiteral("another folder"));
    const MountView::Line &shown = table->at(at);
    // The closest other showing of a tree that holds this one, outside it.
    const MountView::Line *best = nullptr;
    for (qsizetype i = 0; i < table->size(); ++i) {
        const MountView::Line &other = table->at(i);
        // The last test drops mounts at or below the view itself, including an earlier one hidden
        // under it at the same point: naming those would send the user back into the view.
        if (i == at || other.majorMinor != shown.majorMinor || !isPathPrefix(other.root, shown.root)
            || isPathPrefix(point, other.mountPoint))
            continue;
        // The longest root is the closest tree; on a tie the earlier table line stays.
        if (!best || other.root.size() > best->root.size())
            best = &other;
    }
    if (best) {
        QByteArray place = best->mountPoint;
        if (best->root != shown.root) {
            // Carries the shown folder over to the other mount: root "/data" on "/mnt" and shown
            // root "/data/x" leave "/x", giving "/mnt/x". A root of "/" cuts nothing, as its slash
            // is needed to join, and a mount point of "/" is emptied to avoid "//x".
            const QByteArray rest = shown.root.mid(best->root == "/" ? 0 : best->root.size());
            place = (place == "/" ? QByteArray() : place) + rest;
        }
        return QFile::decodeName(place);
    }
    if (shown.type.startsWith("fuse") && shown.source.startsWith('/'))
        return QFile::decodeName(shown.root == "/" ? shown.source : shown.source + shown.root);
    // Both names go in with one arg() call, so a "%2" inside the first path is not taken for a
    // placeholder.
    return L(QStringLiteral("the folder %1 of %2")).arg(QFile::decodeName(shown.root), QFile::decodeName(shown.source));
}

} // namespace

QStringList CleanOutcome::notes() const
{
    QStringList notes = kept;
    if (changed > 0)
        notes << L(QStringLiteral("%1 item(s) changed since the scan and were not deleted.")).arg(changed);
    notes << copiesLeftNotes(copiesLeft);
    notes << heldMountNotes(heldMounts);
    for (const InView &left : inViews)
        notes << inViewNote(left);
    if (helperFailure)
        notes << L(HelperFailures::text(*helperFailure));
    return notes;
}

QStringList CleanOutcome::copiesLeftNotes(const QList<LeftCopy> &copies)
{
    qsizetype changed = 0, system = 0, unkept = 0, keptChanged = 0;
    for (const LeftCopy &copy : copies) {
        switch (copy.reason) {
        case LeftCopy::Reason::Changed: ++changed; break;
        case LeftCopy::Reason::SystemFolder: ++system; break;
        case LeftCopy::Reason::NoCopyKept: ++unkept; break;
        case LeftCopy::Reason::KeptChanged: ++keptChanged; break;
        }
    }
    // One line per reason, in the number's own form.
    const auto line = [](qsizetype count, const QString &one, const QString &many) {
        // The text is translated with its placeholder still in it, and the number filled in
        // afterwards; the singular has none to fill.
        return count == 1 ? L(one) : L(many).arg(count);
    };
    QStringList notes;
    if (changed)
        notes << line(changed, QStringLiteral("1 copy changed since the scan and was not deleted."),
                      QStringLiteral("%1 copies changed since the scan and were not deleted."));
    if (system)
        notes << line(system, QStringLiteral("1 copy lies in the system's own folders and was not deleted."),
                      QStringLiteral("%1 copies lie in the system's own folders and were not deleted."));
    if (unkept)
        notes << line(unkept, QStringLiteral("1 copy was not deleted: no other copy of it would have been left."),
                      QStringLiteral("%1 copies were not deleted: no other copy of theirs would have been left."));
    if (keptChanged)
        notes << line(keptChanged,
                      QStringLiteral("1 copy was not deleted: the copy kept of it changed since the scan."),
                      QStringLiteral("%1 copies were not deleted: the copy kept of them changed since the scan."));
    return notes;
}

QString CleanOutcome::inViewNote(const InView &left)
{
    if (left.reason == InView::Reason::Link)
        return L(QStringLiteral("%1 was left: %2 is a symbolic link, not a folder of its own."))
            .arg(left.item, left.view);
    // Looked up only past the link case, which needs no mount table.
    const QString shown = shownBy(left.view);
    if (left.item == left.view)
        return L(QStringLiteral("%1 was left: it is a mount that shows %2, not a folder of its own."))
            .arg(left.item, shown);
    return L(QStringLiteral("%1 was left: %2, a folder on its way, is a mount that shows %3."))
        .arg(left.item, left.view, shown);
}

QStringList CleanOutcome::heldMountNotes(const QStringList &items)
{
    QStringList notes;
    for (const QString &item : items)
        notes << L(QStringLiteral(
                       "%1 holds another file system mounted inside it: that mount and everything on it were left."))
                     .arg(item);
    return notes;
}

void CleanOutcome::add(const CleanOutcome &later)
{
    // Replaced, not appended: `later` holds the complete lists, so outcomes must be added in the
    // order they happened.
    left = later.left;
    freed += later.freed;
    erased += later.erased;
    changed += later.changed;
    heldMounts += later.heldMounts;
    inViews += later.inViews;
    copiesLeft += later.copiesLeft;
    // Only one failure is kept, so notes() adds at most one helper line.
    helperFailure = HelperFailures::weightier(helperFailure, later.helperFailure);
    kept += later.kept;
}

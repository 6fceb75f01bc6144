#include "engines/clean/CleanOutcome.h"

#include "core/SwitchLanguageService.h"

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

} // namespace

QStringList CleanOutcome::notes() const
{
    QStringList notes;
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
    const QString text = left.reason == InView::Reason::Link
        ? QStringLiteral("%1 was left: %2 is a symbolic link, not a folder of its own.")
        : QStringLiteral("%1 was left: %2 is a mount that shows another folder, not a folder of its own.");
    return L(text).arg(left.item, left.view);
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

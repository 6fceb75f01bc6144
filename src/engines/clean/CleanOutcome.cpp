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
    notes << heldMountNotes(heldMounts);
    for (const InView &left : inViews)
        notes << inViewNote(left);
    if (helperFailure)
        notes << L(HelperFailures::text(*helperFailure));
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

/*
 * Turns helper result codes and install errors into one reason to show the user. Codes are mapped
 * to reasons, weightier reduces two reasons to one, and text gives the sentence; a caller can fold
 * many rows into a single reason by starting from none.
 */
#include "privileged/HelperFailure.h"

std::optional<HelperFailure> HelperFailures::ofRowCode(qint64 code)
{
    // A code without a case of its own falls to default and counts as NotRemoved, so a new
    // ErrorKind that is no failure needs a case here.
    switch (static_cast<ErrorKind>(code)) {
    case ErrorKind::Success:
    // Left as not what its conditions say: no failure, told by who gave them.
    case ErrorKind::Changed:
    case ErrorKind::ConditionChanged: return std::nullopt;
    case ErrorKind::NotAuthorized: return HelperFailure::NotAuthorized;
    case ErrorKind::OverTime:
    case ErrorKind::GetRoot: return HelperFailure::NotAnswering;
    default: return HelperFailure::NotRemoved;
    }
}

HelperFailure HelperFailures::ofInstallFailure(const QString &)
{
    return HelperFailure::NotInstalled;
}

HelperFailure HelperFailures::weightier(HelperFailure a, HelperFailure b)
{
    // A refusal or a missing helper explains everything else that failed.
    const auto rank = [](HelperFailure f) {
        switch (f) {
        case HelperFailure::NotAuthorized: return 0;
        case HelperFailure::NotInstalled: return 1;
        case HelperFailure::NotAnswering: return 2;
        case HelperFailure::NotRemoved: return 3;
        }
        return 3;
    };
    // The lower rank wins: NotRemoved (3) against NotAuthorized (0) gives NotAuthorized. Equal
    // ranks keep a.
    return rank(a) <= rank(b) ? a : b;
}

std::optional<HelperFailure> HelperFailures::weightier(std::optional<HelperFailure> a, std::optional<HelperFailure> b)
{
    // None gives way to the other side, and two nones stay none.
    if (!a)
        return b;
    if (!b)
        return a;
    return weightier(*a, *b);
}

QString HelperFailures::text(HelperFailure failure)
{
    switch (failure) {
    case HelperFailure::NotAuthorized:
        return QStringLiteral("Some items were not removed: you are not authorized to remove them.");
    case HelperFailure::NotInstalled:
        return QStringLiteral(
            "Some items were not removed: the helper tool is not installed (its installation was refused or failed).");
    case HelperFailure::NotAnswering:
        return QStringLiteral("Some items were not removed: the helper tool is not answering.");
    case HelperFailure::NotRemoved: return QStringLiteral("Some items could not be removed.");
    }
    return {};
}

/*
 * Builds the records of protected files and their label and type groups, and keeps each record's
 * number and hash equal so that equal records hash alike.
 */
#include "engines/hider/HideInfo.h"

#include <QHashFunctions>

HideInfo::HideInfo(qint64 finder, HideService::HideType type, QString title, QUrl originalPath, QUrl encryptPath,
                   HideService::HideKind kind, QString label, qint64 state, bool showOrHide, qint64 finderInDB)
    : type(type), title(std::move(title)), originalPath(std::move(originalPath)), encryptPath(std::move(encryptPath)),
      kind(kind), label(std::move(label)), state(state), showOrHide(showOrHide), finderInDB(finderInDB),
      m_finder(finder), m_hashValue(finder)
{}

// Both fields change together because equality compares m_finder while hashing reads m_hashValue.
// A record used as a hash key must be taken out before it is renumbered, or lookups search the
// wrong bucket.
void HideInfo::setFinder(qint64 finder)
{
    m_finder = finder;
    m_hashValue = finder;
}

size_t qHash(const HideInfo &info, size_t seed)
{
    return ::qHash(info.hashValue(), seed);
}

HideLabelInfo::HideLabelInfo(qint64 finder, QString label, QList<HideInfoRef> hideInfo, HideService::HideKind kind)
    : finder(finder), label(std::move(label)), hideInfo(std::move(hideInfo)), kind(kind)
{}

HideTypeInfo::HideTypeInfo(qint64 finder, HideService::HideType type, QList<HideInfoRef> hideInfo,
                           HideService::HideKind kind, qint64 status)
    : finder(finder), type(type), hideInfo(std::move(hideInfo)), kind(kind), status(status)
{}

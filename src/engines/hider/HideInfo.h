#pragma once

#include "engines/hider/HideService.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// One protected file. Records are shared: the same object stands in the
// model's list, its type group and its label groups.
class HideInfo
{
public:
    HideInfo(qint64 finder, HideService::HideType type, QString title, QUrl originalPath, QUrl encryptPath,
             HideService::HideKind kind, QString label, qint64 state, bool showOrHide, qint64 finderInDB);

    // The key of the record's entry in its kind's dictionary; also its hash.
    qint64 finder() const { return m_finder; }
    void setFinder(qint64 finder);
    qint64 hashValue() const { return m_hashValue; }

    HideService::HideType type;
    QString title;
    QUrl originalPath; // the file's place in the user's folders
    QUrl encryptPath;  // where the sealed bytes lie: the vault item, or the file itself
    HideService::HideKind kind;
    QString label;     // empty for none
    qint64 state;      // check state in the lists (0 off, 1 on)
    bool showOrHide;   // true while protected ("isShow" in the index)
    qint64 finderInDB; // the key recorded inside the entry; -1 before it is filed
    qint64 mode = -1;  // the plain file's permissions when it was protected ("mode"); -1 unknown
    // Listed from the vault with no entry of its own ("recovered"): its place
    // is the hider's choice, which the user hears of when it comes back.
    bool recovered = false;

    // Records are the same record when their numbers are.
    bool operator==(const HideInfo &other) const { return m_finder == other.m_finder; }

private:
    qint64 m_finder;
    qint64 m_hashValue;
};

size_t qHash(const HideInfo &info, size_t seed = 0);

template <>
struct std::hash<HideInfo> {
    size_t operator()(const HideInfo &info) const noexcept { return std::hash<qint64>()(info.hashValue()); }
};

// The records of one label.
class HideLabelInfo
{
public:
    HideLabelInfo(qint64 finder, QString label, QList<HideInfoRef> hideInfo, HideService::HideKind kind);

    qint64 finder; // position in the kind's label list
    QString label;
    QList<HideInfoRef> hideInfo;
    HideService::HideKind kind;
};

// The records of one file type.
class HideTypeInfo
{
public:
    HideTypeInfo(qint64 finder, HideService::HideType type, QList<HideInfoRef> hideInfo, HideService::HideKind kind,
                 qint64 status = 0);

    qint64 finder; // 0 file, 1 music, 2 video
    HideService::HideType type;
    QList<HideInfoRef> hideInfo;
    HideService::HideKind kind;
    qint64 status; // check state of the type's row (1 on, 0 off, -1 mixed)
};

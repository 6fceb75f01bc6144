#pragma once

// The listing's compact store of a kind's database rows: per row the texts
// it shows, its date and the key that names it again for the erase, about
// 50 bytes a row where a record takes 300. Records are made from it when
// something needs them (see DetailRows). Internal to the engine.

#include "core/DetailInfo.h"
#include "engines/privacy/PrivacyInfos.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <limits>
#include <memory>
#include <optional>

namespace privacyrows {

// Between the values of a listed row's key (see PrivacyInfos::listedRow).
constexpr char kRowKeySeparator = '\x1f';

// A listed row's key (as a record's id holds it) read back with its
// database in front: the database, the number, then the guards.
std::optional<QStringList> rowKeyValues(const QString &key, const QString &database);

// How the listing reads a row's values, whether kept as rows or as records:
// "parsed as a URL": an address that is not a valid URL (a blank in it,
// say) gives the empty URL.
QUrl webAddress(const QString &text);
// The leading decimal number of a text, as C's strtod reads it in the "C"
// locale; 0 when the text does not start with one.
double leadingNumber(QByteArrayView bytes);
// A time that has no date (see msFromSeconds).
constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();
qint64 msFromSeconds(double secondsSince1970);
QDateTime dateFromMs(qint64 ms);

// One kind's traces, read straight from its statement's rows: each with the
// title, address and date the screen shows and, as its id, the row's number
// and guard values (its database is the record's second id).
class KindRecords
{
public:
    KindRecords(const PrivacyInfos::KindQuery &q, const QString &detailIcon, double DBRecoveTimer);
    ~KindRecords();
    KindRecords(const KindRecords &) = delete;
    KindRecords &operator=(const KindRecords &) = delete;

    // Adds the rows the kind's statement gives on the open database `path`.
    void read(const QString &path);
    // Whether the kind's rows wait as rows until they are needed: only
    // those read for nothing more than their records.
    bool keepsRecordsUnmade() const;
    // Once every file is read: the rows, the room kept in reserve given back.
    QExplicitlySharedDataPointer<const DetailRows> finish();
    // Every row, for the kinds that read more of it than the record shows.
    const QList<PrivacyInfos::Row> &rows() const;

private:
    class Reader;
    std::unique_ptr<Reader> d;
};

} // namespace privacyrows

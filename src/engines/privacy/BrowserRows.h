#pragma once

// How a listed database row is named again when it is erased: its table, the
// column that numbers it and the columns whose values must still be the
// listed ones. A row number alone may name another row by then (numbers are
// reused after a delete, and renumbered by a vacuum where the table has no
// id column). Internal to the engine.

#include <QString>
#include <QStringList>

namespace browserrows {

struct RowIdentity {
    QString table;
    QString rowid;      // "id", or "rowid" where the table has no id column
    QStringList guards; // compared as text, as the listing read them
};

// The result columns a listing selects for the identity, from the table
// named `alias` in its statement: "row_id", then "guard_0", "guard_1", ...
inline QString keyColumns(const RowIdentity &identity, const QString &alias)
{
    QStringList columns{QStringLiteral("%1.%2 as row_id").arg(alias, identity.rowid)};
    for (qsizetype i = 0; i < identity.guards.size(); ++i)
        columns.append(QStringLiteral("%1.%2 as guard_%3").arg(alias, identity.guards[i]).arg(i));
    return columns.join(QStringLiteral(", "));
}

// The statement that deletes the row: its number, then each guard's text.
inline QString deleteStatement(const RowIdentity &identity)
{
    QString sql = QStringLiteral("delete from %1 where %2 = ?").arg(identity.table, identity.rowid);
    for (const QString &guard : identity.guards)
        sql += QStringLiteral(" and cast(ifnull(%1, '') as text) = ?").arg(guard);
    return sql + QLatin1Char(';');
}

} // namespace browserrows

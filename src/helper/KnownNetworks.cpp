/*
 * Collects Wi-Fi network names and access-point addresses from an airport preferences map and from
 * a folder of NetworkManager key files into one lookup from string to record position. Both
 * collectors take the next free position and return the one after their last record, so calls can
 * be chained on one answer. A key file is first parsed into a connection, whose strings are added
 * only if its permissions admit the asking user. A record or file that cannot be used is passed
 * over without stopping the run.
 */
#include "helper/KnownNetworks.h"

#include "core/KeyFileText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr qint64 kMaxConnectionFile = 1024 * 1024;

// Splits at unescaped semicolons, then unescapes each piece by itself: "a\;b;c" is cut into "a\;b"
// and "c". Text after the last semicolon still counts as an item, while a closing semicolon adds
// no empty one.
QStringList splitList(const QString &value)
{
    QStringList items;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            // Both characters are copied, so an escaped semicolon cannot end the item and
            // unescape() still sees the whole pair.
            current.append(c);
            current.append(value.at(++i));
        } else if (c == QLatin1Char(';')) {
            items.append(keyfiletext::unescape(current));
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        items.append(keyfiletext::unescape(current));
    return items;
}

// Older NetworkManager versions store a name as its bytes: "77;105;70;105;".
QString ssidFromValue(const QString &value)
{
    // Each number needs its closing semicolon: "77;105;70;105;" matches and becomes "MiFi", while
    // a bare "77" stays a text name.
    static const QRegularExpression bytes(QStringLiteral("^(\\d{1,3};)+$"));
    if (!bytes.match(value).hasMatch())
        return keyfiletext::unescape(value);
    QByteArray raw;
    for (const QString &n : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int b = n.toInt();
        // Three digits can spell more than a byte holds; one group such as "300;" makes the whole
        // value a text name.
        if (b > 255)
            return keyfiletext::unescape(value);
        raw.append(char(b));
    }
    return QString::fromUtf8(raw);
}

} // namespace

qint64 KnownNetworks::addAirportPreferences(const QVariant &preferences, qint64 position, Folders &answer)
{
    const QVariant known = preferences.toMap().value(QStringLiteral("KnownNetworks"));
    if (known.typeId() != QMetaType::QVariantMap)
        return position;
    const QVariantMap networks = known.toMap();
    // The position moves on even past a skipped record: starting at 4 with three entries, the
    // second not a map, the records get 4 and 6, and 7 is returned.
    for (auto it = networks.cbegin(); it != networks.cend(); ++it, ++position) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap record = it.value().toMap();
        const QVariant name = record.value(QStringLiteral("SSIDString"));
        answer.insert(name.typeId() == QMetaType::QString ? name.toString() : QString(), {position});
        const QVariant list = record.value(QStringLiteral("BSSIDList"));
        if (list.typeId() != QMetaType::QVariantList)
            continue;
        for (const QVariant &entry : list.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariant address = entry.toMap().value(QStringLiteral("LEAKY_AP_BSSID"));
            answer.insert(address.typeId() == QMetaType::QString ? address.toString() : QString(), {position});
        }
    }
    return position;
}

std::optional<KnownNetworks::Connection> KnownNetworks::parseConnection(const QByteArray &keyFile)
{
    const QStringList lines = QString::fromUtf8(keyFile).split(QLatin1Char('\n'));
    QString group;
    bool wifi = false;
    Connection connection;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            // Stays set once the group is seen, so a later group does not undo it and an empty
            // [wifi] group still yields a connection.
            wifi = wifi || group == QLatin1String("wifi");
            continue;
        }
        if (group != QLatin1String("wifi") && group != QLatin1String("connection"))
            continue;
        // Only the first '=' separates, so a network name may itself contain one.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (group == QLatin1String("connection")) {
            if (key == QLatin1String("permissions"))
                connection.permissions = splitList(value);
        } else if (key == QLatin1String("ssid"))
            connection.ssid = ssidFromValue(value);
        else if (key == QLatin1String("seen-bssids"))
            connection.bssids = splitList(value);
    }
    if (!wifi)
        return std::nullopt;
    return connection;
}

bool KnownNetworks::Connection::isFor(const QString &user) const
{
    if (permissions.isEmpty())
        return true;
    // Only "user:NAME" (and a reserved field after a further colon) names
    // anyone; an entry not understood grants nothing.
    for (const QString &entry : permissions) {
        if (!entry.startsWith(QLatin1String("user:")))
            continue;
        // "user:ann:" leaves "ann:" after the prefix, and its first section is "ann". An unknown
        // user is ruled out first, or an entry "user::" would match the empty name.
        if (!user.isEmpty() && entry.mid(5).section(QLatin1Char(':'), 0, 0) == user)
            return true;
    }
    return false;
}

qint64 KnownNetworks::addNetworkManagerConnections(const QString &folder, const QString &user, qint64 position,
                                                   Folders &answer)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.nmconnection")},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        // Taken before the checks, so an unreadable or withheld file leaves a gap and the later
        // files keep their numbers.
        const qint64 record = position++;
        const QFileInfo info(folder + QLatin1Char('/') + name);
        if (info.isSymLink() || !info.isFile() || info.size() > kMaxConnectionFile)
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The limit is repeated here because the file may have grown since its size was checked.
        const auto connection = parseConnection(file.read(kMaxConnectionFile));
        if (!connection || !connection->isFor(user))
            continue;
        answer.insert(connection->ssid, {record});
        for (const QString &bssid : connection->bssids)
            answer.insert(bssid, {record});
    }
    return position;
}

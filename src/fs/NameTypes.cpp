#include "fs/NameTypes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <optional>

// Qt matches a name against a few wildcard globs by compiling a pattern for
// each name it is asked about: some 40 µs a name no glob claims. Most names
// can match only plain suffix globs ("*.txt", "*.tar.gz", "*~"), and for
// those the answer depends on the name's tail alone: from its first "." on,
// or its last few characters where a suffix glob has no ".". Such answers
// are kept under that tail; any other name is asked of the database every
// time. Which globs there are is read from the database's "globs2" files,
// which update-mime-database writes with the cache Qt reads (Qt's own
// QMimeType::globPatterns parses an XML file per type, some 50 ms in all).

namespace {

QStringList mimeFolders()
{
    return QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                     QStandardPaths::LocateDirectory);
}

struct Globs {
    // Every glob that is not a plain suffix, as one case-blind pattern: a
    // name it may match is never answered from the kept tails.
    QRegularExpression others;
    // The longest plain suffix glob that does not start with ".".
    qsizetype looseSuffix = 0;
    // Whether the tails may be kept at all: every folder's globs were read.
    bool sound = false;
};

bool isPlainSuffix(const QString &glob)
{
    if (glob.size() < 2 || glob.front() != QLatin1Char('*'))
        return false;
    return std::none_of(glob.cbegin() + 1, glob.cend(), [](QChar c) {
        return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[');
    });
}

// Lines "weight:type:glob" or "weight:type:glob:flags".
Globs readGlobs()
{
    Globs globs;
    QStringList others;
    const QStringList folders = mimeFolders();
    bool sound = !folders.isEmpty();
    for (const QString &folder : folders) {
        QFile file(folder + QStringLiteral("/globs2"));
        if (!file.open(QIODevice::ReadOnly)) {
            sound = false;
            break;
        }
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList fields = line.split(QLatin1Char(':'));
            const bool flagsOnly = fields.size() == 4 && std::all_of(fields[3].cbegin(), fields[3].cend(), [](QChar c) {
                                       return c.isLower() || c == QLatin1Char(',');
                                   });
            if (fields.size() != 3 && !flagsOnly) {
                sound = false; // a glob holding ":": not one this reading can place
                continue;
            }
            const QString &glob = fields[2];
            if (!isPlainSuffix(glob))
                others.append(QRegularExpression::wildcardToRegularExpression(
                    glob, QRegularExpression::UnanchoredWildcardConversion));
            else if (glob.at(1) != QLatin1Char('.'))
                globs.looseSuffix = std::max(globs.looseSuffix, glob.size() - 1);
        }
    }
    globs.others = QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(others.join(QLatin1Char('|'))),
                                      QRegularExpression::CaseInsensitiveOption);
    globs.sound = sound && globs.others.isValid();
    return globs;
}

// The database's files as they stand, to notice it being rebuilt (as Qt
// does, at most every few seconds).
QList<qint64> databaseStamps()
{
    QList<qint64> stamps;
    for (const QString &folder : mimeFolders()) {
        const QFileInfo cache(folder + QStringLiteral("/mime.cache"));
        const QFileInfo globs(folder + QStringLiteral("/globs2"));
        stamps << (cache.exists() ? cache.lastModified().toMSecsSinceEpoch() : -1)
               << (globs.exists() ? globs.lastModified().toMSecsSinceEpoch() : -1);
    }
    return stamps;
}

struct Kept {
    std::mutex mutex;
    std::optional<Globs> globs;
    QHash<QString, std::optional<QString>> byTail;
    QList<qint64> stamps;
    QElapsedTimer sinceLook;
    quint64 generation = 0; // moves on whenever the kept answers are dropped

    void forgetIfRebuilt()
    {
        constexpr qint64 kLookEveryMs = 5000;
        if (sinceLook.isValid() && sinceLook.elapsed() < kLookEveryMs)
            return;
        sinceLook.start();
        QList<qint64> now = databaseStamps();
        if (now == stamps)
            return;
        stamps = std::move(now);
        globs.reset();
        byTail.clear();
        ++generation;
    }
};

Kept &kept()
{
    static Kept k;
    return k;
}

} // namespace

std::optional<QString> NameTypes::globTypeOf(const QString &fileName)
{
    static const QMimeDatabase db;
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    // The first of the best matches is what MatchExtension answers.
    const auto ask = [&]() -> std::optional<QString> {
        const QList<QMimeType> types = db.mimeTypesForFileName(name);
        return types.isEmpty() ? std::nullopt : std::optional<QString>(types.front().name());
    };

    Kept &k = kept();
    std::unique_lock lock(k.mutex);
    k.forgetIfRebuilt();
    if (!k.globs)
        k.globs = readGlobs();
    if (!k.globs->sound || k.globs->others.match(name).hasMatch()) {
        lock.unlock();
        return ask();
    }
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const qsizetype tail = dot < 0 ? 0 : name.size() - dot;
    const QString key = name.right(std::max(tail, k.globs->looseSuffix));
    if (const auto it = k.byTail.constFind(key); it != k.byTail.constEnd())
        return *it;
    const quint64 generation = k.generation;
    lock.unlock();
    const std::optional<QString> type = ask();
    lock.lock();
    if (k.generation == generation)
        k.byTail.insert(key, type);
    return type;
}

QString NameTypes::mimeNameOf(const QString &fileName)
{
    return globTypeOf(fileName).value_or(QStringLiteral("application/octet-stream"));
}

#include "engines/archive/RarCommand.h"

#include "core/Service.h"
#include "engines/archive/ArchivePaths.h"
#include "engines/archive/Rar5Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace RarCommand {

namespace {

struct Item {
    QByteArray name; // as stored
    QString path;    // on disk
    struct stat st;
};

QByteArray toBytes(const QString &path)
{
    return Service::encodeFileName(path);
}

using ArchivePaths::lstatPath;
using ArchivePaths::withoutTrailingSlashes;

// Everything below `dir`, depth first in name order, links not followed.
void walk(const QString &dir, const QByteArray &prefix, QList<Item> &out)
{
    QDir d(dir);
    QStringList names = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name);
    for (const QString &n : std::as_const(names)) {
        Item item;
        item.path = dir + QLatin1Char('/') + n;
        if (!lstatPath(item.path, item.st))
            continue;
        item.name = prefix + '/' + toBytes(n);
        out.append(item);
        if (S_ISDIR(item.st.st_mode))
            walk(item.path, item.name, out);
    }
}

QByteArray storedName(const QString &item, bool relativeToParent)
{
    if (relativeToParent)
        return toBytes(QFileInfo(item).fileName());
    QString p = QDir::cleanPath(item);
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return toBytes(p);
}

bool isNewer(const struct stat &st, const Rar5::Entry &stored)
{
    return !stored.mtime || qint64(st.st_mtime) > qint64(*stored.mtime);
}

} // namespace

std::optional<Options> parse(const QStringList &arguments, QString *error)
{
    auto bad = [error](const QString &why) -> std::optional<Options> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (arguments.isEmpty() || arguments.first() != QLatin1String("a"))
        return bad(QStringLiteral("the only command is \"a\""));
    Options o;
    int i = 1;
    for (; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--")) {
            ++i;
            break;
        }
        if (!a.startsWith(QLatin1Char('-')) || a.size() == 1)
            break;
        if (a == QLatin1String("-u"))
            o.update = true;
        else if (a == QLatin1String("-ep1"))
            o.relativeToParent = true;
        else if (a == QLatin1String("-m0"))
            ; // everything is stored
        else if (a.startsWith(QLatin1String("-p")) && a.size() > 2)
            o.password = a.mid(2).toUtf8();
        else
            return bad(QStringLiteral("unknown switch %1").arg(a));
    }
    if (i >= arguments.size())
        return bad(QStringLiteral("no archive named"));
    o.archive = arguments[i++];
    for (; i < arguments.size(); ++i)
        o.items.append(arguments[i]);
    if (o.items.isEmpty())
        return bad(QStringLiteral("no items named"));
    return o;
}

int run(const Options &options, const Print &out, const Print &err)
{
    // Every item first: a missing one stops the run before anything is written.
    QList<Item> items;
    for (const QString &raw : options.items) {
        Item top;
        top.path = withoutTrailingSlashes(raw);
        if (!lstatPath(top.path, top.st)) {
            err("Cannot find " + toBytes(raw) + "\n");
            return NoFiles;
        }
        top.name = storedName(top.path, options.relativeToParent);
        if (top.name.isEmpty() || top.name == "." || top.name == "..") {
            err("Cannot add " + toBytes(raw) + "\n");
            return NoFiles;
        }
        items.append(top);
        if (S_ISDIR(top.st.st_mode))
            walk(top.path, top.name, items);
    }

    const QString archive = options.archive;
    const QFileInfo archiveInfo(archive);
    const bool exists = archiveInfo.exists() || archiveInfo.isSymLink();
    Rar5::Reader old;
    if (exists) {
        // Only a RAR 5 archive is ever rewritten; anything else is left alone.
        if (!archiveInfo.isFile() || !old.open(archive)) {
            err("Cannot update " + toBytes(archive) + ": " + old.errorString().toUtf8() + "\n");
            return FatalError;
        }
        if (old.headersEncrypted()) {
            err("Cannot update " + toBytes(archive) + ": its headers are encrypted\n");
            return FatalError;
        }
    }
    const QString archiveCanonical = exists ? archiveInfo.canonicalFilePath() : QString();

    QHash<QByteArray, qsizetype> newByName;
    for (qsizetype i = 0; i < items.size(); ++i)
        newByName.insert(items[i].name, i);

    QSaveFile file(archive);
    if (!file.open(QIODevice::WriteOnly)) {
        err("Cannot create " + toBytes(archive) + ": " + file.errorString().toUtf8() + "\n");
        return FatalError;
    }
    Rar5::Writer writer(&file);
    writer.setPassword(options.password);
    out((exists ? "Updating archive " : "Creating archive ") + toBytes(archive) + "\n\n");

    auto failed = [&](const QString &why) {
        file.cancelWriting();
        err(why.toUtf8() + "\n");
        return FatalError;
    };
    if (!writer.begin())
        return failed(writer.errorString());

    QList<bool> handled(items.size(), false);
    auto addItem = [&](const Item &item) -> bool {
        const quint32 mtime = quint32(qMax<qint64>(0, item.st.st_mtime));
        const quint32 mode = quint32(item.st.st_mode);
        if (S_ISDIR(item.st.st_mode))
            return writer.addDirectory(item.name, mtime, mode);
        if (S_ISLNK(item.st.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(toBytes(item.path).constData(), target.data(), size_t(target.size()));
            if (n < 0)
                return false;
            target.resize(n);
            return writer.addSymlink(item.name, target, mtime, mode);
        }
        if (!S_ISREG(item.st.st_mode))
            return true; // devices, sockets and pipes have no contents to store
        QFile source(item.path);
        if (!source.open(QIODevice::ReadOnly))
            return false;
        if (!archiveCanonical.isEmpty() && QFileInfo(item.path).canonicalFilePath() == archiveCanonical)
            return true; // the archive itself is never stored in itself
        return writer.addFile(item.name, mtime, mode, &source, source.size());
    };
    auto report = [&](const Item &item, bool ok) {
        out("Adding    " + item.name + (ok ? "    OK \n" : "    FAILED\n"));
    };

    // Stored entries keep their places; a new item of the same name takes the
    // place of the stored one unless -u finds the stored one as new.
    for (const Rar5::Entry &e : old.entries()) {
        const auto it = newByName.constFind(e.name);
        if (e.headerType == Rar5::FileHeader && it != newByName.cend()) {
            const Item &item = items[*it];
            handled[*it] = true;
            if (!options.update || isNewer(item.st, e)) {
                const bool ok = addItem(item);
                report(item, ok);
                if (!ok)
                    return failed(QStringLiteral("Cannot add %1 %2").arg(item.path, writer.errorString()));
                continue;
            }
        } else if (e.headerType == Rar5::ServiceHeader && (e.name == "QO" || e.name == "RR")) {
            continue; // quick-open data and recovery records describe the old layout
        }
        if (!writer.addRaw(old.rawBlock(e)))
            return failed(writer.errorString());
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (handled[i])
            continue;
        const bool ok = addItem(items[i]);
        report(items[i], ok);
        if (!ok)
            return failed(QStringLiteral("Cannot add %1 %2").arg(items[i].path, writer.errorString()));
    }
    if (!writer.finish() || !file.commit())
        return failed(QStringLiteral("Cannot write %1 %2").arg(archive, file.errorString()));
    out("Done\n");
    return Success;
}

int main(const QStringList &arguments, const Print &out, const Print &err)
{
    QString why;
    const std::optional<Options> options = parse(arguments, &why);
    if (!options) {
        err("CreateRAR: " + why.toUtf8() + "\nUsage: CreateRAR a [-u] [-ep1] [-m0] [-p<password>] <archive> <items...>\n");
        return BadCommandLine;
    }
    return run(*options, out, err);
}

} // namespace RarCommand

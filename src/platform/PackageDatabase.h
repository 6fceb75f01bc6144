#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// Which installed package owns a path, as dpkg records it: the file lists
// ROOT/var/lib/dpkg/info/PACKAGE.list (ROOT empty on the real machine). The
// lists are read once, at the first question, and kept for the run.
//
// A path given below ROOT is asked about as the machine path it stands for,
// so a fake database under a test root answers for its fake tree.
class PackageDatabase
{
public:
    explicit PackageDatabase(QString root = {});
    ~PackageDatabase();
    PackageDatabase(const PackageDatabase &) = delete;
    PackageDatabase &operator=(const PackageDatabase &) = delete;

    // The machine's own database, shared by the whole process.
    static PackageDatabase &system();

    // Whether a dpkg database is there at all.
    bool available() const;
    // The package that lists `path` itself ("vim-common", "libc6:amd64");
    // empty when none does.
    QString owner(const QString &path) const;
    // Whether removing `path` would take a packaged file with it: a package
    // lists the path itself or anything below it.
    bool holdsPackagedFiles(const QString &path) const;

    const QString &root() const { return m_root; }

private:
    struct Entry {
        QByteArray path;
        quint32 package;
    };
    void load() const;
    QByteArray machinePath(const QString &path) const;

    QString m_root;
    mutable std::once_flag m_once;
    mutable bool m_available = false;
    mutable std::vector<Entry> m_entries; // sorted by path
    mutable std::vector<QString> m_packages;
};

#pragma once

#include <QList>
#include <QString>

#include <optional>

// The mounts of a mountinfo file, in its order.
class MountTable
{
public:
    struct Mount {
        QString mountPoint;
        QString fileSystemType;
        QString source;
    };

    static MountTable read(const QString &mountInfoPath);
    static MountTable parse(const QByteArray &text);

    // The mount now visible at `path` (the last one made there), if any.
    std::optional<Mount> mountAt(const QString &path) const;
    const QList<Mount> &mounts() const { return m_mounts; }

private:
    QList<Mount> m_mounts;
};

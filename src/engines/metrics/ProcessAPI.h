#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// An unknown CPU type.
constexpr qint32 CPU_TYPE_ANY = -1;

struct ProcessInfo {
    qint64 pid = 0;
    qint64 ppid = 0;
    qint64 pgid = 0;
    qint64 uid = 0;             // effective
    QString command;            // short name
    qint32 arch = CPU_TYPE_ANY; // 7, 0x1000007 (64-bit Intel), 12, 0x100000c (64-bit Arm), ...
    qint32 status = 0;          // 2 running, 3 sleeping, 4 stopped, 5 zombie
};

// Lists the running processes, one record per process, in ascending id
// order. A process whose details cannot be read (it ended meanwhile, or
// belongs to another user) still gives a record, with zeros where its
// details would be and arch CPU_TYPE_ANY; one log line counts those whose
// architecture could not be read.
class ProcessAPI
{
public:
    static QList<ProcessInfo> list();

private:
    static std::optional<qint32> arch(qint64 pid);
};

#pragma once

#include <QString>

#include <functional>

// The desktop's disk service (udisks2 on the system bus) for what the user
// may ask of a removable disk: unmounting one of its file systems. The
// service asks polkit, so a user needs no helper for it. Answers arrive on
// the calling thread's event loop, never before the call returns.
class DiskService
{
public:
    using Done = std::function<void(bool ok, const QString &error)>;
    // Unmounts the file system on `device` ("/dev/sdb1").
    static void unmount(const QString &device, Done done);
};

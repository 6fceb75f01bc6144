#pragma once

#include <QString>

#include <mutex>

// Base of the readers of kernel files under a root folder (empty: the
// machine's). current() is one process-wide reader of the machine, which
// tests may replace with a reader of a fixture tree or a fake.
template <typename Reader>
class MachineReader
{
public:
    static Reader &current()
    {
        static Reader machine;
        std::lock_guard lock(overrideMutex());
        return overridden() ? *overridden() : machine;
    }
    static void setCurrentForTesting(Reader *reader)
    {
        std::lock_guard lock(overrideMutex());
        overridden() = reader;
    }

    const QString &root() const { return m_root; }

protected:
    explicit MachineReader(QString root) : m_root(std::move(root))
    {
        while (m_root.endsWith(QLatin1Char('/')))
            m_root.chop(1);
    }

private:
    static std::mutex &overrideMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static Reader *&overridden()
    {
        static Reader *reader = nullptr;
        return reader;
    }

    QString m_root;
};

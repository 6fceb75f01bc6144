#include "core/Service.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <mutex>

namespace {

struct Table
{
    std::mutex mutex;
    QHash<qint64, int> entries;
    // Bumped under the lock on every write, so readers can tell that nothing changed.
    std::atomic<quint64> generation{0};
};

Table &table()
{
    static Table *t = new Table; // never destroyed: walkers may still read at exit
    return *t;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int> Service::ScanStatus::value(qint64 feature)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.constFind(feature);
    if (it == t.entries.constEnd())
        return std::nullopt;
    return *it;
}

void Service::ScanStatus::setValue(qint64 feature, int raw)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    t.entries.insert(feature, raw);
    t.generation.fetch_add(1, std::memory_order_release);
}

bool Service::ScanStatus::contains(qint64 feature)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    return t.entries.contains(feature);
}

bool Service::ScanStatus::Watch::isSuspended()
{
    Table &t = table();
    if (t.generation.load(std::memory_order_acquire) == m_seen)
        return m_suspended;
    std::lock_guard lock(t.mutex);
    m_seen = t.generation.load(std::memory_order_relaxed);
    const auto it = t.entries.constFind(m_feature);
    m_suspended = it != t.entries.constEnd() && *it == rawValue(ScanState::suspend);
    return m_suspended;
}

void Service::ScanStatus::resetForTesting()
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    t.entries.clear();
    t.generation.fetch_add(1, std::memory_order_release);
}

QString Service::handleURLToString(const QUrl &url)
{
    return handlleStringToString(QString::fromLatin1(url.toEncoded()));
}

QString Service::handlleStringToString(const QString &url)
{
    QString text = url;
    text.remove(QStringLiteral("file://"));
    text.replace(QStringLiteral("%20"), QStringLiteral(" "));

    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        if (i + 2 >= in.size())
            return {};
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0)
            return {};
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    if (!QByteArrayView(out).isValidUtf8())
        return {};
    return QString::fromUtf8(out);
}

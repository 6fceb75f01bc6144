// zentidy-bench seal [--no-check] FILE: seals FILE with the password
// container and opens it again, each into a file in a temporary folder beside
// FILE, checks that the bytes came back (unless told not to, for timing
// against peers that do not check), and prints throughput and peak memory.
// The times include the key derivation.
#include "BenchCommand.h"

#include "engines/crypto/PasswordContainer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

bool sameBytes(const QString &a, const QString &b)
{
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.size() != y.size())
        return false;
    while (!x.atEnd()) {
        const QByteArray block = x.read(1 << 20);
        if (block.isEmpty() || y.read(block.size()) != block)
            return false;
    }
    return true;
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

// Runs one direction; returns seconds, or a negative number on failure.
double timed(bool seal, const QString &from, const QString &to, const QString &passcode)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return -1;
    QElapsedTimer timer;
    timer.start();
    const auto status =
        seal ? PasswordContainer::encrypt(in, out, passcode) : PasswordContainer::decrypt(in, out, passcode);
    if (status != PasswordContainer::Status::Ok || !out.flush())
        return -1;
    out.close();
    return double(timer.nsecsElapsed()) / 1e9;
}

int run(const QStringList &arguments)
{
    QStringList rest = arguments;
    const bool check = !rest.removeOne(QStringLiteral("--no-check"));
    if (rest.size() != 1) {
        std::fprintf(stderr, "usage: zentidy-bench seal [--no-check] FILE\n");
        return 2;
    }
    const QString source = rest.first();
    // Next to the input, so both runs use the same disk.
    QTemporaryDir work(QFileInfo(source).absolutePath() + QStringLiteral("/zentidy-bench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot make a folder beside %s\n", qPrintable(source));
        return 1;
    }
    const QString sealed = work.filePath(QStringLiteral("sealed"));
    const QString opened = work.filePath(QStringLiteral("opened"));
    const QString passcode = QStringLiteral("bench passcode, not a secret");
    const qint64 bytes = QFileInfo(source).size();

    const double sealSeconds = timed(true, source, sealed, passcode);
    const double openSeconds = sealSeconds < 0 ? -1 : timed(false, sealed, opened, passcode);
    if (sealSeconds < 0 || openSeconds < 0) {
        std::fprintf(stderr, "sealing or opening failed\n");
        return 1;
    }
    const QJsonValue same = check ? QJsonValue(sameBytes(source, opened)) : QJsonValue();
    const auto costs = PasswordContainer::defaultCosts();
    const double mib = double(bytes) / (1024.0 * 1024.0);
    const QJsonObject line{
        {QStringLiteral("command"), QStringLiteral("seal")},
        {QStringLiteral("bytes"), bytes},
        {QStringLiteral("sealed_bytes"), QFileInfo(sealed).size()},
        {QStringLiteral("seal_seconds"), sealSeconds},
        {QStringLiteral("open_seconds"), openSeconds},
        {QStringLiteral("seal_mib_per_s"), mib / sealSeconds},
        {QStringLiteral("open_mib_per_s"), mib / openSeconds},
        {QStringLiteral("kdf_memory_mib"), double(costs.memLimit) / (1024.0 * 1024.0)},
        {QStringLiteral("chunk_kib"), double(costs.chunkSize) / 1024.0},
        {QStringLiteral("peak_rss_mib"), peakMiB()},
        {QStringLiteral("round_trip_identical"), same},
    };
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return same == QJsonValue(false) ? 1 : 0;
}

const BenchCommand seal("seal", "[--no-check] FILE", run);

} // namespace

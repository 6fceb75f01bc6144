// zentidy-bench packages [ROOT] [--stamped]: the package database's first
// reading of ROOT's dpkg lists (the machine's own without ROOT), as one
// JSON line: its wall and CPU time, how many lists and paths it took, and
// then the cost of a deed's question and of a question by path.
#include "BenchCommand.h"

#include "platform/PackageDatabase.h"

#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double cpuSeconds()
{
    struct timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int packages(const QStringList &arguments)
{
    QStringList rest = arguments;
    const bool stamped = rest.removeAll(QStringLiteral("--stamped")) > 0;
    if (rest.size() > 1) {
        std::fprintf(stderr, "usage: zentidy-bench packages [ROOT] [--stamped]\n");
        return 2;
    }
    const QString root = rest.value(0);
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    const PackageDatabase db(root, stamped ? PackageDatabase::Changes::Stamped : PackageDatabase::Changes::Watched);
    // A question by path waits for the first reading.
    const bool available = db.available();
    const qint64 firstMs = clock.elapsed();
    const double firstCpu = cpuSeconds() - cpu;

    // A deed's question about an unlisted file, as the helper asks it.
    const QByteArray folderPath = QFile::encodeName(root) + "/var/lib/dpkg";
    const int folder = ::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat item {};
    ::fstatat(folder, "status", &item, AT_SYMLINK_NOFOLLOW);
    constexpr int kQuestions = 2000;
    clock.restart();
    int held = 0;
    for (int i = 0; i < kQuestions; ++i)
        held += db.holdsPackagedFiles(folder, QByteArrayLiteral("status"), item) ? 1 : 0;
    const double deedUs = double(clock.nsecsElapsed()) / 1e3 / kQuestions;
    clock.restart();
    for (int i = 0; i < kQuestions; ++i)
        held += db.holdsPackagedFiles(root + QStringLiteral("/usr/share/doc")) ? 1 : 0;
    const double pathUs = double(clock.nsecsElapsed()) / 1e3 / kQuestions;
    ::close(folder);
    std::printf("{\"settled\":%s,", db.settled() ? "true" : "false");
    std::printf("\"root\":\"%s\",\"road\":\"%s\",\"available\":%s,\"first_read_ms\":%lld,\"first_read_cpu_s\":%.3f,"
                "\"snapshots\":%llu,\"deed_question_us\":%.2f,\"path_question_us\":%.2f,\"held\":%d}\n",
                qPrintable(root.isEmpty() ? QStringLiteral("/") : root), stamped ? "stamped" : "watched",
                available ? "true" : "false", static_cast<long long>(firstMs), firstCpu,
                static_cast<unsigned long long>(db.generation()), deedUs, pathUs, held);
    return 0;
}

const BenchCommand command("packages", "[ROOT] [--stamped]", packages);

} // namespace

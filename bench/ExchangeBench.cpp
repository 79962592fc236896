// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ExchangeBench.h"
#include "bench/BenchData.h"
#include "bench/BenchWindow.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Bench {
namespace {
// Status is the exit code of the --peak-of process, which passes on the tool's own. It stays -1
// when that process could not be started and waited for, or ended by a signal.
struct TToolRun {
    int Status = -1;
    double Ms = 0;
    double PeakMiB = 0;
    QByteArray Out;
};

// Runs argv[0] with its output in outFile (null: this process's) and waits for it; its peak
// resident memory in KiB (from the rusage of its end), -1 when it could not be run.
long SpawnAndWait(char* const* argv, const char* outFile, int& status) {
    const pid_t pid = ::fork();
    // The child only opens, redirects and execs. If execv returns it has failed, and _exit ends
    // the child without flushing the stdio buffers copied from the parent, which would print their
    // text twice.
    if (pid == 0) {
        // O_CLOEXEC drops this descriptor at the exec, while the copy dup2 puts on standard output
        // does not inherit the flag and stays open for the program.
        const int fd =
            outFile ? ::open(outFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
        if (fd >= 0)
            ::dup2(fd, STDOUT_FILENO);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    // wait4 reports on this one child, where getrusage(RUSAGE_CHILDREN) would give the largest
    // peak of all children waited for so far.
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return -1;
    return usage.ru_maxrss; // kilobytes on Linux
}

// Runs the tool with its output in a file, and reads its peak resident memory from the
// rusage of its end: the tool's own figure, measured from outside. The tool is started by a
// small process of this program (--peak-of): a process forked from this big one would count
// this one's memory at the fork as its own peak.
TToolRun RunTool(const QString& tool, const QStringList& args, const QString& outFile) {
    TToolRun run;
    const QString peakFile = outFile + QStringLiteral(".peak");
    // PeakOf counts on this order: after the flag come the peak file, the tool and the tool's
    // arguments.
    std::vector<QByteArray> bytes{QFile::encodeName(QCoreApplication::applicationFilePath()),
                                  QByteArrayLiteral("--peak-of"), QFile::encodeName(peakFile),
                                  QFile::encodeName(tool)};
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    // The pointers lead into the byte arrays, so `bytes` must be complete before they are taken
    // and stay unchanged until the spawn is over.
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    if (SpawnAndWait(argv.data(), QFile::encodeName(outFile).constData(), status) < 0)
        return run;
    // The time includes the start of the small process in between as well as the tool's own run.
    run.Ms = double(timer.nsecsElapsed()) / 1e6;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // PeakOf writes KiB, so 51200 in the file becomes 50 MiB.
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly))
        run.PeakMiB = peak.readAll().trimmed().toDouble() / 1024;
    QFile f(outFile);
    if (f.open(QIODevice::ReadOnly))
        run.Out = f.readAll();
    return run;
}
} // namespace

// Each format makes a round trip: export, a new catalogue, import into it, and a comparison of the
// imported count with `docs`. A failed step sets Wrong but the remaining formats still run; the
// peaks returned are the largest over the formats.
TExchangeFigures MeasureExchange(const QString& catalogue, int docs, const QString& size,
                                 const QString& toolArg) {
    TExchangeFigures figures;
    bool& wrong = figures.Wrong;
    double& exportPeak = figures.ExportPeakMiB;
    double& importPeak = figures.ImportPeakMiB;
    const QString tool = toolArg.isEmpty()
                             ? QCoreApplication::applicationDirPath() + QStringLiteral("/ferlax-db")
                             : toolArg;
    if (!QFileInfo(tool).isExecutable()) {
        std::fprintf(stderr, "ferlax-bench: %s is no program\n", qPrintable(tool));
        wrong = true;
        return figures;
    }
    QTemporaryDir dir;
    // Every run truncates and reuses this file, which works because RunTool reads it back before
    // the next run starts.
    const QString log = dir.path() + QStringLiteral("/out.txt");
    // Without the multiline option ^ matches only at the very start of the output.
    const QRegularExpression imported(QStringLiteral("^imported (\\d+) shortcut"));
    for (const char* format : {"json", "xbel", "csv"}) {
        const QString file = dir.path() + QStringLiteral("/export.") + QLatin1String(format);
        const TToolRun out = RunTool(tool, {QStringLiteral("export"), catalogue, file}, log);
        if (out.Status != 0) {
            std::fprintf(stderr, "ferlax-bench: export as %s failed (%d)\n", format, out.Status);
            wrong = true;
        }
        // %1 takes the operation and %2 the measure, so json at size 100k gives
        // export_json_100k_ms.
        const QString name = QStringLiteral("%1_") + QLatin1String(format) + QLatin1Char('_') +
                             size + QStringLiteral("_%2");
        Figure(name.arg(QStringLiteral("export"), QStringLiteral("ms")), out.Ms, "ms");
        Figure(name.arg(QStringLiteral("export"), QStringLiteral("peak_mb")), out.PeakMiB, "MiB");
        Figure(name.arg(QStringLiteral("export"), QStringLiteral("file_mb")),
               double(QFileInfo(file).size()) / (1024 * 1024), "MiB");
        exportPeak = std::max(exportPeak, out.PeakMiB);

        const QString to = dir.path() + QStringLiteral("/to-") + QLatin1String(format);
        if (RunTool(tool, {QStringLiteral("create"), to}, log).Status != 0)
            wrong = true;
        const TToolRun in = RunTool(tool, {QStringLiteral("import"), to, file}, log);
        const auto m = imported.match(QString::fromUtf8(in.Out));
        if (in.Status != 0 || !m.hasMatch() || m.captured(1).toInt() != docs) {
            std::fprintf(stderr, "ferlax-bench: import of the %s export failed (%d): %s\n", format,
                         in.Status, in.Out.constData());
            wrong = true;
        }
        Figure(name.arg(QStringLiteral("import"), QStringLiteral("ms")), in.Ms, "ms");
        Figure(name.arg(QStringLiteral("import"), QStringLiteral("peak_mb")), in.PeakMiB, "MiB");
        importPeak = std::max(importPeak, in.PeakMiB);
        // Removing both here keeps no more than one format's export and catalogue on disk at a
        // time.
        QDir(to).removeRecursively();
        QFile::remove(file);
    }
    return figures;
}

// Here argv[0] is the peak file and argv[1] the tool. The rest goes to execv as it stands, so the
// array must end in a null pointer.
int PeakOf(int argc, char** argv) {
    if (argc < 2)
        return 2;
    // this process's standard output is the tool's output file already
    int status = 0;
    const long peakKb = SpawnAndWait(argv + 1, nullptr, status);
    if (FILE* peak = std::fopen(argv[0], "w")) {
        std::fprintf(peak, "%ld\n", peakKb);
        std::fclose(peak);
    }
    // 127 means the tool could not be started or waited for, 1 that a signal ended it; otherwise
    // its own exit code reaches RunTool.
    return peakKb < 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Only a failed step makes the result 1; a missed memory goal is printed and leaves it 0.
int ExchangeBench(int docs, const QString& tool) {
    QTemporaryDir dir;
    MakeRealCatalogue(dir.path(), docs, 100);
    // 2000000 becomes 2m, 100000 becomes 100k and 1500 stays 1500.
    const QString size =
        docs % 1000000 == 0 ? QStringLiteral("%1m").arg(docs / 1000000) : Count(docs);
    const TExchangeFigures figures = MeasureExchange(dir.path(), docs, size, tool);
    const double exportPeak = figures.ExportPeakMiB, importPeak = figures.ImportPeakMiB;
    std::printf("ratios: export_%s_peak_mb=%.0f import_%s_peak_mb=%.0f\n", qPrintable(size),
                exportPeak, qPrintable(size), importPeak);
    // Each missed name brings its own leading space, so the line ends right after the colon when
    // both goals are met.
    QString missed;
    if (!(exportPeak <= 100))
        missed += QStringLiteral(" export_") + size + QStringLiteral("_peak_mb");
    if (!(importPeak <= 100))
        missed += QStringLiteral(" import_") + size + QStringLiteral("_peak_mb");
    std::printf("goals: export_%s_peak_mb<=100 import_%s_peak_mb<=100\nmissed:%s\n",
                qPrintable(size), qPrintable(size), qPrintable(missed));
    return figures.Wrong ? 1 : 0;
}

} // namespace Bench

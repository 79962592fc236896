// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the files that shortcuts point at exist, found out away from the interface thread. A
// few worker threads of a low priority ask the file system; a path whose answer does not come
// within the time limit (a mount that does not answer) counts as unanswered, its worker is left
// to end on its own and a new one takes its place, so one dead mount never holds up the other
// paths. The answers reach the checker's own thread in batches, through a queued signal.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

enum class TTargetState : quint8 {
    Unchecked,  // no answer yet
    Exists,     // something is at the path
    Missing,    // nothing is there (no such file, or a part of the path is no folder)
    Unanswered, // the file system did not answer in time, or refused to say
};

struct TTargetResult {
    quint64 Generation = 0;
    int Key = 0;    // the caller's name for the path (a shortcut ID)
    int Place = -1; // the caller's note of where the path came from, as it was given
    QString Path;
    TTargetState State = TTargetState::Unchecked;
};

class TPathChecker : public QObject {
    Q_OBJECT
public:
    // How a path is asked about: 0 when something is there, else the errno of the failed
    // stat(). The program uses stat() itself; tests put a function here that can be made to
    // hang, before a checker is made.
    using TStatFunction = std::function<int(const QByteArray& path)>;
    static void SetStatFunction(TStatFunction stat);
    static int Stat(const QByteArray& path);

    explicit TPathChecker(QObject* parent = nullptr, int workers = 4, int timeoutMs = 1000);
    ~TPathChecker() override;

    // The paths go to the end of the queue under this generation. With firstPlace >= 0 the
    // answer for paths[i] carries firstPlace + i as its Place (-1 otherwise).
    void Check(quint64 generation, const QVector<QPair<int, QString>>& paths, int firstPlace = -1);
    // The paths not yet taken by a worker are dropped.
    void CancelQueued();
    // Paths queued or being asked about.
    int Pending() const;

Q_SIGNALS:
    void Checked(const QVector<TTargetResult>& results);

private:
    struct TShared;
    std::shared_ptr<TShared> FShared;
    QTimer FWatch;
    int FTimeoutMs;
    void Flush();
    void Watch();
};

// Runs work on a thread of its own while the calling thread's events go on (the window keeps
// painting); nothing when the work did not end within timeoutMs (it is left to end on its own)
// or when cancel was set meanwhile. timeoutMs < 0: no time limit.
std::optional<QStringList> RunAside(std::function<QStringList()> work, int timeoutMs,
                                    const std::atomic<bool>* cancel = nullptr);
// The nearest folder of path that exists (the path's own folder, else the one above, …), found
// with the checker's stat; nothing when none answers within a second.
std::optional<QString> NearestExistingFolder(const QString& path);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout without a session manager, kill, Ctrl+C in the
// terminal) end the program as a close that asks nothing; one that was ignored when the program
// started (nohup) stays ignored. The handler only writes the signal's
// number to a pipe; the pipe is read in the event loop, where the given action runs once.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Takes over the three signals until destroyed (then they end the program as before). One
    // object at a time.
    explicit TTerminationSignals(std::function<void()> action, QObject* parent = nullptr);
    ~TTerminationSignals() override;

    // False when the pipe or a handler could not be set up; the signals then act as they did.
    bool Installed() const { return FInstalled; }

private:
    std::function<void()> FAction;
    QSocketNotifier* FNotifier = nullptr;
    bool FInstalled = false;
    bool FDone = false;
    unsigned FTaken = 0; // bit n: the handler of signal n is ours
    void Arrived();
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Signals.h"
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};
int Pipe[2] = {-1, -1};

extern "C" void NoteSignal(int number) {
    const int saved = errno;
    const char byte = char(number);
    // a full pipe already holds a signal that has not been read: nothing is lost
    if (::write(Pipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> action, QObject* parent)
    : QObject(parent), FAction(std::move(action)) {
    if (Pipe[0] >= 0 || ::pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    FNotifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::Arrived);
    struct sigaction sa {};
    sa.sa_handler = NoteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    FInstalled = true;
    for (int number : Handled) {
        // a signal ignored by whoever started the program (nohup) stays ignored
        struct sigaction old {};
        if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        FInstalled = ::sigaction(number, &sa, nullptr) == 0 && FInstalled;
        FTaken |= 1 << number;
    }
}

TTerminationSignals::~TTerminationSignals() {
    if (!FNotifier)
        return;
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int number : Handled)
        if (FTaken & (1 << number))
            ::sigaction(number, &sa, nullptr);
    delete FNotifier;
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

void TTerminationSignals::Arrived() {
    char bytes[64];
    while (::read(Pipe[0], bytes, sizeof bytes) > 0) {
    }
    // a second signal during the close changes nothing
    if (FDone)
        return;
    FDone = true;
    if (FAction)
        FAction();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A driver for the recycle bin's kill test: puts a group with its content and a shortcut into
// the bin, then restores everything, through the real store, and kills itself (SIGKILL) at the
// K-th step it takes on the disk: a file opened, written, synced or deleted. Run with K = 1, 2,
// … it is killed once at every such step of the commits over the three files; a run that
// reaches its end exits 0.
//
//   ferlax-binkilldriver DBDIR K

#include "catalog/history/Bin.h"
#include "catalog/store/Session.h"
#include <QCoreApplication>
#include <csignal>
#include <cstring>
#include <sqlite3.h>

namespace {
long Steps = 0;
long KillAt = 0;
sqlite3_vfs* Real = nullptr;

void Step() {
    if (++Steps == KillAt)
        std::raise(SIGKILL);
}

struct TFile {
    sqlite3_file Base;
    sqlite3_file* Real; // follows this struct in the same allocation
};

sqlite3_file* R(sqlite3_file* f) {
    return reinterpret_cast<TFile*>(f)->Real;
}

int Close(sqlite3_file* f) {
    return R(f)->pMethods ? R(f)->pMethods->xClose(R(f)) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    return R(f)->pMethods->xRead(R(f), p, n, at);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    Step();
    return R(f)->pMethods->xWrite(R(f), p, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    Step();
    return R(f)->pMethods->xTruncate(R(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    Step();
    return R(f)->pMethods->xSync(R(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return R(f)->pMethods->xFileSize(R(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return R(f)->pMethods->xLock(R(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return R(f)->pMethods->xUnlock(R(f), level);
}
int CheckReserved(sqlite3_file* f, int* out) {
    return R(f)->pMethods->xCheckReservedLock(R(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return R(f)->pMethods->xFileControl(R(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return R(f)->pMethods->xSectorSize(R(f));
}
int Characteristics(sqlite3_file* f) {
    return R(f)->pMethods->xDeviceCharacteristics(R(f));
}

// Version 1 of the methods: no shared memory, so no write-ahead log, which the catalogue's
// files never use.
const sqlite3_io_methods Methods = {
    1,       Close,         Read,        Write,      Truncate,        Sync,    FileSize, Lock,
    Unlock,  CheckReserved, FileControl, SectorSize, Characteristics, nullptr, nullptr,  nullptr,
    nullptr, nullptr,       nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    Step();
    auto* file = reinterpret_cast<TFile*>(f);
    file->Real = reinterpret_cast<sqlite3_file*>(file + 1);
    std::memset(file->Real, 0, size_t(Real->szOsFile));
    const int rc = Real->xOpen(Real, name, file->Real, flags, outFlags);
    file->Base.pMethods = file->Real->pMethods ? &Methods : nullptr;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    Step();
    return Real->xDelete(Real, name, syncDir);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    Real = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs vfs = *Real;
    vfs.zName = "kill-steps";
    vfs.szOsFile = int(sizeof(TFile)) + Real->szOsFile;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    sqlite3_vfs_register(&vfs, 1);
    KillAt = std::atol(argv[2]);
    TSession::Default().Start(400);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    try {
        Bin::PutGroup(dir, 2);
        Bin::PutShortcuts(dir, {4});
        QVector<qint64> entries;
        for (const Bin::TEntry& e : Bin::List(dir))
            entries << e.Id;
        const Bin::TRestoreResult back = Bin::Restore(dir, entries);
        return back.Refused.isEmpty() && back.Restored.size() == 2 ? 0 : 1;
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
}

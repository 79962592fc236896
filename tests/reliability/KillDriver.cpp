// SPDX-License-Identifier: GPL-3.0-or-later
// A driver for the kill test: adds, edits, moves and deletes groups and shortcuts through the
// table store, forever, and keeps a log of every change. Before each post or delete it writes
// what it is about to do ("I"), after the call returned what the row now holds ("C"); each log
// line is on disk (fsync) before the driver goes on.
//
//   ferlax-killdriver DBDIR LOGFILE SEED

#include "catalog/store/Table.h"
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
int LogFd = -1;

QByteArray B64(const QString& s) {
    return s.toUtf8().toBase64();
}

// Every line ends with " $": a kill can cut a long write short (the kernel stops between pages
// for a fatal signal), and a line without its end mark is such a fragment.
void Log(const QByteArray& line) {
    QByteArray out = line + " $\n";
    const char* p = out.constData();
    qsizetype left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(LogFd, p, size_t(left));
        if (n <= 0)
            std::abort();
        p += n;
        left -= n;
    }
    ::fsync(LogFd);
}

// Text the catalogue must keep exactly: markup, entities, control characters, right-to-left
// marks, emoji (surrogate pairs) and long runs.
QString Text(QRandomGenerator& rng, int maxLength) {
    static const QStringList pieces{QStringLiteral("<b>жирный</b>"),
                                    QStringLiteral("<img src=x onerror=1>"),
                                    QStringLiteral("&amp;"),
                                    QStringLiteral("\t"),
                                    QStringLiteral("\n"),
                                    QStringLiteral("\u200F\u202Eשלום"),
                                    QStringLiteral("😀👍🏽"),
                                    QStringLiteral("Ярлык"),
                                    QStringLiteral(" "),
                                    QStringLiteral("'; DROP TABLE Docs; --"),
                                    QStringLiteral("\"q\""),
                                    QStringLiteral("$(touch x)")};
    QString s;
    const int parts = int(rng.bounded(1, 6));
    for (int i = 0; i < parts; ++i)
        s += pieces[int(rng.bounded(quint32(pieces.size())))];
    if (rng.bounded(8) == 0)
        s += QString(int(rng.bounded(100, 3000)), QChar(u'ж'));
    return maxLength > 0 ? s.left(maxLength) : s;
}

QByteArray GroupState(TTable& t) {
    return "group " + QByteArray::number(t.FieldByName(QStringLiteral("ID")).AsInteger()) + ' ' +
           QByteArray::number(t.FieldByName(QStringLiteral("Parent")).AsInteger()) + ' ' +
           B64(t.FieldByName(QStringLiteral("Name")).AsString());
}

QByteArray DocState(TTable& t) {
    return "doc " + QByteArray::number(t.FieldByName(QStringLiteral("ID")).AsInteger()) + ' ' +
           QByteArray::number(t.FieldByName(QStringLiteral("GroupID")).AsInteger()) + ' ' +
           B64(t.FieldByName(QStringLiteral("Name")).AsString()) + ' ' +
           B64(t.FieldByName(QStringLiteral("Path")).AsString()) + ' ' +
           B64(t.FieldByName(QStringLiteral("Notes")).AsString());
}

std::vector<int> Ids(TTable& t) {
    std::vector<int> ids;
    for (t.First(); !t.Eof(); t.Next())
        ids.push_back(t.FieldByName(QStringLiteral("ID")).AsInteger());
    return ids;
}

int Pick(QRandomGenerator& rng, const std::vector<int>& ids) {
    return ids[size_t(rng.bounded(quint32(ids.size())))];
}

void Forget(std::vector<int>& ids, int id) {
    std::erase(ids, id);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: ferlax-killdriver DBDIR LOGFILE SEED\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    LogFd = ::open(argv[2], O_RDWR | O_APPEND | O_CREAT, 0644);
    if (LogFd < 0)
        return 1;
    // A fragment left by the last kill gets its own line, so it cannot run into this run's lines.
    char last = '\n';
    const off_t size = ::lseek(LogFd, 0, SEEK_END);
    if (size > 0 && ::pread(LogFd, &last, 1, size - 1) == 1 && last != '\n' &&
        ::write(LogFd, "\n", 1) != 1)
        return 1;
    QRandomGenerator rng(quint32(QByteArray(argv[3]).toUInt()));

    TTable groups, docs;
    groups.DatabaseName = dir;
    groups.TableName = QStringLiteral("Group.db");
    docs.DatabaseName = dir;
    docs.TableName = QStringLiteral("Docs.db");
    groups.Open();
    docs.Open();
    std::vector<int> groupIds = Ids(groups), docIds = Ids(docs);
    Log("start");

    for (;;) {
        const int op = int(rng.bounded(100));
        if (op < 10 || groupIds.empty()) { // add a group
            groups.Append();
            groups.FieldByName(QStringLiteral("Parent"))
                .SetAsInteger(groupIds.empty() ? 0 : Pick(rng, groupIds));
            groups.FieldByName(QStringLiteral("Name")).SetAsString(Text(rng, 0));
            Log("I add " + GroupState(groups));
            groups.Post();
            Log("C add " + GroupState(groups));
            groupIds.push_back(groups.FieldByName(QStringLiteral("ID")).AsInteger());
        } else if (op < 15) { // rename or move a group
            const int id = Pick(rng, groupIds);
            if (!groups.Locate(QStringLiteral("ID"), id))
                return 3;
            groups.Edit();
            if (rng.bounded(2))
                groups.FieldByName(QStringLiteral("Name")).SetAsString(Text(rng, 0));
            else
                groups.FieldByName(QStringLiteral("Parent")).SetAsInteger(Pick(rng, groupIds));
            Log("I edit " + GroupState(groups));
            groups.Post();
            Log("C edit " + GroupState(groups));
        } else if (op < 18 && groupIds.size() > 3) { // delete a group
            const int id = Pick(rng, groupIds);
            if (!groups.Locate(QStringLiteral("ID"), id))
                return 3;
            Log("I del group " + QByteArray::number(id));
            groups.Delete();
            Log("C del group " + QByteArray::number(id));
            Forget(groupIds, id);
        } else if (op < 55 || docIds.empty()) { // add a shortcut
            docs.Append();
            docs.FieldByName(QStringLiteral("GroupID"))
                .SetAsInteger(rng.bounded(5) == 0 ? -1 : Pick(rng, groupIds));
            docs.FieldByName(QStringLiteral("Name")).SetAsString(Text(rng, 0));
            docs.FieldByName(QStringLiteral("Path"))
                .SetAsString(QStringLiteral("/home/u/") + Text(rng, 200));
            docs.FieldByName(QStringLiteral("Notes")).SetAsString(Text(rng, 0));
            Log("I add " + DocState(docs));
            docs.Post();
            Log("C add " + DocState(docs));
            docIds.push_back(docs.FieldByName(QStringLiteral("ID")).AsInteger());
        } else if (op < 85) { // edit or move a shortcut
            const int id = Pick(rng, docIds);
            if (!docs.Locate(QStringLiteral("ID"), id))
                return 3;
            docs.Edit();
            switch (rng.bounded(3)) {
            case 0:
                docs.FieldByName(QStringLiteral("GroupID")).SetAsInteger(Pick(rng, groupIds));
                break;
            case 1:
                docs.FieldByName(QStringLiteral("Name")).SetAsString(Text(rng, 0));
                break;
            default:
                docs.FieldByName(QStringLiteral("Notes")).SetAsString(Text(rng, 0));
                docs.FieldByName(QStringLiteral("Path"))
                    .SetAsString(QStringLiteral("/srv/") + Text(rng, 100));
            }
            Log("I edit " + DocState(docs));
            docs.Post();
            Log("C edit " + DocState(docs));
        } else { // delete a shortcut
            const int id = Pick(rng, docIds);
            if (!docs.Locate(QStringLiteral("ID"), id))
                return 3;
            Log("I del doc " + QByteArray::number(id));
            docs.Delete();
            Log("C del doc " + QByteArray::number(id));
            Forget(docIds, id);
        }
    }
}

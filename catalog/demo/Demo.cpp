// SPDX-License-Identifier: GPL-3.0-or-later
// The demonstration catalogue: a reproducible tree of groups with shortcuts to real files.

#include "catalog/demo/DemoFiles.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/DatabaseError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <SQLiteCpp/SQLiteCpp.h>
#include <random>

namespace Catalog {
namespace {
// Builds a demonstration catalogue: sample files from DemoFiles, a table with a tree of groups and
// a table of shortcuts to the files. CreateDemo refuses a folder already in use, makes everything
// in a temporary folder and renames the results into place. It notes what has been moved, so that
// a failure can take it back. Random choices come from one generator seeded with options.Seed, so
// a draw added to or removed from the code shifts the values of all rows after it.
const char* const GroupWords[] = {
    "Договоры",   "Отчёты",      "Проекты",  "Счета",       "Переписка", "Фотографии",
    "Музыка",     "Видео",       "Кадры",    "Бухгалтерия", "Архив",     "Налоги",
    "Поставщики", "Клиенты",     "Шаблоны",  "Презентации", "Учёба",     "Дом",
    "Ремонт",     "Путешествия", "Здоровье", "Автомобиль",  "Сметы",     "Чертежи"};
const char* const DocWords[] = {"Договор",  "Отчёт",   "Счёт",      "Акт",    "Письмо",  "Смета",
                                "Протокол", "Справка", "Заявка",    "План",   "Выписка", "Приказ",
                                "Реестр",   "Расчёт",  "Фото",      "Запись", "Список",  "Сводка",
                                "Заметка",  "Каталог", "Инструкция"};
const char* const NoteLines[] = {
    "Проверить до конца месяца.",    "Копия отправлена бухгалтеру.", "Оригинал в сейфе.",
    "Согласовано с руководителем.",  "Нужна подпись директора.",     "<b>Важно</b>: не удалять.",
    "Последняя редакция от января.", "Сверить с прошлым годом."};

// Takes one number from the generator. The array length comes from the argument's type, so a word
// can be added without touching a count, though the same seed then picks other words. The standard
// fixes the output of mt19937 but not that of its distributions, which makes the plain remainder
// repeatable across libraries.
template <size_t N> const char* Pick(std::mt19937& rng, const char* const (&words)[N]) {
    return words[rng() % N];
}

// The width counts QChars, so a Cyrillic letter is one and not two as in UTF-8. With the present
// word lists a group name has at most 16 and a shortcut name at most 22, below the 30 passed here.
QString Cut(const QString& s, int width) {
    return s.left(width);
}
} // namespace

void CreateDemo(const QString& workDir, const TDemoOptions& options) {
    // Zero is allowed for both. Without groups every shortcut gets the group -1.
    if (options.Groups < 0 || options.Docs < 0)
        throw EDatabaseError(
            QStringLiteral("The numbers of groups and shortcuts cannot be negative"));
    const QString base = QDir::cleanPath(QDir(workDir).absolutePath());
    const QString dbDir = base + QStringLiteral("/DB");
    const QString filesDir = base + QStringLiteral("/files");
    // The tables are looked for both in the DB folder and in the base folder itself, and finding a
    // single one stops the run before anything is created.
    for (const QString& f :
         {dbDir + QStringLiteral("/Group.db"), dbDir + QStringLiteral("/Docs.db"),
          base + QStringLiteral("/Group.db"), base + QStringLiteral("/Docs.db")})
        if (Exists(f))
            throw EDatabaseError(QStringLiteral("%1 already holds a catalogue").arg(base));
    if (Exists(filesDir) && !QDir(filesDir).isEmpty())
        throw EDatabaseError(QStringLiteral("%1 already exists and is not empty").arg(filesDir));
    if (!QDir().mkpath(base))
        throw EDatabaseError(QStringLiteral("Cannot create the folder %1").arg(base));

    // Everything is made in a temporary folder beside, then moved into place.
    const QString tmp = base + QStringLiteral("/.ferlax-demo-") +
                        QUuid::createUuid().toString(QUuid::Id128).left(12);
    // Noted before the moves, as they decide how to move: a DB folder that exists is kept and
    // receives two files, while a missing one arrives as a whole by renaming.
    const bool dbDirExisted = Exists(dbDir);
    const bool filesDirExisted = Exists(filesDir);
    QStringList moved;
    try {
        if (!QDir().mkpath(tmp + QStringLiteral("/files")))
            throw EDatabaseError(QStringLiteral("Cannot create the folder %1").arg(tmp));
        const QList<DemoFiles::TDemoFile> files = DemoFiles::All();
        QStringList targets;
        for (const DemoFiles::TDemoFile& file : files) {
            QString name = file.Name;
            // A trailing slash marks a folder. It gets a text file of its own, so that it does not
            // stand empty.
            const bool folder = name.endsWith(QLatin1Char('/'));
            if (folder)
                name.chop(1);
            const QString path = tmp + QStringLiteral("/files/") + name;
            if (folder) {
                if (!QDir().mkpath(path))
                    throw EDatabaseError(QStringLiteral("Cannot create %1").arg(path));
                QFile inner(path + QStringLiteral("/Прочти меня.txt"));
                if (!inner.open(QIODevice::WriteOnly) || inner.write("Папка с документами.\n") < 0)
                    throw EDatabaseError(QStringLiteral("Cannot write %1").arg(inner.fileName()));
            } else {
                QFile out(path);
                // The flush is checked as well, since written bytes may still lie in the buffer
                // and a full disk would show only there.
                if (!out.open(QIODevice::WriteOnly) ||
                    out.write(file.Content) != file.Content.size() || !out.flush())
                    throw EDatabaseError(QStringLiteral("Cannot write %1").arg(path));
            }
            // The path stored in Docs never names the temporary folder. With StoredBase set it can
            // differ from where the files are really written.
            targets << (options.StoredBase.isEmpty() ? base : options.StoredBase) +
                           QStringLiteral("/files/") + name;
        }

        CreateTables(tmp + QStringLiteral("/DB"));
        std::mt19937 rng(options.Seed);
        QList<int> depth{0}; // depth by group ID, index 0 unused
        {
            // The block closes the database before its file is renamed below, which some platforms
            // refuse for an open file.
            SQLite::Database db((tmp + QStringLiteral("/DB/Group.db")).toStdString(),
                                SQLite::OPEN_READWRITE);
            // Without a transaction SQLite would commit each row by itself, which is far slower.
            // If an exception passes, the destructor rolls back.
            SQLite::Transaction tr(db);
            SQLite::Statement st(db, "INSERT INTO \"Group\"(Parent, Name) VALUES(?, ?)");
            // The INSERT leaves ID to the database, and the tree holds together only if the rows
            // are numbered 1, 2, 3 in step with id.
            for (int id = 1; id <= options.Groups; ++id) {
                // About a third at the top level; the others under an earlier group, at most
                // four levels deep.
                int parent = 0;
                // The first group has no earlier one to go under, and the next line would divide
                // by zero for it.
                if (id > 1 && rng() % 3 != 0) {
                    // Gives 1 to id - 1, so a parent is always inserted before its children and no
                    // cycle can arise. For id 5 the choice is 1 to 4.
                    parent = int(1 + rng() % quint32(id - 1));
                    if (depth[parent] >= 4)
                        parent = 0;
                }
                // A group under a parent at depth 3 gets 4. One that drew a parent at depth 4 was
                // sent to the top level and gets 1.
                depth << (parent ? depth[parent] + 1 : 1);
                // About half of the names get a year, from 2015 to 2024.
                const QString name = Cut(
                    QString::fromUtf8(Pick(rng, GroupWords)) +
                        (rng() % 2 ? QStringLiteral(" %1").arg(2015 + int(rng() % 10)) : QString()),
                    30);
                st.bind(1, parent);
                st.bind(2, name.toStdString());
                st.exec();
                st.reset();
            }
            tr.commit();
        }
        {
            SQLite::Database db((tmp + QStringLiteral("/DB/Docs.db")).toStdString(),
                                SQLite::OPEN_READWRITE);
            SQLite::Transaction tr(db);
            SQLite::Statement st(db,
                                 "INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(?,?,?,?)");
            for (int i = 1; i <= options.Docs; ++i) {
                // About five shortcuts in a hundred belong to no group and get -1.
                const quint32 r = rng() % 100;
                const int group =
                    (options.Groups == 0 || r < 5) ? -1 : int(1 + rng() % quint32(options.Groups));
                // About one in fifty points to a file that is not created, so the catalogue also
                // shows a broken shortcut.
                const bool missing = rng() % 50 == 0;
                // Drawn for a missing file too. The list from DemoFiles::All is fixed and not
                // empty, so the remainder has a divisor.
                const int file = int(rng() % quint32(targets.size()));
                const QString path =
                    missing ? (options.StoredBase.isEmpty() ? base : options.StoredBase) +
                                  QStringLiteral("/files/Удалённые/Документ %1.txt").arg(i)
                            : targets[file];
                const QString name =
                    Cut(QStringLiteral("%1 №%2").arg(QString::fromUtf8(Pick(rng, DocWords))).arg(i),
                        30);
                QStringList notes;
                const int lines = int(rng() % 4); // none to three lines
                for (int k = 0; k < lines; ++k)
                    notes << QString::fromUtf8(Pick(rng, NoteLines));
                // Without note lines the join gives an empty string, so Notes is stored as empty
                // text and not as NULL.
                st.bind(1, group);
                st.bind(2, name.toStdString());
                st.bind(3, path.toStdString());
                st.bind(4, notes.join(QLatin1Char('\n')).toStdString());
                st.exec();
                st.reset();
            }
            tr.commit();
        }

        // Into place: the files folder, then the two tables.
        if (filesDirExisted)
            QDir().rmdir(filesDir); // empty, checked above
        // The name must be free for the rename, hence the removal of an empty folder above. The
        // temporary folder lies inside base, so nothing has to be copied to another disk.
        if (!QDir().rename(tmp + QStringLiteral("/files"), filesDir))
            throw EDatabaseError(QStringLiteral("Cannot create %1").arg(filesDir));
        // Added only after the move has succeeded, so the handlers below delete nothing that was
        // there before.
        moved << filesDir;
        if (!dbDirExisted) {
            if (!QDir().rename(tmp + QStringLiteral("/DB"), dbDir))
                throw EDatabaseError(QStringLiteral("Cannot create %1").arg(dbDir));
            moved << dbDir;
        } else {
            // QFile::rename does not overwrite, so a table that has appeared since the check above
            // makes this fail and is kept.
            for (const char* table : {"/Group.db", "/Docs.db"}) {
                if (!QFile::rename(tmp + QStringLiteral("/DB") + QLatin1String(table),
                                   dbDir + QLatin1String(table)))
                    throw EDatabaseError(
                        QStringLiteral("Cannot create %1").arg(dbDir + QLatin1String(table)));
                moved << dbDir + QLatin1String(table);
            }
        }
        QDir(tmp).removeRecursively();
    } catch (const SQLite::Exception& e) {
        // Takes back the finished moves, which may be folders or single files, and then drops the
        // temporary folder. SQLite errors are turned into EDatabaseError; others go on unchanged
        // from the next handler.
        for (const QString& m : moved)
            QFileInfo(m).isDir() ? void(QDir(m).removeRecursively()) : void(QFile::remove(m));
        QDir(tmp).removeRecursively();
        throw EDatabaseError(QStringLiteral("%1: %2").arg(base, QString::fromUtf8(e.what())));
    } catch (...) {
        for (const QString& m : moved)
            QFileInfo(m).isDir() ? void(QDir(m).removeRecursively()) : void(QFile::remove(m));
        QDir(tmp).removeRecursively();
        throw;
    }
}

} // namespace Catalog

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared test fixtures: a real catalogue in a temporary folder, and the platform services that
// cannot exist on this desktop or that a test answers itself.

#include "catalog/store/Catalog.h"
#include "platform/Platform.h"
#include "support/Rows.h"
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <vector>

// The store's wait for a file another connection holds, in the tests: short, so that a test of
// a refused write does not wait the program's seconds.
constexpr int TestBusyTimeoutMs = 300;

struct TRecordedMessage {
    QString Kind; // "error" or "question"
    QString Text;
    QString Caption;
};

// Records every message box and answers questions from a script (default: "&Да").
class TScriptedMessages : public IMessageDialog {
public:
    QList<TRecordedMessage> Log;
    QList<bool> Answers;
    bool DefaultAnswer = true;
    void Error(const QString& text, const QString& caption) override {
        Log.append({QStringLiteral("error"), text, caption});
    }
    bool Question(const QString& text) override {
        Log.append({QStringLiteral("question"), text, QStringLiteral("Подтверждение")});
        return Answers.isEmpty() ? DefaultAnswer : Answers.takeFirst();
    }
    QStringList Texts() const {
        QStringList out;
        for (const auto& m : Log)
            out << m.Text;
        return out;
    }
};

class TFixedFamily : public IPlatformFamily {
public:
    explicit TFixedFamily(TPlatformFamilyKind kind, QString name = QStringLiteral("Linux"))
        : FKind(kind), FName(std::move(name)) {}
    TPlatformFamilyKind Family() const override { return FKind; }
    QString Name() const override { return FName; }

private:
    TPlatformFamilyKind FKind;
    QString FName;
};

// The free-resources query of the 95/98/ME family, which cannot exist on Linux: answers from
// a script and records the arguments it was asked with.
class TScriptedResources : public IFreeResources {
public:
    QList<quint16> Values; // the last value repeats
    QList<quint16> Args;
    QString FailWith; // non-empty: every query throws this message
    int Prepared = 0;
    void PrepareThunk() override { ++Prepared; }
    quint16 GetFreeResources(quint16 kind) override {
        Args << kind;
        if (!FailWith.isEmpty())
            throw EPlatformError(FailWith);
        if (Values.isEmpty())
            return 0;
        return Values.size() > 1 ? Values.takeFirst() : Values.first();
    }
};

// Records what would be opened (for tests of the main window that are not about opening).
class TRecordingShell : public IShell {
public:
    QStringList Opened;
    QStringList WorkDirs;
    QStringList Urls;
    TOpenResult Result = TOpenResult::Opened;
    TOpenResult Open(const QString& path, const QString& workDir) override {
        Opened << path;
        WorkDirs << workDir;
        return Result;
    }
    QIcon AssociatedIcon(const QString&) override {
        return QIcon(QStringLiteral(":/pictures/ferlax.svg"));
    }
    TOpenResult UrlResult = TOpenResult::Opened;
    TOpenResult OpenUrl(const QString& url) override {
        Urls << url;
        return UrlResult;
    }
};

class TRecordingSound : public ISoundOutput {
public:
    QStringList Played;
    bool Result = true;
    bool Play(const QString& name) override {
        Played << name;
        return Result;
    }
};

class TNoTaskbar : public ITaskbarHint {
public:
    int Calls = 0;
    void HideTaskbarButton(QWidget*) override { ++Calls; }
};

struct TTestPlatform {
    std::shared_ptr<TFixedFamily> Family =
        std::make_shared<TFixedFamily>(TPlatformFamilyKind::Other);
    std::shared_ptr<TScriptedResources> Resources = std::make_shared<TScriptedResources>();
    std::shared_ptr<TRecordingShell> Shell = std::make_shared<TRecordingShell>();
    std::shared_ptr<TRecordingSound> Sound = std::make_shared<TRecordingSound>();
    std::shared_ptr<TScriptedMessages> Messages = std::make_shared<TScriptedMessages>();
    std::shared_ptr<TNoTaskbar> Taskbar = std::make_shared<TNoTaskbar>();

    explicit TTestPlatform(TPlatformFamilyKind kind = TPlatformFamilyKind::Other)
        : Family(std::make_shared<TFixedFamily>(kind)) {}
    TPlatformServices Services() const {
        return TPlatformServices{
            Family, Resources, Shell, Sound, Messages, Taskbar, CreateGlobalShortcut()};
    }
};

// A working folder with DB/Group.db and DB/Docs.db, made current for the test's lifetime
// (the program takes its working directory as the catalogue's base).
class TTestCatalogue {
public:
    explicit TTestCatalogue(bool makeCurrent = true) {
        Catalog::CreateTables(DbDir());
        if (makeCurrent) {
            FOldDir = QDir::currentPath();
            QDir::setCurrent(Dir.path());
        }
    }
    ~TTestCatalogue() {
        if (!FOldDir.isEmpty())
            QDir::setCurrent(FOldDir);
    }
    QTemporaryDir Dir;
    QString Path() const { return Dir.path(); }
    QString DbDir() const { return Dir.path() + QStringLiteral("/DB"); }

    // Rows written behind the program's back, as another program with a busy timeout writes
    // them: a window that just opened may be reading the tables for its backup.
    static constexpr int OtherProgramBusyMs = 5000;
    int AddGroup(int parent, const QString& name) {
        SQLite::Database db(File("Group.db"), SQLite::OPEN_READWRITE, OtherProgramBusyMs);
        SQLite::Statement st(db, "INSERT INTO \"Group\"(Parent, Name) VALUES(?, ?)");
        st.bind(1, parent);
        st.bind(2, name.toStdString());
        st.exec();
        return int(db.getLastInsertRowid());
    }
    int AddDoc(int groupId, const QString& name, const QString& path = QString(),
               const QString& notes = QString()) {
        SQLite::Database db(File("Docs.db"), SQLite::OPEN_READWRITE, OtherProgramBusyMs);
        SQLite::Statement st(db, "INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(?,?,?,?)");
        st.bind(1, groupId);
        st.bind(2, name.toStdString());
        st.bind(3, path.toStdString());
        st.bind(4, notes.toStdString());
        st.exec();
        return int(db.getLastInsertRowid());
    }
    // The stored rows, read with SQL behind the program's back.
    std::vector<TGroupRow> Groups() const { return TestRows::Groups(DbDir()); }
    std::vector<TDocRow> Docs() const { return TestRows::Docs(DbDir()); }
    std::string File(const char* name) const {
        return (DbDir() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }

private:
    QString FOldDir;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CatalogueBackup.h"
#include "app/LiveCatalogue.h"
#include "app/Main.h"
#include "app/TableWatch.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/ServerConnection.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "core/Catalogue.h"
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
// The fixed texts of the two failures; "\r" in them starts a new line in the box.
QString BoxText(const char* text) {
    // The literals hold Cyrillic text in UTF-8, so they are decoded as such. A doubled "\r" comes
    // out as an empty line between two paragraphs.
    return QString::fromUtf8(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

const char* const EngineFailedText =
    "Ошибка произошла при попытке инициализации\rBDE (Borland Database Engine).\r\rBDE не "
    "установлен или функционирует неверно.";
const char* const OpenFailedText =
    "Ошибка произошла при открытии Базы Данных.\r\rВозможно неправильно настроен алиас. "
    "Откройте BDE Администратор и откорректируйте информацию.";

// Where the folder of the catalogue holds neither table, a line on how to make one there: with
// the catalogue tool, or by starting the program from its desktop entry, which makes its own.
QString CreateHint(TSession& session, const QString& appDir) {
    if (!session.IsAlias(QStringLiteral("Ferlax")) ||
        session.IsServerAlias(QStringLiteral("Ferlax")))
        return {};
    const QString folder = session.AliasPath(QStringLiteral("Ferlax"));
    const QDir dir(folder);
    if (dir.exists(QStringLiteral("Group.db")) || dir.exists(QStringLiteral("Docs.db")))
        return {};
    const QString name = QFileInfo(folder).absoluteFilePath() ==
                                 QFileInfo(appDir + QStringLiteral("/DB")).absoluteFilePath()
                             ? QStringLiteral("DB")
                             : folder;
    return QStringLiteral(
               "\n\nКаталога здесь нет. Создайте его командой «ferlax-db create %1» "
               "или запустите Ярлыкарь из меню программ: так он создаёт свой каталог сам.")
        .arg(name);
}
} // namespace

void TfmMain::OpenCatalogue() {
    TSession& session = TSession::Default();
    if (session.Start(400) != 0) {
        FPlatform.Messages->Error(BoxText(EngineFailedText), QStringLiteral("Ошибка"));
        FCatalogueFailed = true;
        return;
    }
    try {
        const QStringList params{QStringLiteral("PATH=") + FAppDir + QStringLiteral("/DB"),
                                 QStringLiteral("DEFAULT DRIVER=SQLITE")};
        if (!session.IsAlias(QStringLiteral("Ferlax")))
            session.AddAlias(QStringLiteral("Ferlax"), QStringLiteral("SQLITE"), params);

        if (!taGroup) {
            taGroup = new TTable(this);
            taGroup->setObjectName(QStringLiteral("taGroup"));
        }
        if (!taDocs) {
            taDocs = new TTable(this);
            taDocs->setObjectName(QStringLiteral("taDocs"));
        }
        for (TTable* table : {taGroup, taDocs}) {
            table->DatabaseName = QStringLiteral("Ferlax");
            table->TableName =
                table == taGroup ? QStringLiteral("Group.db") : QStringLiteral("Docs.db");
        }
        taGroup->Open();
        taDocs->Open();
        FCatalogue = std::make_unique<TCatalogue>(*taGroup, *taDocs);
        FCatalogue->CheckColumns();
        AttachUndo();
        // A catalogue on a server is backed up by the server's own tools; the window follows
        // the changes the other programs on it (or on the table files) make.
        if (!session.IsServerAlias(QStringLiteral("Ferlax"))) {
            FCatalogueBackup = new TCatalogueBackup(
                QFileInfo(FCatalogue->GroupsFile()).absolutePath(), FPlatform.Messages, this);
            new TTableWatch(this);
        } else
            new TLiveCatalogue(this, session.AliasConnInfo(QStringLiteral("Ferlax")),
                               QStringLiteral("Ferlax"));
    } catch (const std::exception& e) {
        // Any failure here, of the alias or of either table, ends in the opening message; for a
        // catalogue on a server, whose faults are many (a login, a password, encryption,
        // grants), the box adds the reason, and so does stderr.
        FCatalogue.reset();
        if (taGroup)
            taGroup->Close();
        if (taDocs)
            taDocs->Close();
        QString text = BoxText(OpenFailedText);
        if (session.IsServerAlias(QStringLiteral("Ferlax"))) {
            const auto* database = dynamic_cast<const EDatabaseError*>(&e);
            const QString reason =
                Server::Explained(database ? database->Message() : QString::fromUtf8(e.what()));
            std::fprintf(stderr, "ferlax: the catalogue cannot be opened: %s\n",
                         reason.toLocal8Bit().constData());
            text += QStringLiteral("\n\nПричина: ") + reason;
        }
        FPlatform.Messages->Error(text + CreateHint(session, FAppDir), QStringLiteral("Ошибка"));
        FCatalogueFailed = true;
    }
}

bool TfmMain::CatalogueEditing() const {
    // tables that are not open (or not yet) are not read again either
    return !FCatalogue || FCatalogue->Editing();
}

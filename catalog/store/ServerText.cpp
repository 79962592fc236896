// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the server engine: libpq's messages, connection strings read and shown without
// their passwords, and the reasons told in Russian.
#include "catalog/store/ServerConnection.h"
#include <QStringList>
#include <libpq-fe.h>

namespace Server {

// The first line of a libpq message, without "FATAL:" and the like.
QString FirstLine(const char* text) {
    // A null text counts as empty. Trimming comes before the search for a line break, so a message
    // that begins with one does not yield an empty first line.
    QString s = QString::fromUtf8(text ? text : "").trimmed();
    const qsizetype nl = s.indexOf(QLatin1Char('\n'));
    if (nl >= 0)
        s.truncate(nl);
    for (const char* prefix : {"FATAL:", "ERROR:", "ВАЖНО:", "ОШИБКА:"})
        if (s.startsWith(QString::fromUtf8(prefix)))
            s = s.mid(qsizetype(qstrlen(prefix))).trimmed();
    // The fallback gives callers a text to show even when libpq said nothing: a null or blank
    // message ends here.
    return s.isEmpty() ? QStringLiteral("unknown server error") : s;
}

namespace {
// A parse error of a connection string quotes the text around the fault, which may be part of
// a password: everything from the first quotation mark to the last is left out.
QString WithoutQuoted(const QString& reason) {
    // With missing "=" after "abc" in connection info string, the first mark stands before the
    // equals sign and the last one after abc, so the result is: missing … in connection info
    // string. A reason without a quotation mark comes back unchanged.
    const qsizetype first = reason.indexOf(QLatin1Char('"'));
    if (first < 0)
        return reason;
    const qsizetype last = reason.lastIndexOf(QLatin1Char('"'));
    QString shown = reason.left(first).trimmed() + QStringLiteral(" …");
    // A lone quotation mark has first equal to last. What follows it may still be quoted text, so
    // nothing after it is shown and the result ends with the ellipsis.
    if (last > first && last + 1 < reason.size())
        shown += QLatin1Char(' ') + reason.mid(last + 1).trimmed();
    return shown.trimmed();
}

// A value as a connection string writes it: quoted when it is empty or has a space, a quote
// or a backslash.
QString ConnInfoValue(const QString& value) {
    if (!value.isEmpty() && !value.contains(QLatin1Char(' ')) &&
        !value.contains(QLatin1Char('\\')) && !value.contains(QLatin1Char('\'')))
        return value;
    QString quoted = value;
    // Backslashes are doubled before quotes are escaped. In the other order the backslash put
    // before a quote would itself be doubled and the quote would end the value early. For example
    // it's\x becomes 'it\'s\\x'.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// Returns an empty string when the connection string can be stored, else the reason it cannot.
// TSession::SavePersistentServerAlias throws that reason before it touches the configuration file,
// so the text must be fit to show to a user.
QString ConnInfoFault(const QString& connInfo) {
    if (connInfo.trimmed().isEmpty())
        return QStringLiteral("the connection string is empty");
    // The string is kept as one "KEY=value" line of the configuration file, which a line break
    // would split in two.
    if (connInfo.contains(QLatin1Char('\n')) || connInfo.contains(QLatin1Char('\r')))
        return QStringLiteral("the connection string has a line break");
    char* error = nullptr;
    // libpq only parses here, it does not connect. It takes both the "key=value" form and a URI,
    // so a password inside a URI is found by the same loop below.
    PQconninfoOption* options = PQconninfoParse(connInfo.toUtf8().constData(), &error);
    if (!options) {
        // The reason is copied into a QString before the message is freed. The message can be null
        // when libpq runs out of memory, and FirstLine turns that into its fallback text.
        const QString reason = WithoutQuoted(FirstLine(error));
        PQfreemem(error);
        return QStringLiteral("the connection string cannot be read: %1").arg(reason);
    }
    QString fault;
    // The option list ends at an entry with a null keyword. An option the string does not set has
    // a null value, and an empty password is not counted as one.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            fault = QStringLiteral("the connection string holds a password; keep it in "
                                   "~/.pgpass (or the file PGPASSFILE names) instead");
    PQconninfoFree(options);
    return fault;
}

// Puts the Russian reason first and keeps the server's own message in brackets after it. A message
// that matches no known text comes back as it was.
QString Explained(const QString& message) {
    struct TKnown {
        const char* Text;
        const char* Russian;
    };
    // The order matters, since the first match wins. A pg_hba.conf refusal that ends in "no
    // encryption" also has "no pg_hba.conf entry" in it, and the advice about sslmode is the more
    // useful one. The broad "does not exist" stands last so that narrower texts are tried before
    // it.
    static const TKnown known[] = {
        {"password authentication failed", "неверный пароль"},
        {"no password supplied",
         "сервер требует пароль, а его нет в ~/.pgpass (или в файле, который называет "
         "PGPASSFILE)"},
        {"is not permitted to log in", "учётной записи запрещён вход на сервер (NOLOGIN)"},
        {"no encryption", "сервер принимает это подключение только с шифрованием: нужен "
                          "sslmode=verify-full (или require) в строке подключения"},
        {"but SSL was required", "сервер не поддерживает шифрование (SSL), а строка "
                                 "подключения его требует"},
        {"no pg_hba.conf entry", "сервер не разрешает это подключение (нет строки в "
                                 "pg_hba.conf для этого адреса, базы и учётной записи)"},
        {"does not match host name",
         "сертификат сервера выписан на другое имя: в host= строки подключения нужно имя "
         "сервера из его сертификата"},
        {"root certificate file",
         "нет сертификата центра сертификации, которым проверяется сервер: его место "
         "~/.postgresql/root.crt (или файл, который называет sslrootcert=)"},
        {"certificate verify failed", "сертификат сервера не подписан центром сертификации из "
                                      "~/.postgresql/root.crt (или из файла sslrootcert=)"},
        {"permission denied", "у учётной записи нет прав на это действие с таблицами каталога"},
        {"no table \"", "на сервере нет таблиц каталога (их делает ferlax-db create)"},
        {"does not exist", "такой базы данных или учётной записи нет на сервере"},
    };
    for (const TKnown& k : known)
        if (message.contains(QLatin1String(k.Text)) &&
            !message.contains(QString::fromUtf8(k.Russian)))
            return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(k.Russian), message);
    return message;
}

// Parses the string and, when it sets a non-empty password, builds it anew in "key=value" form
// with that value replaced. A string that cannot be parsed is not shown even in part, because
// nobody can tell where a password in it would begin.
QString ShownConnInfo(const QString& connInfo) {
    if (connInfo.contains(QLatin1Char('\n')) || connInfo.contains(QLatin1Char('\r')))
        return QStringLiteral("(a connection string with a line break, not shown)");
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connInfo.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return QStringLiteral("(a connection string that cannot be read, not shown)");
    }
    bool password = false;
    QStringList rebuilt;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        if (qstrcmp(o->keyword, "password") == 0) {
            password = password || *o->val;
            rebuilt << QStringLiteral("password=(hidden)");
        } else {
            rebuilt << QString::fromUtf8(o->keyword) + QLatin1Char('=') +
                           ConnInfoValue(QString::fromUtf8(o->val));
        }
    }
    PQconninfoFree(options);
    // Without a password the caller gets the text exactly as given, so a URI stays a URI. With
    // one, a URI comes out as "key=value" pairs, for instance host=db password=(hidden)
    // dbname=cat, in the order of libpq's option list.
    return password ? rebuilt.join(QLatin1Char(' ')) : connInfo;
}

} // namespace Server

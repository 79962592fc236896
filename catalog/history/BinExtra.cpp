// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/history/BinExtra.h"
#include "catalog/store/TableImpl.h"
#include <QDataStream>

using namespace TableDetail;

namespace Bin {

// The columns of a row read as "SELECT <own fields>, *" past the program's own fields: each
// column's name and value, packed (empty when the table has no other column).
QByteArray PackExtra(SQLite::Statement& st, int own) {
    QByteArray packed;
    QDataStream out(&packed, QIODevice::WriteOnly);
    // Pins the byte layout whatever Qt the program is built with; UnpackExtra has to set the same
    // version.
    out.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    QList<QPair<QString, QVariant>> extra;
    for (int i = own; i < st.getColumnCount(); ++i) {
        const QString name = QString::fromUtf8(st.getColumnName(i));
        // The "*" repeats the program's own columns, so a column is extra only if its name, in any
        // case, matches none of the first own ones. With own = 2, "SELECT ID, Name, *" over ID,
        // Name, Color gives five columns: 2 and 3 repeat 0 and 1, and only Color at 4 is kept.
        bool mine = false;
        for (int k = 0; k < own; ++k)
            mine |= name.compare(QString::fromUtf8(st.getColumnName(k)), Qt::CaseInsensitive) == 0;
        if (!mine)
            extra.append({name, ImageValue(st.getColumn(i))});
    }
    // Returning before the count is written keeps packed truly empty, which BindExtra turns into
    // NULL.
    if (extra.isEmpty())
        return packed;
    count = quint32(extra.size());
    out << count;
    for (const auto& [name, value] : extra) {
        out << name;
        // The tag byte tells UnpackExtra which type to read next, so both lists of tags must
        // change together.
        switch (value.typeId()) {
        case QMetaType::LongLong:
            out << quint8(1) << value.toLongLong();
            break;
        case QMetaType::Double:
            out << quint8(2) << value.toDouble();
            break;
        case QMetaType::QString:
            out << quint8(3) << value.toString();
            break;
        case QMetaType::QByteArray:
            out << quint8(4) << value.toByteArray();
            break;
        default:
            // Tag 0 has no value after it and reads back as an invalid QVariant.
            out << quint8(0);
        }
    }
    return packed;
}

// The columns PackExtra packed; nothing when the bytes are not of its making.
QList<QPair<QString, QVariant>> UnpackExtra(const QByteArray& packed) {
    QList<QPair<QString, QVariant>> extra;
    QDataStream in(packed);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    in >> count;
    // A count larger than the data holds ends at the first failed read; empty bytes already fail
    // at the count.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        quint8 tag = 0;
        in >> name >> tag;
        QVariant value;
        if (tag == 1) {
            qint64 v = 0;
            in >> v;
            value = v;
        } else if (tag == 2) {
            double v = 0;
            in >> v;
            value = v;
        } else if (tag == 3) {
            QString v;
            in >> v;
            value = v;
        } else if (tag == 4) {
            QByteArray v;
            in >> v;
            value = v;
        } else if (tag != 0) {
            // The length of an unknown tag's value is unknown, so nothing after it could be found.
            return {};
        }
        extra.append({name, value});
    }
    // A read cut short has already appended a half-read column, so a bad status discards the whole
    // list.
    return in.status() == QDataStream::Ok ? extra : QList<QPair<QString, QVariant>>();
}

void BindExtra(SQLite::Statement& st, int pos, const QByteArray& packed) {
    if (packed.isEmpty())
        st.bind(pos);
    else
        st.bind(pos, packed.constData(), int(packed.size()));
}

} // namespace Bin

// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/TableImpl.h"

using namespace TableDetail;

// ---- TField ------------------------------------------------------------------------------

namespace {
// Reads and writes one column of the table's row buffer. A field holds no value itself: it looks
// into the table's Row at its own index, so it shows whatever row the buffer holds now. The
// setters first call CheckEditing, then refuse the ID column, convert the value, and last mark the
// column as assigned and the table as modified.
const TValue& ValueOf(const std::vector<TValue>& row, int index) {
    return row[size_t(index)];
}
} // namespace

bool TField::IsNull() const {
    const TValue& v = ValueOf(FTable->FImpl->Row, FIndex);
    // Empty text counts as null, but text of blanks alone does not.
    return v.K == TValue::Null || (v.K == TValue::Text && v.Str.isEmpty());
}

qint32 TField::AsInteger() const {
    const TValue& v = ValueOf(FTable->FImpl->Row, FIndex);
    qint64 value = 0;
    switch (ReadInt(v, value)) {
    case TIntRead::NotANumber:
        throw EDatabaseError(
            QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v.Str, FName));
    case TIntRead::OutOfRange:
        throw EDatabaseError(
            QStringLiteral("Value %1 of field '%2' is out of range").arg(value).arg(FName));
    case TIntRead::Ok:
        break;
    }
    return qint32(value);
}

std::optional<qint32> TField::TryAsInteger() const noexcept {
    qint64 value = 0;
    // Gives no value in the two cases where AsInteger throws, so a loop over rows can pass a bad
    // value.
    if (ReadInt(ValueOf(FTable->FImpl->Row, FIndex), value) != TIntRead::Ok)
        return std::nullopt;
    return qint32(value);
}

QString TField::AsString() const {
    const TValue& v = ValueOf(FTable->FImpl->Row, FIndex);
    switch (v.K) {
    case TValue::Integer:
        return QString::number(v.Int);
    case TValue::Text:
        return v.Str;
    default:
        return QString();
    }
}

void TField::SetAsInteger(qint32 value) {
    FTable->CheckEditing();
    if (FTable->FImpl->IdIndex == FIndex)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(FName));
    TValue& v = FTable->FImpl->Row[size_t(FIndex)];
    if (FInteger) {
        v.K = TValue::Integer;
        v.Int = value;
        v.Str.clear();
    } else {
        v.K = TValue::Text;
        v.Str = CutToWidth(QString::number(value), FSize);
    }
    FTable->FImpl->Assigned[size_t(FIndex)] = true;
    FTable->FModified = true;
}

void TField::SetAsString(const QString& value) {
    FTable->CheckEditing();
    if (FTable->FImpl->IdIndex == FIndex)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(FName));
    TValue& v = FTable->FImpl->Row[size_t(FIndex)];
    if (FInteger) {
        const QString t = value.trimmed();
        // Blank text clears an integer field to null; it does not store 0.
        if (t.isEmpty()) {
            v = TValue();
        } else {
            bool ok = false;
            // Parsed before the row is touched: "12a" or "3000000000" throws and leaves the old
            // value and the marks as they were.
            const qint32 n = t.toInt(&ok);
            if (!ok)
                throw EDatabaseError(
                    QStringLiteral("'%1' is not a valid integer value for field '%2'")
                        .arg(value, FName));
            v.K = TValue::Integer;
            v.Int = n;
            v.Str.clear();
        }
    } else {
        v.K = TValue::Text;
        v.Str = CutToWidth(value, FSize);
    }
    FTable->FImpl->Assigned[size_t(FIndex)] = true;
    FTable->FModified = true;
}

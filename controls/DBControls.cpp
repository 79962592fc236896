// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/DBControls.h"

#include <QValidator>

namespace {
// Keeps a line edit from holding half a character: the length limit counts UTF-16 units and
// cuts a pair of surrogates that straddles it, leaving a lone half that would be stored as
// "?". Such a half is dropped, so a character outside the basic plane is kept or dropped whole.
class TWholeCharacters : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        QString whole;
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c.isHighSurrogate() && i + 1 < input.size() && input.at(i + 1).isLowSurrogate()) {
                whole += c;
                whole += input.at(++i);
            } else if (c.isSurrogate()) {
                if (i < pos)
                    --cursor;
            } else {
                whole += c;
            }
        }
        if (whole.size() != input.size()) {
            input = whole;
            pos = cursor;
        }
        return Acceptable;
    }
};

} // namespace

// ---- TFieldBinding -------------------------------------------------------------------------

TFieldBinding::~TFieldBinding() {
    if (FSource)
        FSource->RemoveLink(FLink);
}

void TFieldBinding::SetDataSource(TDataSource* source, const QString& field) {
    if (source && source->DataSet() && source->DataSet()->Active())
        source->DataSet()->FieldByName(field);
    if (FSource)
        FSource->RemoveLink(FLink);
    FSource = source;
    FField = field;
    if (FSource)
        FSource->AddLink(FLink);
    FLink->RecordChanged();
}

QString TFieldBinding::Value() const {
    if (!FSource || !FSource->DataSet() || !FSource->DataSet()->Active())
        return {};
    const TField* field = FSource->DataSet()->FindField(FField);
    return field ? field->AsString() : QString();
}

void TFieldBinding::TextChanged() {
    if (FLoading)
        return;
    FModified = true;
    if (FSource)
        FSource->DataChanged();
}

bool TFieldBinding::Storing() const {
    return FModified && FSource && FSource->DataSet() &&
           (FSource->DataSet()->State() == TDataSetState::Edit ||
            FSource->DataSet()->State() == TDataSetState::Insert);
}

void TFieldBinding::Write(const QString& text) {
    FSource->DataSet()->FieldByName(FField).SetAsString(text);
}

// ---- TDBEdit, TDBMemo ----------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* owner) : TDBControl(owner) {
    setValidator(new TWholeCharacters(this));
}

TDBMemo::TDBMemo(QWidget* owner) : TDBControl(owner) {}

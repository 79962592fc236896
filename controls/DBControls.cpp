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

// The bound field of the source's table, or null when there is none to show.
TField* BoundField(TDataSource* source, const QString& field) {
    if (!source || !source->DataSet() || !source->DataSet()->Active())
        return nullptr;
    return source->DataSet()->FindField(field);
}

bool Editing(TDataSource* source) {
    return source && source->DataSet() &&
           (source->DataSet()->State() == TDataSetState::Edit ||
            source->DataSet()->State() == TDataSetState::Insert);
}

// Binds a control; an active table that lacks the field is an error.
void Bind(TDataLink* link, QPointer<TDataSource>& current, QString& currentField,
          TDataSource* source, const QString& field) {
    if (source && source->DataSet() && source->DataSet()->Active())
        source->DataSet()->FieldByName(field);
    if (current)
        current->RemoveLink(link);
    current = source;
    currentField = field;
    if (current)
        current->AddLink(link);
    link->RecordChanged();
}
} // namespace

// ---- TDBEdit -------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* owner) : QLineEdit(owner) {
    setValidator(new TWholeCharacters(this));
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (FLoading)
            return;
        FModified = true;
        if (FSource)
            FSource->DataChanged();
    });
}

TDBEdit::~TDBEdit() {
    if (FSource)
        FSource->RemoveLink(this);
}

void TDBEdit::SetDataSource(TDataSource* source, const QString& field) {
    Bind(this, FSource, FField, source, field);
}

void TDBEdit::RecordChanged() {
    const TField* field = BoundField(FSource, FField);
    FLoading = true;
    setText(field ? field->AsString() : QString());
    FLoading = false;
    FModified = false;
}

void TDBEdit::UpdateData() {
    if (!FModified || !Editing(FSource))
        return;
    FSource->DataSet()->FieldByName(FField).SetAsString(text());
}

// ---- TDBMemo -------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* owner) : QPlainTextEdit(owner) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (FLoading)
            return;
        FModified = true;
        if (FSource)
            FSource->DataChanged();
    });
}

TDBMemo::~TDBMemo() {
    if (FSource)
        FSource->RemoveLink(this);
}

void TDBMemo::SetDataSource(TDataSource* source, const QString& field) {
    Bind(this, FSource, FField, source, field);
}

void TDBMemo::RecordChanged() {
    const TField* field = BoundField(FSource, FField);
    FLoading = true;
    setPlainText(field ? field->AsString() : QString());
    FLoading = false;
    FModified = false;
}

void TDBMemo::UpdateData() {
    if (!FModified || !Editing(FSource))
        return;
    FSource->DataSet()->FieldByName(FField).SetAsString(toPlainText());
}

#include "controls/DBControls.h"

namespace {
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

#include "controls/DBControls.h"
// Not built yet.
TDBEdit::TDBEdit(QWidget* owner) : QLineEdit(owner) {}
TDBEdit::~TDBEdit() = default;
void TDBEdit::RecordChanged() {}
void TDBEdit::UpdateData() {}
TDBMemo::TDBMemo(QWidget* owner) : QPlainTextEdit(owner) {}
TDBMemo::~TDBMemo() = default;
void TDBMemo::RecordChanged() {}
void TDBMemo::UpdateData() {}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Edit controls bound to a field of a table through a data source: they show the current
// row's value and write their text into the field when the row is posted, only when changed
// (by the user or by the program).

#include "catalog/store/Table.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

// The binding of one control to a field: the source and field it shows, and whether its text
// changed since the row was shown.
class TFieldBinding {
public:
    explicit TFieldBinding(TDataLink* link) : FLink(link) {}
    ~TFieldBinding();
    TFieldBinding(const TFieldBinding&) = delete;
    TFieldBinding& operator=(const TFieldBinding&) = delete;

    // Binds the control and shows the current row; an active table that lacks the field is an
    // error.
    void SetDataSource(TDataSource* source, const QString& field);
    bool Modified() const { return FModified; }
    // Shows the current row's value (empty when the table shows none) through show; the text
    // change that makes is not an edit.
    template <class Show> void Load(Show show) {
        const QString value = Value();
        FLoading = true;
        show(value);
        FLoading = false;
        FModified = false;
    }
    // The control's text changed: an edit, unless the row is being shown.
    void TextChanged();
    // Writes the text read() gives into the field when it was changed and the row is in editing.
    template <class Read> void Store(Read read) {
        if (Storing())
            Write(read());
    }

private:
    QString Value() const;
    bool Storing() const;
    void Write(const QString& text);

    TDataLink* FLink;
    QPointer<TDataSource> FSource;
    QString FField;
    bool FModified = false;
    bool FLoading = false;
};

// The text of the bound controls' widgets.
inline QString ControlText(const QLineEdit& edit) {
    return edit.text();
}
inline void SetControlText(QLineEdit& edit, const QString& text) {
    edit.setText(text);
}
inline QString ControlText(const QPlainTextEdit& memo) {
    return memo.toPlainText();
}
inline void SetControlText(QPlainTextEdit& memo, const QString& text) {
    memo.setPlainText(text);
}

// A widget with a text (a line edit, a memo) bound to a field.
template <class Widget> class TDBControl : public Widget, public TDataLink {
public:
    void SetDataSource(TDataSource* source, const QString& field) {
        FBinding.SetDataSource(source, field);
    }
    bool Modified() const { return FBinding.Modified(); }
    void RecordChanged() override {
        FBinding.Load([this](const QString& value) { SetControlText(*this, value); });
    }
    void UpdateData() override {
        FBinding.Store([this] { return ControlText(*this); });
    }

protected:
    explicit TDBControl(QWidget* owner) : Widget(owner) {
        QObject::connect(this, &Widget::textChanged, this, [this] { FBinding.TextChanged(); });
    }

private:
    TFieldBinding FBinding{this};
};

class TDBEdit : public TDBControl<QLineEdit> {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* owner = nullptr);
};

class TDBMemo : public TDBControl<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* owner = nullptr);
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Edit controls bound to a field of a table through a data source: they show the current
// row's value and write their text into the field when the row is posted, only when changed
// (by the user or by the program).

#include "catalog/Table.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

class TDBEdit : public QLineEdit, public TDataLink {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* owner = nullptr);
    ~TDBEdit() override;
    void SetDataSource(TDataSource* source, const QString& field);
    bool Modified() const { return FModified; }
    void RecordChanged() override;
    void UpdateData() override;

private:
    QPointer<TDataSource> FSource;
    QString FField;
    bool FModified = false;
    bool FLoading = false;
};

class TDBMemo : public QPlainTextEdit, public TDataLink {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* owner = nullptr);
    ~TDBMemo() override;
    void SetDataSource(TDataSource* source, const QString& field);
    bool Modified() const { return FModified; }
    void RecordChanged() override;
    void UpdateData() override;

private:
    QPointer<TDataSource> FSource;
    QString FField;
    bool FModified = false;
    bool FLoading = false;
};

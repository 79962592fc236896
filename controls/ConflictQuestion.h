// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The question a dialog's OK asks when another user changed the row the dialog edits since it
// opened: overwrite their version, show theirs in the dialog, or go back to the dialog.

#include <QString>
#include <QStringList>

class QWidget;

enum class TConflictAnswer { Overwrite, ShowTheirs, Cancel };

// One line a field another user changed: its label, the value the dialog opened with and the
// stored one.
struct TChangedField {
    QString Label, Before, Now;
};

// "<heading>: …" and the changed fields, with the buttons "Перезаписать", "Показать его
// вариант" (the default) and "Отмена" (Esc); heading is e.g. "Ярлык изменён другим
// пользователем".
TConflictAnswer AskConflict(QWidget* parent, const QString& heading, const QString& name,
                            const QList<TChangedField>& fields);

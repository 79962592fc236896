// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ConflictQuestion.h"
#include <QMessageBox>
#include <QPushButton>

namespace {
// A value as the question quotes it: long ones cut, an empty one named.
QString Quoted(const QString& value) {
    if (value.isEmpty())
        return QStringLiteral("(пусто)");
    // Line breaks and runs of spaces become single spaces, so each field keeps to one line of the
    // question.
    const QString line = value.simplified();
    // A value of 80 characters is shown whole; one of 81 becomes its first 79 and an ellipsis, 80
    // in all.
    return QStringLiteral("«%1»").arg(line.size() > 80 ? line.left(79) + QChar(0x2026) : line);
}
} // namespace

TConflictAnswer AskConflict(QWidget* parent, const QString& heading, const QString& name,
                            const QList<TChangedField>& fields) {
    QStringList lines;
    // Both arguments go in with one call, so a "%2" inside the heading is not taken for a
    // placeholder.
    lines << QStringLiteral("%1: %2.").arg(heading, Quoted(name));
    lines << QString();
    for (const TChangedField& f : fields)
        lines << QStringLiteral("%1: было %2, теперь %3")
                     .arg(f.Label, Quoted(f.Before), Quoted(f.Now));
    lines << QString();
    lines << QStringLiteral("Перезаписать его вариант вашим?");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Подтверждение"), lines.join('\n'),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ConflictQuestion"));
    // The values are users' text, so anything in them that looks like markup must show as typed.
    box.setTextFormat(Qt::PlainText);
    QPushButton* overwrite =
        box.addButton(QStringLiteral("&Перезаписать"), QMessageBox::AcceptRole);
    overwrite->setObjectName(QStringLiteral("btnOverwrite"));
    QPushButton* theirs =
        box.addButton(QStringLiteral("Показать его &вариант"), QMessageBox::ActionRole);
    theirs->setObjectName(QStringLiteral("btnShowTheirs"));
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter shows the other version, so a hasty key press overwrites nothing.
    box.setDefaultButton(theirs);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return TConflictAnswer::Overwrite;
    if (box.clickedButton() == theirs)
        return TConflictAnswer::ShowTheirs;
    // Esc and closing the box count as the cancel button and end here.
    return TConflictAnswer::Cancel;
}

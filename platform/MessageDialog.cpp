// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes of the program in their Russian form.
#include "platform/Platform.h"
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget* BoxParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // The program's main window, also while it is hidden in the tray: a box always has an
    // owner, so that it is modal to that window only and the tray icon keeps answering.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

class TMessageDialog : public IMessageDialog {
public:
    void Error(const QString& text, const QString& caption) override {
        QMessageBox box(QMessageBox::Critical,
                        caption.isEmpty() ? QStringLiteral("Ошибка") : caption, text,
                        QMessageBox::NoButton, BoxParent());
        box.setObjectName(QStringLiteral("ErrorBox"));
        box.setTextFormat(Qt::PlainText);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
    }

    bool Question(const QString& text) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                        QMessageBox::NoButton, BoxParent());
        box.setObjectName(QStringLiteral("QuestionBox"));
        box.setTextFormat(Qt::PlainText);
        QPushButton* yes = box.addButton(QStringLiteral("&Да"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&Нет"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        // closing the box by its title bar counts as "&Нет"
        return box.clickedButton() == yes;
    }
};

} // namespace

std::shared_ptr<IMessageDialog> CreateMessageDialog() {
    return std::make_shared<TMessageDialog>();
}

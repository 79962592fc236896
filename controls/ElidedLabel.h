// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-line plain-text label that shows a text too long for it shortened in the middle with
// "…", so both the start and the file name of a long path stay readable. text() stays whole.
#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(const QString& text, QWidget* owner = nullptr);
    // The text as drawn at the present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain-text label wrapped at word boundaries into the lines its height holds; a text that
// goes on past the last of them ends that line with "…". text() stays whole.
class TWrappedElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TWrappedElidedLabel(const QString& text, QWidget* owner = nullptr);
    // The lines as drawn at the present size.
    QStringList ShownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A status bar with fixed-width panels; the last panel reaches to the right end.
#include <QVector>
#include <QWidget>

struct TStatusPanel {
    int Width = 50;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QString Text;
    // A screen reader announces each new text of the panel (the program's messages), politely:
    // it does not wait for the user to look at the status bar.
    bool Announced = false;
};

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* owner = nullptr);
    int PanelCount() const { return int(FPanels.size()); }
    void AddPanel(int width, Qt::Alignment alignment, const QString& text);
    const TStatusPanel& Panel(int i) const { return FPanels[i]; }
    void SetPanelWidth(int i, int width);
    void SetPanelText(int i, const QString& text);
    void SetPanelAnnounced(int i, bool announced);
    QRect PanelRect(int i) const;
    // The width panel i needs to show its whole text in the bar's font (0 without text).
    int NeededWidth(int i) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVector<TStatusPanel> FPanels;
};

#include "controls/StatusBar.h"
// Not built yet.
TStatusBar::TStatusBar(QWidget* owner) : QWidget(owner) {}
QSize TStatusBar::sizeHint() const { return QWidget::sizeHint(); }
void TStatusBar::paintEvent(QPaintEvent*) {}

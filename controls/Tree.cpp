#include "controls/Tree.h"
// Not built yet.
const char* const TGroupTreeView::NodeMimeType = "application/x-ferlax-tree-node";
int TTreeNode::AbsoluteIndex() const { return -1; }
QVariant TTreeNode::data(int column, int role) const { return QTreeWidgetItem::data(column, role); }
TGroupTreeView::TGroupTreeView(QWidget* owner) : QTreeWidget(owner) {}
TGroupTreeView::~TGroupTreeView() = default;
void TGroupTreeView::startDrag(Qt::DropActions a) { QTreeWidget::startDrag(a); }
void TGroupTreeView::dragEnterEvent(QDragEnterEvent* e) { QTreeWidget::dragEnterEvent(e); }
void TGroupTreeView::dragMoveEvent(QDragMoveEvent* e) { QTreeWidget::dragMoveEvent(e); }
void TGroupTreeView::dragLeaveEvent(QDragLeaveEvent* e) { QTreeWidget::dragLeaveEvent(e); }
void TGroupTreeView::dropEvent(QDropEvent* e) { QTreeWidget::dropEvent(e); }
void TGroupTreeView::drawRow(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const { QTreeWidget::drawRow(p, o, i); }

#include "controls/ListView.h"
// Not built yet.
const char* const TShortcutListView::ItemsMimeType = "application/x-ferlax-shortcuts";
struct TShortcutListView::TImpl {};
TShortcutListView::TShortcutListView(QWidget* owner) : QWidget(owner) {}
TShortcutListView::~TShortcutListView() = default;

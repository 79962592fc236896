#include "app/Main.h"

// Not built yet.
TfmMain::TfmMain(TPlatformServices platform, QWidget* parent) : QMainWindow(parent), FPlatform(std::move(platform)) {}
TfmMain::~TfmMain() = default;
int TagOf(const QObject* object) { return object ? object->property("Tag").toInt() : 0; }
void SetTag(QObject* object, int tag) { object->setProperty("Tag", tag); }
void TfmMain::FormCreate(QObject*) {}
void TfmMain::FormActivate(QObject*) {}
void TfmMain::FormClose(QObject*, TCloseAction&) {}
void TfmMain::FormResize(QObject*) {}
void TfmMain::FormKeyDown(QObject*, int&, Qt::KeyboardModifiers) {}
void TfmMain::ShowClock() {}
void TfmMain::TimerTimer(QObject*) {}
void TfmMain::mmExitClick(QObject*) {}
void TfmMain::RxTrayIconDblClick(QObject*) {}
void TfmMain::RxMainMenuGetImageIndex(QObject*, QAction*, int, int&) {}
void TfmMain::AppMinimize(QObject*) {}
void TfmMain::AppRestore(QObject*) {}
bool TfmMain::TrayAvailable() const { return false; }
void TfmMain::ShowErrorReport(const QString&) {}
bool TfmMain::event(QEvent* e) { return QMainWindow::event(e); }
void TfmMain::showEvent(QShowEvent* e) { QMainWindow::showEvent(e); }
void TfmMain::closeEvent(QCloseEvent* e) { QMainWindow::closeEvent(e); }
void TfmMain::resizeEvent(QResizeEvent* e) { QMainWindow::resizeEvent(e); }
void TfmMain::keyPressEvent(QKeyEvent* e) { QMainWindow::keyPressEvent(e); }
void TfmMain::changeEvent(QEvent* e) { QMainWindow::changeEvent(e); }
void TfmMain::dragEnterEvent(QDragEnterEvent* e) { QMainWindow::dragEnterEvent(e); }
void TfmMain::dragMoveEvent(QDragMoveEvent* e) { QMainWindow::dragMoveEvent(e); }
void TfmMain::dropEvent(QDropEvent* e) { QMainWindow::dropEvent(e); }
bool TfmMain::eventFilter(QObject* w, QEvent* e) { return QMainWindow::eventFilter(w, e); }

// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a file manager in end-to-end tests: a small window that starts a drag carrying
// the files named on its command line as text/uri-list when the left mouse button is pressed on
// it. While the drag goes on it prints "accepts" whenever the window under the pointer comes to
// accept it and "ignores" whenever it stops; after each drag it prints "dropped" (the drag was
// accepted) or "refused".
//
//   dragsource TITLE FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

class TDragSource : public QWidget {
public:
    explicit TDragSource(QList<QUrl> urls) : FUrls(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        auto* mime = new QMimeData;
        mime->setUrls(FUrls);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction now) {
            std::printf("%s\n", now == Qt::IgnoreAction ? "ignores" : "accepts");
            std::fflush(stdout);
        });
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("%s\n", action == Qt::IgnoreAction ? "refused" : "dropped");
        std::fflush(stdout);
    }

private:
    QList<QUrl> FUrls;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: dragsource TITLE FILE...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (qsizetype i = 2; i < args.size(); ++i)
        urls << QUrl::fromLocalFile(args[i]);
    TDragSource window(urls);
    window.setWindowTitle(args[1]);
    window.resize(120, 120);
    window.move(0, 0);
    window.show();
    return app.exec();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Accessible.h"

#include "controls/Labels.h"
#include "controls/ListAccessible.h"
#include "controls/StatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace Accessible {

namespace {

// Answers a screen reader's questions about the status bar, its panels and the labels that the
// keyboard can click. Qt passes an object to Factory, which picks an interface by class name or,
// for a panel, by the index property the object carries. A panel is no widget, so PanelObject
// makes a plain child object of the bar to stand for it, and the panel's interface reads text and
// place back from the bar by that index. PanelTextChanged raises its events on the same objects,
// so events and queries meet on one identity.
const char* const PanelIndexProperty = "StatusPanelIndex";

// Relies on PanelObject making the bar the panel's parent; any other parent, or no panel, gives
// null.
TStatusBar* BarOf(QObject* panel) {
    return panel ? qobject_cast<TStatusBar*>(panel->parent()) : nullptr;
}

// One status panel: static text at the panel's place in the bar.
class TPanelInterface : public QAccessibleInterface {
public:
    explicit TPanelInterface(QObject* panel) : FPanel(panel) {}
    // FPanel clears itself when the panel object dies, so an interface still held afterwards turns
    // invalid instead of reaching freed memory.
    bool isValid() const override { return FPanel && BarOf(FPanel); }
    QObject* object() const override { return FPanel; }
    QWindow* window() const override {
        TStatusBar* bar = BarOf(FPanel);
        return bar && bar->window() ? bar->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(BarOf(FPanel));
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        TStatusBar* bar = BarOf(FPanel);
        // Name and value both give the panel's text; other kinds of text stay empty.
        if (!bar || (t != QAccessible::Name && t != QAccessible::Value))
            return QString();
        return bar->Panel(Index()).Text;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        TStatusBar* bar = BarOf(FPanel);
        if (!bar)
            return QRect();
        const QRect r = bar->PanelRect(Index());
        // The bar gives the rectangle in its own coordinates, while accessibility works in screen
        // coordinates, so the corner is mapped and the size kept.
        return QRect(bar->mapToGlobal(r.topLeft()), r.size());
    }
    // an announced panel is a notification of the status bar, shown while it has a text
    QAccessible::Role role() const override {
        TStatusBar* bar = BarOf(FPanel);
        return bar && bar->Panel(Index()).Announced ? QAccessible::Notification
                                                    : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        TStatusBar* bar = BarOf(FPanel);
        // The null test comes first because the later terms use the bar. An announced panel with
        // an empty text is invisible, while an ordinary empty panel stays visible with the bar.
        s.invisible = !bar || !bar->isVisible() ||
                      (bar->Panel(Index()).Announced && bar->Panel(Index()).Text.isEmpty());
        s.readOnly = true;
        return s;
    }

private:
    // Uses FPanel unchecked: callers must have got a bar from BarOf first, which proves the panel
    // is alive.
    int Index() const { return FPanel->property(PanelIndexProperty).toInt(); }
    QPointer<QObject> FPanel;
};

// The status bar: its panels are its children.
class TStatusBarInterface : public QAccessibleWidget {
public:
    explicit TStatusBarInterface(TStatusBar* bar)
        : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    int childCount() const override { return Bar()->PanelCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The panel object is made on first request; the query then comes back through Factory,
        // which wraps it in a TPanelInterface.
        return QAccessible::queryAccessibleInterface(PanelObject(Bar(), index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface without an object, or one whose object has another parent, is not a child
        // here and gives -1.
        if (!child || BarOf(child->object()) != Bar())
            return -1;
        return child->object()->property(PanelIndexProperty).toInt();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Both the point and the panels' rectangles are in screen coordinates. The first panel
        // that holds the point wins, and a point between panels gives null.
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y))
                return child(i);
        return nullptr;
    }

private:
    TStatusBar* Bar() const { return static_cast<TStatusBar*>(widget()); }
};

// A label the keyboard can click: a link, named by its text, that a screen reader can press.
class TLinkInterface : public QAccessibleWidget {
public:
    explicit TLinkInterface(TSensorLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}
    QString text(QAccessible::Text t) const override {
        // An accessible name set on the label wins over its visible text.
        if (t == QAccessible::Name && Label()->accessibleName().isEmpty())
            return Label()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        // Press is put ahead of the inherited actions; doAction handles that same name itself and
        // passes the others on.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            Label()->Activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TSensorLabel* Label() const { return static_cast<TSensorLabel*>(widget()); }
};

// Qt calls this with the object's class name and then those of its base classes until a factory
// returns an interface, so null means "not mine" and leaves the object to Qt's own handling.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // A label that the keyboard cannot click falls through to the later tests and gets no link
    // interface.
    if (className == QLatin1String("TSensorLabel"))
        if (auto* label = qobject_cast<TSensorLabel*>(object); label && label->KeyboardActivated())
            return new TLinkInterface(label);
    if (className == QLatin1String("TStatusBar"))
        if (auto* bar = qobject_cast<TStatusBar*>(object))
            return new TStatusBarInterface(bar);
    // The property's presence is tested, not its value, so panel 0 is recognised too.
    if (object && object->property(PanelIndexProperty).isValid() && BarOf(object))
        return new TPanelInterface(object);
    return RowsInterface(className, object);
}

} // namespace

void InstallFactory() {
    // A local static is initialised once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QObject* PanelObject(QObject* statusBar, int index) {
    const QString name = QStringLiteral("StatusPanel%1").arg(index);
    // Looking the object up by name, such as "StatusPanel2" for index 2, returns the same one on
    // each call, so a reader does not see a new panel every time.
    if (QObject* panel = statusBar->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return panel;
    // The bar owns the object and deletes it with itself.
    auto* panel = new QObject(statusBar);
    panel->setObjectName(name);
    panel->setProperty(PanelIndexProperty, index);
    return panel;
}

// The bar must already hold the new text, since it is read back from there.
void PanelTextChanged(QObject* statusBar, int index) {
    if (!QAccessible::isActive())
        return;
    QObject* panel = PanelObject(statusBar, index);
    QAccessibleEvent nameChanged(panel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    auto* bar = qobject_cast<TStatusBar*>(statusBar);
    // Ordinary panels stop after the name change; only an announced one in a visible bar goes on
    // to hide and show.
    if (!bar || !bar->Panel(index).Announced || !bar->isVisible())
        return;
    // a screen reader speaks a notification as it shows: each new text shows it anew, and an
    // empty one hides it
    QAccessibleEvent hidden(panel, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    if (bar->Panel(index).Text.isEmpty())
        return;
    QAccessibleEvent shown(panel, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace Accessible

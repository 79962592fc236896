// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, its commands, menus and tray icon: what the window holds before
// FormCreate.
#include "app/Main.h"
#include "app/Placement.h"
#include "app/TrayController.h"
#include "app/WindowController.h"
#include "controls/ElidedLabel.h"
#include "controls/ListView.h"
#include "controls/MnemonicStyle.h"
#include "controls/Palette.h"
#include "controls/StatusBar.h"
#include "controls/ToolTip.h"
#include "controls/Tree.h"
#include "shortcuts/RepairController.h"
#include "shortcuts/ShortcutController.h"
#include "tree/GroupController.h"
#include "tree/GroupNode.h"
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QSplitter>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>

namespace {

// Draws a menu bar item with its picture beside its caption (a plain menu bar shows either).
class TPictureMenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    static constexpr int Gap = 4;

    // The item's own font (bold for the menu's default item).
    static QFont ItemFont(const QStyleOptionMenuItem* item, const QWidget* widget) {
        if (const auto* bar = qobject_cast<const QMenuBar*>(widget))
            for (const QAction* action : bar->actions())
                if (action->text() == item->text)
                    return action->font().resolve(bar->font());
        return widget ? widget->font() : QFont();
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuBarItem || !item || item->icon.isNull() || item->text.isEmpty())
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const int icon = pixelMetric(PM_SmallIconSize, option, widget);
        const QSize text =
            QFontMetrics(ItemFont(item, widget)).size(Qt::TextShowMnemonic, item->text);
        const QSize both(icon + Gap + text.width(), qMax(icon, text.height()));
        return QProxyStyle::sizeFromContents(type, option, both, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuBarItem || !item || item->icon.isNull() || item->text.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem background = *item;
        background.text.clear();
        background.icon = QIcon();
        // Items without a submenu never open one, so a bar walked by keyboard (it holds the
        // focus then) marks its current item as the style marks an opened one.
        const bool walked = (item->state & State_Selected) && widget && widget->hasFocus();
        if (walked)
            background.state |= State_Sunken;
        QProxyStyle::drawControl(element, &background, painter, widget);

        const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
        const QFont font = ItemFont(item, widget);
        const QSize text = QFontMetrics(font).size(Qt::TextShowMnemonic, item->text);
        const int width = iconSize + Gap + text.width();
        const QRect r = item->rect;
        const int left = r.left() + (r.width() - width) / 2;
        const bool enabled = item->state & State_Enabled;
        const QRect iconRect(left, r.top() + (r.height() - iconSize) / 2, iconSize, iconSize);
        item->icon.paint(painter, iconRect, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
        const bool active = background.state & State_Selected && background.state & State_Sunken;
        const QRect textRect(iconRect.right() + 1 + Gap, r.top(), text.width(), r.height());
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
        if (!styleHint(SH_UnderlineShortcut, option, widget))
            flags |= Qt::TextHideMnemonic;
        painter->save();
        painter->setFont(font);
        drawItemText(painter, textRect, flags, item->palette, enabled, item->text,
                     active ? QPalette::HighlightedText : QPalette::ButtonText);
        painter->restore();
    }
};

// A caption strip: bold text on the button-shadow colour (Palette::SetStripColours).
QLabel* CaptionStrip(QWidget* parent, const char* name, const QString& caption) {
    auto* strip = new QLabel(caption, parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setTextFormat(Qt::PlainText);
    QFont bold = strip->font();
    bold.setBold(true);
    strip->setFont(bold);
    strip->setAutoFillBackground(true);
    Palette::SetStripColours(strip);
    strip->setContentsMargins(3, 0, 3, 0);
    strip->setMinimumHeight(15);
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return strip;
}

// A lowered panel across the top of a pane: the caption strip, then a row of buttons. The row
// keeps its buttons at their size however narrow the pane: it sits in a frameless area without
// scroll bars that cuts off what does not fit, instead of squeezing the buttons together.
QFrame* ToolPanel(QWidget* parent, const char* name, const char* stripName, const QString& caption,
                  QLabel*& strip, QHBoxLayout*& buttons) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setMinimumHeight(43);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(1);
    strip = CaptionStrip(panel, stripName, caption);
    column->addWidget(strip);

    auto* area = new QScrollArea(panel);
    area->setObjectName(QString::fromLatin1(name) + QStringLiteral("Buttons"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(2, 0, 2, 1);
    buttons->setSpacing(0);
    area->setWidget(row);
    column->addWidget(area);
    return panel;
}

// Once its buttons are in, the row's area is as high as the row.
void FitButtonRow(QHBoxLayout* buttons) {
    QWidget* row = buttons->parentWidget();
    for (QWidget* w = row; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->setFixedHeight(row->sizeHint().height());
            break;
        }
}

QToolButton* SpeedButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& hint,
                         const char* picture, int tag) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setToolTip(PlainToolTip(hint));
    // a screen reader says what the button does; the key stays in the description
    button->setAccessibleName(hint.section(QStringLiteral(" ["), 0, 0));
    button->setAccessibleDescription(hint);
    Palette::SetLegibleIcon(button,
                            QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(picture))));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(25, 25);
    button->setFocusPolicy(Qt::NoFocus);
    SetTag(button, tag);
    row->addWidget(button);
    return button;
}

QFrame* Bevel(QWidget* parent, QHBoxLayout* row, const char* name) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setFrameStyle(QFrame::VLine | QFrame::Raised);
    bevel->setFixedSize(2, 26);
    row->addSpacing(3);
    row->addWidget(bevel);
    row->addSpacing(4);
    return bevel;
}

QLabel* InfoLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void TfmMain::CreateControls() {
    // mnemonic letters underlined only while Alt is held, in this window and its dialogs
    TMnemonicStyle::Install();
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QString::fromUtf8(AppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/ferlax.svg")));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("fmMainClient"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    outer->addWidget(Splitter1, 1);

    // ---- the tree pane ----
    pTree = new QWidget(Splitter1);
    pTree->setObjectName(QStringLiteral("pTree"));
    auto* treeColumn = new QVBoxLayout(pTree);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->setSpacing(0);
    QHBoxLayout* treeButtons = nullptr;
    Panel1 = ToolPanel(pTree, "Panel1", "Panel2", QStringLiteral("Дерево документов"), Panel2,
                       treeButtons);
    sbFolderZoomIn = SpeedButton(Panel1, treeButtons, "sbFolderZoomIn",
                                 QStringLiteral("Раскрыть дерево [Ctrl + +]"), "folder-zoom-in", 0);
    sbFolderZoomOut =
        SpeedButton(Panel1, treeButtons, "sbFolderZoomOut",
                    QStringLiteral("Свернуть дерево [Ctrl + -]"), "folder-zoom-out", 0);
    Bevel1 = Bevel(Panel1, treeButtons, "Bevel1");
    sbFolderAdd = SpeedButton(Panel1, treeButtons, "sbFolderAdd",
                              QStringLiteral("Добавить узел [Ctrl + Ins]"), "folder-add", 0);
    sbFolderDel = SpeedButton(Panel1, treeButtons, "sbFolderDel",
                              QStringLiteral("Удалить узел [Ctrl + Del]"), "folder-del", 0);
    sbFolderEdit = SpeedButton(Panel1, treeButtons, "sbFolderEdit",
                               QStringLiteral("Редактировать узел [F2]"), "folder-edit", 1);
    sbFolderMove = SpeedButton(Panel1, treeButtons, "sbFolderMove",
                               QStringLiteral("Переместить узел [Ctrl + M]"), "folder-move", 0);
    treeButtons->addStretch(1);
    FitButtonRow(treeButtons);
    treeColumn->addWidget(Panel1);

    ImageListTree.Add(QIcon(QStringLiteral(":/pictures/tree-folder-closed.svg")));
    ImageListTree.Add(QIcon(QStringLiteral(":/pictures/tree-folder-open.svg")));
    ImageListTree.Add(QIcon(QStringLiteral(":/pictures/tree-root.svg")));

    TreeView = new TGroupTreeView(pTree);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setDragEnabled(true);
    TreeView->setHeaderHidden(true);
    TreeView->setRootIsDecorated(true);
    TreeView->setIndentation(19);
    TreeView->SetImages(&ImageListTree);
    TreeView->setAccessibleName(QStringLiteral("Дерево документов"));
    TreeView->setAccessibleDescription(
        QStringLiteral("Группы ярлыков; F2 — переименовать, Ctrl + M — переместить"));
    treeColumn->addWidget(TreeView, 1);
    // the root "Все документы" is part of the window's design
    AddRootNode(TreeView);

    // ---- the shortcut pane ----
    pDocs = new QWidget(Splitter1);
    pDocs->setObjectName(QStringLiteral("pDocs"));
    pDocs->setAutoFillBackground(true);
    pDocs->setBackgroundRole(QPalette::Base);
    auto* docsColumn = new QVBoxLayout(pDocs);
    docsColumn->setContentsMargins(0, 0, 0, 0);
    docsColumn->setSpacing(0);
    QHBoxLayout* docButtons = nullptr;
    Panel3 = ToolPanel(pDocs, "Panel3", "Panel4", QStringLiteral("Ярлыки"), Panel4, docButtons);
    Panel3->setAutoFillBackground(true);
    Panel3->setBackgroundRole(QPalette::Window);
    sbDocAdd = SpeedButton(Panel3, docButtons, "sbDocAdd", QStringLiteral("Добавить ярлык [Ins]"),
                           "doc-add", 0);
    sbDocDel = SpeedButton(Panel3, docButtons, "sbDocDel", QStringLiteral("Удалить ярлык [Del]"),
                           "doc-del", 0);
    sbDocEdit = SpeedButton(Panel3, docButtons, "sbDocEdit",
                            QStringLiteral("Редактировать ярлык [F2]"), "doc-edit", 1);
    sbDocMove = SpeedButton(Panel3, docButtons, "sbDocMove",
                            QStringLiteral("Переместить ярлык [Ctrl + M]"), "doc-move", 0);
    Bevel2 = Bevel(Panel3, docButtons, "Bevel2");
    sbCompShow1 = SpeedButton(Panel3, docButtons, "sbCompShow1",
                              QStringLiteral("Крупные значки [Ctrl + 1]"), "view-large", 0);
    sbCompShow2 = SpeedButton(Panel3, docButtons, "sbCompShow2",
                              QStringLiteral("Мелкие значки [Ctrl + 2]"), "view-small", 1);
    sbCompShow3 = SpeedButton(Panel3, docButtons, "sbCompShow3",
                              QStringLiteral("Список [Ctrl + 3]"), "view-list", 2);
    sbCompShow4 = SpeedButton(Panel3, docButtons, "sbCompShow4",
                              QStringLiteral("Таблица [Ctrl + 4]"), "view-report", 3);
    docButtons->addStretch(1);
    FitButtonRow(docButtons);
    auto* views = new QButtonGroup(Panel3);
    views->setObjectName(QStringLiteral("ViewStyleGroup"));
    views->setExclusive(true);
    for (QToolButton* b : {sbCompShow1, sbCompShow2, sbCompShow3, sbCompShow4}) {
        b->setCheckable(true);
        views->addButton(b);
    }
    sbCompShow1->setChecked(true);
    docsColumn->addWidget(Panel3);

    ListView = new TShortcutListView(pDocs);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->SetLargeImages(&ImageListLarge);
    ListView->SetSmallImages(&ImageListSmall);
    ListView->setAccessibleName(QStringLiteral("Ярлыки"));
    for (QAbstractItemView* view : ListView->findChildren<QAbstractItemView*>()) {
        view->setAccessibleName(QStringLiteral("Ярлыки"));
        view->setAccessibleDescription(
            QStringLiteral("Ярлыки выбранной группы; Enter — открыть, F2 — редактировать, Ctrl + M "
                           "— переместить"));
    }
    docsColumn->addWidget(ListView, 1);

    Panel5 = new QFrame(pDocs);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel5->setAutoFillBackground(true);
    Panel5->setBackgroundRole(QPalette::Window);
    Panel5->setMinimumHeight(60);
    Panel5->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* infoColumn = new QVBoxLayout(Panel5);
    infoColumn->setContentsMargins(1, 1, 1, 1);
    infoColumn->setSpacing(1);
    Panel6 = CaptionStrip(Panel5, "Panel6", QStringLiteral("Информация"));
    infoColumn->addWidget(Panel6);
    auto* info = new QGridLayout;
    info->setContentsMargins(6, 0, 6, 1);
    info->setHorizontalSpacing(6);
    info->setVerticalSpacing(0);
    Label1 = InfoLabel(Panel5, "Label1", QStringLiteral("Путь :"));
    Label2 = InfoLabel(Panel5, "Label2", QStringLiteral("Примечания :"));
    lblPath = new TElidedLabel(QStringLiteral("..."), Panel5);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setAccessibleDescription(QStringLiteral("Путь"));
    lblNotes = InfoLabel(Panel5, "lblNotes", QStringLiteral("..."));
    lblNotes->setAccessibleDescription(QStringLiteral("Примечания"));
    // the widths of the two value labels follow the window (FormResize); the layout never
    // widens the window for a long path or note
    for (QLabel* value : {lblPath, lblNotes}) {
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    lblPath->setFixedHeight(lblPath->fontMetrics().height());
    lblNotes->setWordWrap(true);
    lblNotes->setFixedHeight(2 * lblNotes->fontMetrics().height());
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(Label1, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(lblPath, 0, 1);
    info->addWidget(Label2, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(lblNotes, 1, 1);
    info->setColumnStretch(1, 1);
    infoColumn->addLayout(info);
    docsColumn->addWidget(Panel5);

    Splitter1->addWidget(pTree);
    Splitter1->addWidget(pDocs);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    pTree->setMinimumWidth(60);
    pDocs->setMinimumWidth(120);
    Splitter1->setSizes({261, 696 - 261 - 3});

    // ---- the status bar ----
    StatusBar = new TStatusBar(central);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setAccessibleName(QStringLiteral("Строка состояния"));
    StatusBar->setAccessibleDescription(QStringLiteral("Система и часы"));
    StatusBar->AddPanel(200, Qt::AlignLeft, QString());
    StatusBar->SetPanelAnnounced(0, true); // the find's count, an undo's step, a refusal
    StatusBar->AddPanel(100, Qt::AlignHCenter, QStringLiteral("Ресурсы"));
    StatusBar->AddPanel(50, Qt::AlignHCenter, QStringLiteral("Время"));
    outer->addWidget(StatusBar);
    setCentralWidget(central);

    // ---- components without a window ----
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);

    // ---- events ----

    connect(TreeView, &TGroupTreeView::OnExternalDrop, this,
            [this](const QMimeData* mime, bool& accepted) {
                accepted = FShortcuts && FShortcuts->DropFiles(mime);
            });
    connect(ListView, &TShortcutListView::OnExternalDrop, this,
            [this](const QMimeData* mime, bool& accepted) {
                accepted = FShortcuts && FShortcuts->DropFiles(mime);
            });
    connect(Timer, &QTimer::timeout, this, &TfmMain::TimerTimer);

    // 696 by 480 at 200, 108 until the placement is restored; the panes are laid out now so
    // that the tree pane starts 261 wide
    resize(696, 480);
    move(200, 108);
    layout()->activate();
    central->layout()->activate();
    Splitter1->setSizes({261, Splitter1->width() - 261 - Splitter1->handleWidth()});
}

void TfmMain::CreateMenus() {
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-options.svg")));
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-internet.svg")));
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-email.svg")));
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-about.svg")));
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-exit.svg")));

    RxMainMenu = new QMenuBar(this);
    RxMainMenu->setObjectName(QStringLiteral("RxMainMenu"));
    auto* menuStyle = new TPictureMenuBarStyle;
    menuStyle->setParent(RxMainMenu);
    RxMainMenu->setStyle(menuStyle);
    // the item walked by keyboard is drawn in the highlight colour, readable under its text
    Palette::Follow(RxMainMenu, [menu = RxMainMenu] {
        QPalette pal = menu->palette();
        pal.setColor(QPalette::Highlight, Palette::Highlight(Palette::Inherited(menu)));
        if (pal != menu->palette() || !menu->testAttribute(Qt::WA_SetPalette))
            menu->setPalette(pal);
    });
    setMenuBar(RxMainMenu);

    // the menu bar's items are the window's commands, each with the picture of its Tag
    const QList<QAction*> items{FCommands->OptionsAction(), FCommands->InternetAction(),
                                FCommands->EmailAction(), FCommands->AboutAction(),
                                FCommands->ExitAction()};
    for (int i = 0; i < items.size(); ++i) {
        QAction* action = items[i];
        action->setCheckable(false);
        SetTag(action, i + 1);
        int imageIndex = -1;
        RxMainMenuGetImageIndex(RxMainMenu, action, 0, imageIndex);
        if (imageIndex >= 0)
            Palette::SetLegibleIcon(action, ImageListMenu.Icon(imageIndex), this);
        RxMainMenu->addAction(action);
    }
    // the menu's default item is shown in bold
    QAction* options = FCommands->OptionsAction();
    QFont bold = options->font();
    bold.setBold(true);
    options->setFont(bold);
    options->setProperty("Default", true);
}

void TfmMain::CreateCommands() {
    TWindowWiring wiring;
    wiring.Window = this;
    wiring.Platform = FPlatform;
    wiring.Tree = TreeView;
    wiring.List = ListView;
    wiring.Options = [this] { return Options(); };
    wiring.ApplyOptions = [this](const TMainOptions& options) { ApplyOptions(options); };
    wiring.Reload = [this] { ReloadCatalogue(); };
    FCommands = new TWindowController(std::move(wiring), this);
}

void TfmMain::CreateTray() {
    TTrayWiring wiring;
    wiring.Title = QString::fromUtf8(AppTitle);
    wiring.Tree = TreeView;
    wiring.TreeImages = &ImageListTree;
    wiring.Shell = FPlatform.Shell;
    wiring.Catalogue = [this] { return FCatalogue.get(); };
    wiring.ShowIcons = [this] { return FShowIcon; };
    wiring.BringWindowToFront = [this] { BringToFront(); };
    wiring.ShowGroup = [this](TTreeNode* node) {
        if (TreeView->Selected() != node) {
            TreeView->Select(node);
            if (FGroups)
                FGroups->ShowSelectedGroup();
        }
    };
    wiring.OpenShortcut = [this](int id, const QString& caption, const QString& path) {
        FRepair->OpenTrayShortcut(id, caption, path);
    };
    wiring.About = FCommands->AboutAction();
    wiring.Options = FCommands->OptionsAction();
    wiring.Exit = FCommands->ExitAction();
    FTray = new TTrayController(std::move(wiring), this);
}

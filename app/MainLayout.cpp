// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, its commands, menus and tray icon: what the window holds before
// FormCreate.
#include "app/Main.h"
#include "app/Placement.h"
#include "app/RecentController.h"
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
#include <QLineEdit>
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
    // Pixels between picture and caption. Measuring and drawing both use it, so an item is drawn
    // exactly as wide as it was measured.
    static constexpr int Gap = 4;

    // The item's own font (bold for the menu's default item).
    static QFont ItemFont(const QStyleOptionMenuItem* item, const QWidget* widget) {
        // The style option does not name its action, so the action is looked up by caption; if two
        // items had the same caption, both would get the font of the first. resolve() takes from
        // the bar whatever the action's font leaves unset, so a font with only its weight set
        // follows the bar's family and size.
        if (const auto* bar = qobject_cast<const QMenuBar*>(widget))
            for (const QAction* action : bar->actions())
                if (action->text() == item->text)
                    return action->font().resolve(bar->font());
        // Reached for a widget that is no menu bar, or when no action has this caption.
        return widget ? widget->font() : QFont();
    }

    // Replaces the contents size, which covers only the picture or the caption, with one that
    // covers both, and lets the base style make the item's size from it. The font must be the one
    // drawControl uses, or a bold caption would not fit its item.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Items with only a picture or only a caption need no special care; drawControl makes the
        // same test, so such an item is both measured and drawn by the base style.
        if (type != CT_MenuBarItem || !item || item->icon.isNull() || item->text.isEmpty())
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const int icon = pixelMetric(PM_SmallIconSize, option, widget);
        const QSize text =
            QFontMetrics(ItemFont(item, widget)).size(Qt::TextShowMnemonic, item->text);
        // With a 16 pixel picture and a caption of 60 by 15 this gives 16 + 4 + 60 = 80 wide and
        // 16 high.
        const QSize both(icon + Gap + text.width(), qMax(icon, text.height()));
        return QProxyStyle::sizeFromContents(type, option, both, widget);
    }

    // Draws in two passes: the base style paints the item's background from a copy without picture
    // and caption, then both are painted over it, side by side and centred as one block.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuBarItem || !item || item->icon.isNull() || item->text.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Only the copy is emptied; item keeps the picture and the caption, which are read again
        // further down.
        QStyleOptionMenuItem background = *item;
        background.text.clear();
        background.icon = QIcon();
        // Items without a submenu never open one, so a bar walked by keyboard (it holds the
        // focus then) marks its current item as the style marks an opened one.
        const bool walked = (item->state & State_Selected) && widget && widget->hasFocus();
        if (walked)
            background.state |= State_Sunken;
        QProxyStyle::drawControl(element, &background, painter, widget);

        // From here on the sizes are worked out as in sizeFromContents; a change to one needs the
        // same change in the other.
        const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
        const QFont font = ItemFont(item, widget);
        const QSize text = QFontMetrics(font).size(Qt::TextShowMnemonic, item->text);
        const int width = iconSize + Gap + text.width();
        const QRect r = item->rect;
        // Centres picture, gap and caption together. In an item 100 wide starting at 0, with a 16
        // pixel picture and a 60 pixel caption, the block is 80 wide: the picture starts at 10 and
        // the caption at 30.
        const int left = r.left() + (r.width() - width) / 2;
        const bool enabled = item->state & State_Enabled;
        const QRect iconRect(left, r.top() + (r.height() - iconSize) / 2, iconSize, iconSize);
        item->icon.paint(painter, iconRect, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
        // Read from background, not from item: a walked item got State_Sunken only in the copy,
        // and its caption must change colour along with its background.
        const bool active = background.state & State_Selected && background.state & State_Sunken;
        // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap.
        const QRect textRect(iconRect.right() + 1 + Gap, r.top(), text.width(), r.height());
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
        // The mnemonic's ampersand is dropped from the drawn caption either way; this flag only
        // leaves out the underline when the style does not want it shown, so the measured width
        // still holds.
        if (!styleHint(SH_UnderlineShortcut, option, widget))
            flags |= Qt::TextHideMnemonic;
        // The caption's font must not stay on the painter, which the menu bar goes on using for
        // its other items.
        painter->save();
        painter->setFont(font);
        drawItemText(painter, textRect, flags, item->palette, enabled, item->text,
                     active ? QPalette::HighlightedText : QPalette::ButtonText);
        painter->restore();
    }
};

// A caption strip: bold text on the button-shadow colour (Palette::SetStripColours).
QLabel* CaptionStrip(QWidget* parent, const QString& caption) {
    auto* strip = new QLabel(caption, parent);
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
QFrame* ToolPanel(QWidget* parent, const QString& caption, QLabel*& strip, QHBoxLayout*& buttons) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setMinimumHeight(43);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(1);
    strip = CaptionStrip(panel, caption);
    column->addWidget(strip);

    auto* area = new QScrollArea(panel);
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
    // The layout's parent widget is the row made in ToolPanel. The loop climbs from it through the
    // viewport to the scroll area, so callers need to keep only the layout.
    QWidget* row = buttons->parentWidget();
    for (QWidget* w = row; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // The height is fixed once and not followed later, so the call must come after the
            // last button. With buttons 25 high, a bevel 26 high and a bottom margin of 1 it comes
            // to 27.
            area->setFixedHeight(row->sizeHint().height());
            break;
        }
}

QToolButton* SpeedButton(QWidget* parent, QHBoxLayout* row, const QString& hint,
                         const char* picture, int tag) {
    auto* button = new QToolButton(parent);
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

QFrame* Bevel(QWidget* parent, QHBoxLayout* row) {
    auto* bevel = new QFrame(parent);
    bevel->setFrameStyle(QFrame::VLine | QFrame::Raised);
    bevel->setFixedSize(2, 26);
    row->addSpacing(3);
    row->addWidget(bevel);
    row->addSpacing(4);
    return bevel;
}

QLabel* InfoLabel(QWidget* parent, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The window's controls by their objectNames, which tests and scripts find them by and which stay
// as they are; each member is named after what the control does. Every part of the window that
// makes one of them names it here once it is made: a control not made yet is passed over.
void TfmMain::NameControls() {
    const struct {
        QObject* Member;
        const char* ObjectName;
    } controls[] = {
        {FPaneSplitter, "Splitter1"}, // between the tree pane and the shortcut pane
        {FTreePane, "pTree"},         // its keys (F2, Ctrl+M) are the groups' commands
        {FTreeToolbar, "Panel1"},     // the tree pane's caption and buttons
        {FTreeCaption, "Panel2"},     // "Дерево документов"
        {FExpandGroupsButton, "sbFolderZoomIn"},
        {FCollapseGroupsButton, "sbFolderZoomOut"},
        {FGroupButtonSeparator, "Bevel1"},
        {FAddGroupButton, "sbFolderAdd"},
        {FDeleteGroupButton, "sbFolderDel"},
        {FEditGroupButton, "sbFolderEdit"},
        {FMoveGroupButton, "sbFolderMove"},
        {FGroupTree, "TreeView"},
        {FShortcutPane, "pDocs"},     // its keys (F2, Ctrl+M) are the shortcuts' commands
        {FShortcutToolbar, "Panel3"}, // the shortcut pane's caption and buttons
        {FShortcutCaption, "Panel4"}, // "Ярлыки"
        {FAddShortcutButton, "sbDocAdd"},
        {FDeleteShortcutButton, "sbDocDel"},
        {FEditShortcutButton, "sbDocEdit"},
        {FMoveShortcutButton, "sbDocMove"},
        {FShortcutButtonSeparator, "Bevel2"},
        {FLargeIconsButton, "sbCompShow1"}, // the list's views
        {FSmallIconsButton, "sbCompShow2"},
        {FListStyleButton, "sbCompShow3"},
        {FTableStyleButton, "sbCompShow4"},
        {FFindButton, "sbFind"}, // app/CatalogueCommands.cpp
        {FFindField, "edFind"},
        {FShortcutList, "ListView"},
        {FInfoPanel, "Panel5"},       // the selected shortcut's path and notes
        {FInfoCaption, "Panel6"},     // "Информация"
        {FInfoPathCaption, "Label1"}, // "Путь :"
        {FInfoPath, "lblPath"},
        {FInfoNotesCaption, "Label2"}, // "Примечания :"
        {FInfoNotes, "lblNotes"},
        {FStatusBar, "StatusBar"},
        {FMenuBar, "RxMainMenu"},        // its items: the window controller's mmOptions … mmExit
        {FCatalogueMenu, "mmCatalogue"}, // app/CatalogueCommands.cpp fills it
        {FSecondTimer, "Timer"},         // the clock and the free-resources step
        {FPlacement, "FormPlacement"},   // app/Main.cpp
    };
    for (const auto& control : controls)
        if (control.Member)
            control.Member->setObjectName(QString::fromLatin1(control.ObjectName));
    // the rows of the toolbars' buttons, in the areas that cut off what does not fit
    for (QFrame* toolbar : {FTreeToolbar, FShortcutToolbar})
        if (toolbar)
            if (auto* area =
                    toolbar->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
                area->setObjectName(toolbar->objectName() + QStringLiteral("Buttons"));
}
// The tray icon (RxTrayIcon), its menu (PopupMenuTray) and items (pmTray…) are named by the
// tray's controller, the context menus (pm…) where they are made (app/ContextMenus.cpp and the
// controllers).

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

    FPaneSplitter = new QSplitter(Qt::Horizontal, central);
    FPaneSplitter->setHandleWidth(3);
    FPaneSplitter->setChildrenCollapsible(false);
    outer->addWidget(FPaneSplitter, 1);

    // ---- the tree pane ----
    FTreePane = new QWidget(FPaneSplitter);
    auto* treeColumn = new QVBoxLayout(FTreePane);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->setSpacing(0);
    QHBoxLayout* treeButtons = nullptr;
    FTreeToolbar =
        ToolPanel(FTreePane, QStringLiteral("Дерево документов"), FTreeCaption, treeButtons);
    FExpandGroupsButton =
        SpeedButton(FTreeToolbar, treeButtons, QStringLiteral("Раскрыть дерево [Ctrl + +]"),
                    "folder-zoom-in", 0);
    FCollapseGroupsButton =
        SpeedButton(FTreeToolbar, treeButtons, QStringLiteral("Свернуть дерево [Ctrl + -]"),
                    "folder-zoom-out", 0);
    FGroupButtonSeparator = Bevel(FTreeToolbar, treeButtons);
    FAddGroupButton = SpeedButton(FTreeToolbar, treeButtons,
                                  QStringLiteral("Добавить узел [Ctrl + Ins]"), "folder-add", 0);
    FDeleteGroupButton = SpeedButton(FTreeToolbar, treeButtons,
                                     QStringLiteral("Удалить узел [Ctrl + Del]"), "folder-del", 0);
    FEditGroupButton = SpeedButton(FTreeToolbar, treeButtons,
                                   QStringLiteral("Редактировать узел [F2]"), "folder-edit", 1);
    FMoveGroupButton = SpeedButton(FTreeToolbar, treeButtons,
                                   QStringLiteral("Переместить узел [Ctrl + M]"), "folder-move", 0);
    treeButtons->addStretch(1);
    FitButtonRow(treeButtons);
    treeColumn->addWidget(FTreeToolbar);

    ImageListTree.Add(QIcon(QStringLiteral(":/pictures/tree-folder-closed.svg")));
    ImageListTree.Add(QIcon(QStringLiteral(":/pictures/tree-folder-open.svg")));
    ImageListTree.Add(QIcon(QStringLiteral(":/pictures/tree-root.svg")));

    FGroupTree = new TGroupTreeView(FTreePane);
    FGroupTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGroupTree->setDragEnabled(true);
    FGroupTree->setHeaderHidden(true);
    FGroupTree->setRootIsDecorated(true);
    FGroupTree->setIndentation(19);
    FGroupTree->SetImages(&ImageListTree);
    FGroupTree->setAccessibleName(QStringLiteral("Дерево документов"));
    FGroupTree->setAccessibleDescription(
        QStringLiteral("Группы ярлыков; F2 — переименовать, Ctrl + M — переместить"));
    treeColumn->addWidget(FGroupTree, 1);
    // the root "Все документы" is part of the window's design
    AddRootNode(FGroupTree);

    // ---- the shortcut pane ----
    FShortcutPane = new QWidget(FPaneSplitter);
    FShortcutPane->setAutoFillBackground(true);
    FShortcutPane->setBackgroundRole(QPalette::Base);
    auto* docsColumn = new QVBoxLayout(FShortcutPane);
    docsColumn->setContentsMargins(0, 0, 0, 0);
    docsColumn->setSpacing(0);
    QHBoxLayout* docButtons = nullptr;
    FShortcutToolbar =
        ToolPanel(FShortcutPane, QStringLiteral("Ярлыки"), FShortcutCaption, docButtons);
    FShortcutToolbar->setAutoFillBackground(true);
    FShortcutToolbar->setBackgroundRole(QPalette::Window);
    FAddShortcutButton = SpeedButton(FShortcutToolbar, docButtons,
                                     QStringLiteral("Добавить ярлык [Ins]"), "doc-add", 0);
    FDeleteShortcutButton = SpeedButton(FShortcutToolbar, docButtons,
                                        QStringLiteral("Удалить ярлык [Del]"), "doc-del", 0);
    FEditShortcutButton = SpeedButton(FShortcutToolbar, docButtons,
                                      QStringLiteral("Редактировать ярлык [F2]"), "doc-edit", 1);
    FMoveShortcutButton =
        SpeedButton(FShortcutToolbar, docButtons, QStringLiteral("Переместить ярлык [Ctrl + M]"),
                    "doc-move", 0);
    FShortcutButtonSeparator = Bevel(FShortcutToolbar, docButtons);
    FLargeIconsButton = SpeedButton(FShortcutToolbar, docButtons,
                                    QStringLiteral("Крупные значки [Ctrl + 1]"), "view-large", 0);
    FSmallIconsButton = SpeedButton(FShortcutToolbar, docButtons,
                                    QStringLiteral("Мелкие значки [Ctrl + 2]"), "view-small", 1);
    FListStyleButton = SpeedButton(FShortcutToolbar, docButtons,
                                   QStringLiteral("Список [Ctrl + 3]"), "view-list", 2);
    FTableStyleButton = SpeedButton(FShortcutToolbar, docButtons,
                                    QStringLiteral("Таблица [Ctrl + 4]"), "view-report", 3);
    docButtons->addStretch(1);
    FitButtonRow(docButtons);
    auto* views = new QButtonGroup(FShortcutToolbar);
    views->setObjectName(QStringLiteral("ViewStyleGroup"));
    views->setExclusive(true);
    for (QToolButton* b :
         {FLargeIconsButton, FSmallIconsButton, FListStyleButton, FTableStyleButton}) {
        b->setCheckable(true);
        views->addButton(b);
    }
    FLargeIconsButton->setChecked(true);
    docsColumn->addWidget(FShortcutToolbar);

    FShortcutList = new TShortcutListView(FShortcutPane);
    FShortcutList->SetLargeImages(&ImageListLarge);
    FShortcutList->SetSmallImages(&ImageListSmall);
    FShortcutList->setAccessibleName(QStringLiteral("Ярлыки"));
    for (QAbstractItemView* view : FShortcutList->findChildren<QAbstractItemView*>()) {
        view->setAccessibleName(QStringLiteral("Ярлыки"));
        view->setAccessibleDescription(
            QStringLiteral("Ярлыки выбранной группы; Enter — открыть, F2 — редактировать, Ctrl + M "
                           "— переместить"));
    }
    docsColumn->addWidget(FShortcutList, 1);

    FInfoPanel = new QFrame(FShortcutPane);
    FInfoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FInfoPanel->setAutoFillBackground(true);
    FInfoPanel->setBackgroundRole(QPalette::Window);
    FInfoPanel->setMinimumHeight(60);
    FInfoPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* infoColumn = new QVBoxLayout(FInfoPanel);
    infoColumn->setContentsMargins(1, 1, 1, 1);
    infoColumn->setSpacing(1);
    FInfoCaption = CaptionStrip(FInfoPanel, QStringLiteral("Информация"));
    infoColumn->addWidget(FInfoCaption);
    auto* info = new QGridLayout;
    info->setContentsMargins(6, 0, 6, 1);
    info->setHorizontalSpacing(6);
    info->setVerticalSpacing(0);
    FInfoPathCaption = InfoLabel(FInfoPanel, QStringLiteral("Путь :"));
    FInfoNotesCaption = InfoLabel(FInfoPanel, QStringLiteral("Примечания :"));
    FInfoPath = new TElidedLabel(QStringLiteral("..."), FInfoPanel);
    FInfoPath->setAccessibleDescription(QStringLiteral("Путь"));
    // notes longer than the lines shown end with "…"; the tooltip holds them whole
    FInfoNotes = new TWrappedElidedLabel(QStringLiteral("..."), FInfoPanel);
    FInfoNotes->setAccessibleDescription(QStringLiteral("Примечания"));
    // the widths of the two value labels follow the window (FormResize); the layout never
    // widens the window for a long path or note
    for (QLabel* value : {FInfoPath, FInfoNotes}) {
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    FInfoPath->setFixedHeight(FInfoPath->fontMetrics().height());
    FInfoNotes->setWordWrap(true);
    FInfoNotes->setFixedHeight(2 * FInfoNotes->fontMetrics().height());
    FInfoNotesCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(FInfoPathCaption, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(FInfoPath, 0, 1);
    info->addWidget(FInfoNotesCaption, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(FInfoNotes, 1, 1);
    info->setColumnStretch(1, 1);
    infoColumn->addLayout(info);
    docsColumn->addWidget(FInfoPanel);

    FPaneSplitter->addWidget(FTreePane);
    FPaneSplitter->addWidget(FShortcutPane);
    FPaneSplitter->setStretchFactor(0, 0);
    FPaneSplitter->setStretchFactor(1, 1);
    FTreePane->setMinimumWidth(60);
    FShortcutPane->setMinimumWidth(120);
    FPaneSplitter->setSizes({261, 696 - 261 - 3});

    // ---- the status bar ----
    FStatusBar = new TStatusBar(central);
    FStatusBar->setAccessibleName(QStringLiteral("Строка состояния"));
    FStatusBar->setAccessibleDescription(QStringLiteral("Система и часы"));
    FStatusBar->AddPanel(200, Qt::AlignLeft, QString());
    FStatusBar->SetPanelAnnounced(0, true); // the find's count, an undo's step, a refusal
    FStatusBar->AddPanel(100, Qt::AlignHCenter, QStringLiteral("Ресурсы"));
    FStatusBar->AddPanel(50, Qt::AlignHCenter, QStringLiteral("Время"));
    outer->addWidget(FStatusBar);
    setCentralWidget(central);

    // ---- components without a window ----
    FSecondTimer = new QTimer(this);
    FSecondTimer->setInterval(1000);

    NameControls();

    // ---- events ----

    connect(FGroupTree, &TGroupTreeView::OnExternalDrop, this,
            [this](const QMimeData* mime, bool& accepted) {
                accepted = FShortcuts && FShortcuts->DropFiles(mime);
            });
    connect(FShortcutList, &TShortcutListView::OnExternalDrop, this,
            [this](const QMimeData* mime, bool& accepted) {
                accepted = FShortcuts && FShortcuts->DropFiles(mime);
            });
    connect(FSecondTimer, &QTimer::timeout, this, &TfmMain::TimerTimer);

    // 696 by 480 at 200, 108 until the placement is restored; the panes are laid out now so
    // that the tree pane starts 261 wide
    resize(696, 480);
    move(200, 108);
    layout()->activate();
    central->layout()->activate();
    FPaneSplitter->setSizes({261, FPaneSplitter->width() - 261 - FPaneSplitter->handleWidth()});
}

void TfmMain::CreateMenus() {
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-options.svg")));
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-internet.svg")));
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-email.svg")));
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-about.svg")));
    ImageListMenu.Add(QIcon(QStringLiteral(":/pictures/menu-exit.svg")));

    FMenuBar = new QMenuBar(this);
    auto* menuStyle = new TPictureMenuBarStyle;
    menuStyle->setParent(FMenuBar);
    FMenuBar->setStyle(menuStyle);
    // the item walked by keyboard is drawn in the highlight colour, readable under its text
    Palette::Follow(FMenuBar, [menu = FMenuBar] {
        QPalette pal = menu->palette();
        pal.setColor(QPalette::Highlight, Palette::Highlight(Palette::Inherited(menu)));
        if (pal != menu->palette() || !menu->testAttribute(Qt::WA_SetPalette))
            menu->setPalette(pal);
    });
    setMenuBar(FMenuBar);
    NameControls();

    // the menu bar's items are the window's commands, each with the picture of its Tag
    const QList<QAction*> items{FCommands->OptionsAction(), FCommands->InternetAction(),
                                FCommands->EmailAction(), FCommands->AboutAction(),
                                FCommands->ExitAction()};
    for (int i = 0; i < items.size(); ++i) {
        QAction* action = items[i];
        action->setCheckable(false);
        SetTag(action, i + 1);
        int imageIndex = -1;
        RxMainMenuGetImageIndex(FMenuBar, action, 0, imageIndex);
        if (imageIndex >= 0)
            Palette::SetLegibleIcon(action, ImageListMenu.Icon(imageIndex), this);
        FMenuBar->addAction(action);
        if (i == 0) {
            FCatalogueMenu = new QMenu(QStringLiteral("Каталог"), FMenuBar);
            FMenuBar->addMenu(FCatalogueMenu);
        }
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
    wiring.Tree = FGroupTree;
    wiring.List = FShortcutList;
    wiring.Options = [this] { return Options(); };
    wiring.ApplyOptions = [this](const TMainOptions& options) { ApplyOptions(options); };
    wiring.Reload = [this] { ReloadCatalogue(); };
    FCommands = new TWindowController(std::move(wiring), this);
}

void TfmMain::CreateTray() {
    TTrayWiring wiring;
    wiring.Title = QString::fromUtf8(AppTitle);
    wiring.Tree = FGroupTree;
    wiring.TreeImages = &ImageListTree;
    wiring.Shell = FPlatform.Shell;
    wiring.Catalogue = [this] { return FCatalogue.get(); };
    wiring.ShowIcons = [this] { return FShowIcon; };
    wiring.BringWindowToFront = [this] { BringToFront(); };
    wiring.ShowGroup = [this](TTreeNode* node, std::optional<int> shortcut) {
        if (FGroupTree->Selected() != node) {
            FGroupTree->Select(node);
            if (FGroups)
                FGroups->ShowSelectedGroup();
        }
        if (shortcut && FShortcutList->ShowStateIndex(*shortcut))
            FShortcutList->setFocus();
    };
    wiring.Recent = [this](int n) {
        return FRecent ? FRecent->LastOpened(n) : QVector<TShortcutRow>();
    };
    wiring.OpenShortcut = [this](int id, const QString& caption, const QString& path) {
        FRepair->OpenTrayShortcut(id, caption, path);
    };
    wiring.About = FCommands->AboutAction();
    wiring.Options = FCommands->OptionsAction();
    wiring.Exit = FCommands->ExitAction();
    FTray = new TTrayController(std::move(wiring), this);
}

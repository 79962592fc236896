// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: section "State" of the settings file, the window's layout and place in the catalogue
// between runs: the splitter, the table's column widths, the expanded groups and the selected
// group. A file without the section leaves the window as it starts.
#include "app/Main.h"
#include "catalog/files/IniFile.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QHeaderView>
#include <QSet>
#include <QSplitter>
#include <QTreeView>
#include <cstdio>

namespace {

const QString State = QStringLiteral("State");
// the tree pane's width at the first start (CreateControls)
constexpr int StartTreeWidth = 261;

QString JoinNumbers(const QList<int>& numbers) {
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

// The numbers of a comma-separated list; nothing when one of them is not a number.
QList<int> SplitNumbers(const QString& text) {
    QList<int> numbers;
    if (text.trimmed().isEmpty())
        return numbers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        qint32 n = 0;
        if (!TIniFile::ParseInteger(part.trimmed(), n))
            return {};
        numbers << n;
    }
    return numbers;
}

// The list's table: its columns carry the widths kept.
QHeaderView* TableHeader(const TShortcutListView* list) {
    for (QTreeView* view : list->findChildren<QTreeView*>())
        return view->header();
    return nullptr;
}

} // namespace

void TfmMain::WriteState() {
    TIniFile ini(SettingsFileName());
    if (!ini.Readable())
        return;
    const QList<int> panes = FPaneSplitter->sizes();
    QList<int> widths;
    bool defaultWidths = true;
    if (const QHeaderView* header = TableHeader(FShortcutList))
        for (int i = 0; i < header->count(); ++i) {
            widths << header->sectionSize(i);
            defaultWidths = defaultWidths && widths.last() == header->defaultSectionSize();
        }
    QList<int> expanded;
    for (int i = 1; i < FGroupTree->NodeCount(); ++i) {
        const TTreeNode* node = FGroupTree->NodeAt(i);
        if (node->isExpanded() && node->HasChildren())
            expanded << node->StateIndex;
    }
    const TTreeNode* selected = FGroupTree->Selected();
    const int group =
        selected && FGroupTree->AbsoluteIndexOf(selected) > 0 ? selected->StateIndex : -1;
    // a window left as it starts adds no section: the file stays as it was without one
    if (!ini.SectionExists(State) && panes.value(0) == StartTreeWidth && defaultWidths &&
        expanded.isEmpty() && group == -1)
        return;
    ini.WriteString(State, QStringLiteral("Splitter"), JoinNumbers(panes));
    if (!widths.isEmpty())
        ini.WriteString(State, QStringLiteral("Columns"), JoinNumbers(widths));
    ini.WriteString(State, QStringLiteral("Expanded"), JoinNumbers(expanded));
    ini.WriteInteger(State, QStringLiteral("Group"), group);
    QString error;
    if (!ini.Save(error)) // the state is a convenience: its loss is not worth a second message
        qWarning("Saving the window state failed: %s", qPrintable(error));
}

void TfmMain::ReadState() {
    const TIniFile ini(SettingsFileName());
    if (!ini.SectionExists(State))
        return;
    const QList<int> panes = SplitNumbers(ini.ReadString(State, QStringLiteral("Splitter"), {}));
    if (panes.size() == 2 && panes[0] > 0 && panes[1] > 0)
        FPaneSplitter->setSizes(panes);
    if (QHeaderView* header = TableHeader(FShortcutList)) {
        const QList<int> widths =
            SplitNumbers(ini.ReadString(State, QStringLiteral("Columns"), {}));
        for (int i = 0; i < widths.size() && i < header->count(); ++i)
            if (widths[i] > 0)
                header->resizeSection(i, qMin(widths[i], 10000));
    }
    const QList<int> expandedList =
        SplitNumbers(ini.ReadString(State, QStringLiteral("Expanded"), {}));
    const QSet<int> expanded(expandedList.begin(), expandedList.end());
    const int group = ini.ReadInteger(State, QStringLiteral("Group"), -1);
    TTreeNode* again = nullptr;
    // parents come before their children: each is expanded once it can be seen
    for (int i = 1; i < FGroupTree->NodeCount(); ++i) {
        TTreeNode* node = FGroupTree->NodeAt(i);
        if (expanded.contains(node->StateIndex))
            node->setExpanded(true);
        if (node->StateIndex == group)
            again = node;
    }
    // a group that is gone leaves the root selected
    FGroupTree->Select(again ? again : FGroupTree->FirstNode());
}

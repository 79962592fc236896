// TfmMain: section "State" of the settings file, the window's layout and place in the catalogue
// between runs: the splitter, the table's column widths, the expanded groups and the selected
// group. A file without the section leaves the window as it starts.
#include "app/Main.h"
#include "catalog/IniFile.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QHeaderView>
#include <QSet>
#include <QSplitter>
#include <QTreeView>

namespace {

const QString State = QStringLiteral("State");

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
    ini.WriteString(State, QStringLiteral("Splitter"), JoinNumbers(Splitter1->sizes()));
    if (const QHeaderView* header = TableHeader(ListView)) {
        QList<int> widths;
        for (int i = 0; i < header->count(); ++i)
            widths << header->sectionSize(i);
        ini.WriteString(State, QStringLiteral("Columns"), JoinNumbers(widths));
    }
    QList<int> expanded;
    for (int i = 0; i < TreeView->NodeCount(); ++i) {
        const TTreeNode* node = TreeView->NodeAt(i);
        if (node->isExpanded() && node->HasChildren() && i > 0)
            expanded << node->StateIndex;
    }
    ini.WriteString(State, QStringLiteral("Expanded"), JoinNumbers(expanded));
    const TTreeNode* selected = TreeView->Selected();
    ini.WriteInteger(State, QStringLiteral("Group"),
                     selected && TreeView->AbsoluteIndexOf(selected) > 0 ? selected->StateIndex
                                                                         : -1);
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
        Splitter1->setSizes(panes);
    if (QHeaderView* header = TableHeader(ListView)) {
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
    for (int i = 1; i < TreeView->NodeCount(); ++i) {
        TTreeNode* node = TreeView->NodeAt(i);
        if (expanded.contains(node->StateIndex))
            node->setExpanded(true);
        if (node->StateIndex == group)
            again = node;
    }
    // a group that is gone leaves the root selected
    TreeView->Select(again ? again : TreeView->FirstNode());
}

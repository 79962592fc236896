// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmark's windows and the figures measured on them.

#include <QPoint>
#include <QString>
#include <Qt>
#include <memory>
#include <utility>
#include <vector>

class QAbstractItemView;
class TfmMain;
class TGroupTreeView;
class TShortcutListView;
class TTreeNode;

namespace Bench {

double Median(std::vector<double> v);
// One "name: value unit" line.
void Figure(const QString& name, double value, const char* unit);
long PeakRssKb();
// A main window over the catalogue in workDir; the working directory stays there while it lives.
std::unique_ptr<TfmMain> OpenWindow(const QString& workDir);
// 100000 as "100k".
QString Count(int n);
TShortcutListView* ListOf(TfmMain& w);
TGroupTreeView* TreeOf(TfmMain& w);
TTreeNode* NodeOfGroup(TfmMain& w, int id);
// Triggers the window's action of this objectName, as its button or key does; false (said on
// stderr) when the window has none.
bool Trigger(TfmMain& w, const char* action);
// Events until the list's view has laid out its last item.
void WaitLaidOut(TShortcutListView* list);
// The peak memory of a start, measured in this process (with --rss) or in a child process.
int ChildRss(const QString& workDir, bool everyStyle);
double RssMiB(const QString& workDir, bool everyStyle = false);
void Settle();
bool CheckCount(const char* what, TfmMain& w, int expected);
void SendKey(QAbstractItemView* view, int key, Qt::KeyboardModifiers modifiers);
// The list's interactions on a window that lists many shortcuts, each with the events it leaves.
std::vector<std::pair<QString, double>> Interactions(TfmMain& w);

struct TEditRuns {
    std::vector<double> Edits, Switches;
    int Listed = 0;      // the shortcuts listed after the edits
    double CheckMs = -1; // a refill's check of every listed file, until its last answer shows
};
// Runs the events until the check of the listed files has shown its last answer; false when it
// did not within 30 s.
bool WaitChecked(TfmMain& w);
// OK in the shortcut dialog with the root listing every shortcut, against a change between the
// two groups.
TEditRuns EditsAndSwitches(TfmMain& w, std::pair<int, int> groupIds, int runs);

// A drop of `count` new files onto a group of a fresh catalogue in dir, against the bare INSERT
// of the same rows; the window is left open on that group.
struct TDropRun {
    std::unique_ptr<TfmMain> W;
    int DropGroup = 0, MoveGroup = 0;
    double Drop = 0, Bare = 0;
};
TDropRun DropRun(const QString& dir, int count);
// A point on the node's text in the tree's viewport, where a drop lands on the node.
QPoint PointOnNode(TGroupTreeView& tree, TTreeNode* node);

} // namespace Bench

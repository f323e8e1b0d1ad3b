// The open project's panes answer the Delete key: in the project bookmarks
// pane the selected bookmarks are marked for deletion, in the research
// (navigation) pane the selected visits are deleted or marked (browser/
// PaneDeleteKeys.h). "Expand All" and "Collapse All" of a pane's menu open
// or close every group of its report view.
//
// GUI thread only. The panes and the client outlive it.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class TBrowserClient;
class TProjectPanes;
class TReportView;

// Tag 1 ("Expand All") opens every group, tag 0 ("Collapse All") closes them.
void ExpandAllGroups(TReportView& view, int tag);

class TPaneKeys : public QObject {
 public:
  // `openProject` gives the project open in the window.
  TPaneKeys(TProjectPanes& panes, TBrowserClient& client, std::function<int32_t()> openProject);
  ~TPaneKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TProjectPanes& fPanes;
  TBrowserClient& fClient;
  std::function<int32_t()> fOpenProject;
};

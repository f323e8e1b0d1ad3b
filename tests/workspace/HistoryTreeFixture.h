// What the history tree tests share: the adapter hub fixture, the
// information boxes and list-end events the adapters raise, and an event
// log the tests compare whole.
#pragma once

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "HistoryTreeDump.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "ui/adapters/AdapterFixture.h"
#include "workspace/HistoryTreeProxy.h"

namespace historytest {

class THistoryTreeFixture : public adaptertest::TAdapterFixture {
 protected:
  THistoryTreeFixture() {
    SetGlobalErrorHandler([this](const TDoErrorRec& rec) {
      Log.push_back("info " + std::to_string(rec.Code) + "/" + std::to_string(rec.Flags) + " " + rec.Text);
    });
    Hub.AddHook2(hkListEnd, MakeHookFn2(this, &kEndTag, [this](void*, int32_t code, intptr_t data, const std::string& text) {
                   Log.push_back("end " + std::to_string(code) + " " + std::to_string(data) + " '" + text + "'");
                 }));
    Tree.resize(300, 400);
  }
  ~THistoryTreeFixture() override {
    Hub.RemoveHook2(MakeHookFn2(this, &kEndTag, nullptr).Key);
    SetGlobalErrorHandler(nullptr);
  }

  // A tree adapter's events into the log: "select X", "open X",
  // "folder <count>", "delete X", "rebuild <text>" (a rebuild's start).
  void LogEvents(THistoryTreeProxy& proxy,
                 const std::function<std::string(const TProxyRecord&)>& name = RecordName) {
    proxy.OnSelect = [this, name](const TProxySender&, const TProxyRecord& r, void*) { Log.push_back("select " + name(r)); };
    proxy.OnOpen = [this, name](const TProxySender&, const TProxyRecord& r, void*) { Log.push_back("open " + name(r)); };
    proxy.OnFolderSelect = [this](const TProxySender&, int32_t count) { Log.push_back("folder " + std::to_string(count)); };
    proxy.OnDeleteKey = [this, name](const TProxySender&, const TProxyRecord& r) { Log.push_back("delete " + name(r)); };
    proxy.OnProgress = [this](const TProxySender&, int32_t stage, const std::string& text, int32_t) {
      if (stage == kProgressStart) Log.push_back("rebuild " + text);
    };
  }

  // The tip over the middle of the node's row; fails the test unless the
  // rectangle given back is that row (the whole width of the view).
  template <class P>
  std::string TipOver(P& proxy, QTreeWidgetItem* node) {
    const QRect row = Tree.visualItemRect(node);
    QRect rect;
    std::string text = "old";
    proxy.GetItemTip(row.center(), rect, text);
    EXPECT_EQ(rect, QRect(0, row.top(), Tree.viewport()->width(), row.height())) << node->text(0).toStdString();
    return text;
  }
  // The tip at a point where no node of the adapter is: empty, the
  // rectangle left as it was.
  template <class P>
  void ExpectNoTipAt(P& proxy, const QPoint& point) {
    QRect untouched(1, 2, 3, 4);
    std::string text = "old";
    proxy.GetItemTip(point, untouched, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(untouched, QRect(1, 2, 3, 4));
  }

  // The log since the last call.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    out.swap(Log);
    return out;
  }

  QTreeWidget Tree;
  std::vector<std::string> Log;

 private:
  static inline const char kEndTag = 0;
};

}  // namespace historytest

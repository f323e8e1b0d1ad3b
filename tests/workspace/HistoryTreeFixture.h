// What the history tree tests share: the adapter hub fixture, the
// information boxes and list-end events the adapters raise, and an event
// log the tests compare whole.
#pragma once

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <string>
#include <vector>

#include "HistoryTreeDump.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "ui/adapters/AdapterFixture.h"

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

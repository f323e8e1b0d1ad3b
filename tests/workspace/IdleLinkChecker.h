// The main window's link checker as the projects window sees it while the
// main window is not there: it takes nothing and is never busy.
#pragma once

#include <functional>
#include <vector>

#include "workspace/ProjectsSeams.h"

class TIdleLinkChecker : public ILinkChecker {
 public:
  bool Busy() const override { return false; }
  void Stop() override {}
  bool CheckBookmarks(int32_t, const std::vector<TEnumBookmark>&) override { return false; }
  void SetOnDone(std::function<void()>) override {}
};

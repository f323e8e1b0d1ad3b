// The main window's link checker: the program's one TCheckLinks, made at
// start-up and freed with the window, offered to the projects window (its
// "Check &URL(s)" button) while it lives. A checker whose worker could not
// start is not offered: the button stays greyed.
#pragma once

#include <memory>

#include "workspace/ProjectsSeams.h"

class TCheckLinks;

class TLinkCheckerPort : public ILinkChecker {
 public:
  TLinkCheckerPort(TBrowserClient& client, THooks& hub);
  ~TLinkCheckerPort() override;

  TCheckLinks& Checker() { return *fChecker; }

  bool Busy() const override;
  void Stop() override;
  bool CheckBookmarks(int32_t projectId, const std::vector<TEnumBookmark>& bookmarks) override;
  void SetOnDone(std::function<void()> done) override;

 private:
  std::unique_ptr<TCheckLinks> fChecker;
};

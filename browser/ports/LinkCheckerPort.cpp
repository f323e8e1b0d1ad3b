/*
 * Puts one TCheckLinks behind the ILinkChecker interface, passing each call straight on, and
 * registers itself only when that checker reports itself enabled.
 */
#include "browser/ports/LinkCheckerPort.h"

#include "analysis/OCheckLinks.h"

TLinkCheckerPort::TLinkCheckerPort(TBrowserClient& client, THooks& hub)
    : fChecker(std::make_unique<TCheckLinks>(client, &hub)) {
  if (fChecker->Enabled()) InstallLinkChecker(this);
}

// The body runs before fChecker is destroyed, so the withdrawal happens while the checker still
// exists.
TLinkCheckerPort::~TLinkCheckerPort() { WithdrawLinkChecker(this); }

bool TLinkCheckerPort::Busy() const { return fChecker->IsBusy(); }

void TLinkCheckerPort::Stop() { fChecker->Stop(); }

bool TLinkCheckerPort::CheckBookmarks(int32_t projectId, const std::vector<TEnumBookmark>& bookmarks) {
  return fChecker->CheckBookmarks(projectId, bookmarks);
}

void TLinkCheckerPort::SetOnDone(std::function<void()> done) { fChecker->OnDone = std::move(done); }

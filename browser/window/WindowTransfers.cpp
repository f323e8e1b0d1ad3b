/*
 * Keeps one window in step with the client's transfer list. Create makes the hidden form, hooks
 * the list's event and takes over the engine's downloads. From then on each event runs
 * ListChanged, which works out the progress text for the status bar. WaitForTransfers shows the
 * same form modally before a project closes. The destructor takes the callbacks back before the
 * objects they use are gone.
 */
#include "browser/window/WindowTransfers.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/services/PageDownloads.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/FBrowser.h"
#include "browser/window/FDownloadStatus.h"
#include "browser/window/WindowChrome.h"
#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/DownloadStatus.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

namespace {

// Only its address matters: together with the object it forms the hook's key, so the destructor
// can remove the hook without keeping it.
const char kTransfersTag = 0;

// A transfer shows its progress in the status bar once it ran this long.
constexpr auto kLongTransfer = std::chrono::milliseconds(1000);

// Only the low four bits decide: 0x12 gives 2 and is active, 0x13 gives 3 and is not.
bool Active(const TDownloadStatusRec& entry) {
  const uint32_t kind = entry.Kind & 0x0F;
  return kind == 1 || kind == 2 || kind == 7 || kind == 8;
}

std::string PlainText(std::string text) {
  // Searching on from at + 1 keeps the ampersand just left from pairing again: "A && B" becomes "A
  // & B", and "&&&&" becomes "&&".
  for (size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1)) text.erase(at, 1);
  return text;
}

}  // namespace

TWindowTransfers::TWindowTransfers(TBrowserForm& window) : fWindow(window) {}

TWindowTransfers::~TWindowTransfers() {
  // The handler uses fDownloads, so it is taken off the engine before the downloads are destroyed.
  if (fEngine) fEngine->SetDownloadHandler(nullptr);
  fDownloads.reset();
  if (fHooked) fWindow.Hooks().RemoveHook(MakeHookFn(this, &kTransfersTag, nullptr).Key);
  fForm.reset();
}

TDownloadStatus* TWindowTransfers::List() const { return fWindow.Client() ? &fWindow.Client()->Transfers : nullptr; }

void TWindowTransfers::Create() {
  TDownloadStatus* list = List();
  // Without a client nothing is made and a later call can still do it; once the form exists,
  // further calls do nothing.
  if (!list || fForm) return;
  fForm = std::make_unique<TDownloadStatusForm>(list);
  fWindow.Hooks().AddHook(hidTransfers, MakeHookFn(this, &kTransfersTag, [this](int32_t, intptr_t, const std::string&) {
                            ListChanged();
                          }));
  fHooked = true;
  fEngine = fWindow.Viewer() ? fWindow.Viewer()->EngineOrNull() : nullptr;
  if (!fEngine) return;
  fDownloads = std::make_unique<TPageDownloads>(TPageDownloadPorts{
      [this] { return List(); },
      [this](const std::string& text) {
        if (fWindow.Chrome()) fWindow.Chrome()->SetStatusText(text);
      }});
  fEngine->SetDownloadHandler([this](const std::shared_ptr<IDownload>& download) { fDownloads->Handle(download); });
}

void TWindowTransfers::Update() {
  if (fForm) fForm->UpdateShown();
}

bool TWindowTransfers::WaitForTransfers(bool allowCancel) {
  TDownloadStatus* list = List();
  if (!fForm || !list || !list->HasActiveTransfers() || fForm->DoModal()) return true;
  DSA("TWindowTransfers.WaitForTransfers(allowCancel=%s)", BoolText[allowCancel]);
  const bool wasVisible = fForm->isVisible();
  fForm->hide();
  fForm->setWindowState(Qt::WindowNoState);
  fForm->SetDoModal(true);
  fForm->SetCloseBoxEnabled(allowCancel);
  const int result = RunModal(fForm.get());
  fForm->SetDoModal(false);
  fForm->SetCloseBoxEnabled(true);
  if (wasVisible) fForm->UpdateShown();
  // Only Rejected keeps the project open; any other result lets it close.
  return result != QDialog::Rejected;
}

void TWindowTransfers::ListChanged() {
  TDownloadStatus* list = List();
  if (!list) return;
  const auto now = std::chrono::steady_clock::now();
  std::map<const void*, std::chrono::steady_clock::time_point> seen;
  const TDownloadStatusRec* shown = nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    const TDownloadStatusRec& entry = *list->GetItem(i);
    if (!Active(entry)) continue;
    auto earlier = fFirstSeen.find(entry.Owner);
    // Owners no longer active are not carried into the new map, so one that comes back starts its
    // second anew.
    const auto since = earlier == fFirstSeen.end() ? now : earlier->second;
    seen[entry.Owner] = since;
    // The newest long transfer that knows how far it is.
    if (now - since >= kLongTransfer && entry.Total > 0) shown = &entry;
  }
  fFirstSeen = std::move(seen);
  std::string text;
  if (shown) {
    // 1 of 3 gives 33. The clamp holds 150 of 120, which would be 125, at 100.
    const int percent =
        static_cast<int>(std::lround(100.0 * double(shown->Done) / double(std::max<int32_t>(shown->Total, 1))));
    text = fmt::format("{}: {}%", PlainText(shown->Text), std::clamp(percent, 0, 100));
  }
  // Without chrome the shown text is not recorded, so the next change of the list tries again.
  if (text == fShownProgress || !fWindow.Chrome()) return;
  // A message set since the progress was shown stays.
  const QString& current = fWindow.Chrome()->StatusBar().Panels().Items(TBrowserStatusPanels::kStatusText).Text();
  if (!text.empty() || current.toStdString() == fShownProgress) fWindow.Chrome()->SetStatusText(text);
  fShownProgress = text;
}

TWindowTransfers& TBrowserForm::Transfers() {
  if (!fTransfers) fTransfers = std::make_unique<TWindowTransfers>(*this);
  return *fTransfers;
}

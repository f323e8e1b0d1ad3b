/*
 * Passes the background and address of the tab's top frame to BackgroundImageUrl, or gives an
 * empty string when the tab has no browser or no frames.
 */
#include "browser/viewer/TabBackgroundImage.h"

#include "browser/viewer/BackgroundImage.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

std::string TabBackgroundImageUrl(const TBrowserTabSheet& tab) {
  if (!tab.Browser()) return {};
  const std::vector<TFrameSnapshot> frames = tab.Browser()->Host().Frames();
  // The top page comes first.
  return frames.empty() ? std::string() : BackgroundImageUrl(frames.front().Background, frames.front().URL);
}

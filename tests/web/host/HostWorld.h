// What the one contract suite of the browser-host layer needs of a world:
// an engine, a way to publish pages described as TFakeFrame, and the user's
// keys and clicks. One world per test program: the fake's
// (FakeHostWorld.cpp) or the web engine's (WebHostWorld.cpp), so each
// program holds one engine for its whole run.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "FakeBrowserEngine.h"

class THostWorld {
 public:
  virtual ~THostWorld() = default;
  virtual IBrowserEngine& Engine() = 0;
  // The page with its frames published; the top page's URL.
  virtual std::string Publish(const TFakeFrame& page) = 0;
  // A file served for download (not shown: the engine downloads it); its URL.
  virtual std::string PublishDownload(const TFakeDownload& file) = 0;
  // A page showing, as JSON text, the request that loaded it (a POST).
  virtual std::string EchoUrl() = 0;
  // The page shown under the "corvallumen" test route.
  virtual std::string PublishProgramPage(const TFakeFrame& page) = 0;
  virtual void PressKey(IBrowserHost& host, int key, int modifiers) = 0;
  // A right click on the top left corner of the frame (where a page's link
  // or image map sits).
  virtual void RightClick(IBrowserHost& host, int frameId) = 0;
  // Serves HTML under "corvallumen://snippets/<name>", the snippet pages'
  // base; the page's address.
  virtual std::string PublishSnippetPage(const std::string& name, const std::string& html) = 0;
  // A left click of the user's on the element of that id in the frame (in
  // a snippet page, where its rectangle is known), else (no id) on the
  // frame's top left corner, where its link sits.
  virtual void LeftClick(IBrowserHost& host, int frameId, const std::string& elementId) = 0;
  // How long a world may need for a page.
  virtual int PatienceMs() const = 0;
};

// The test program's world: made once, before the first test, and released
// before the application object goes.
THostWorld& HostWorld();
void ReleaseHostWorld();
// What the program's main() does before the application object exists.
void PrepareHostWorld();

// Runs the event loop until the condition holds; false after `ms`.
bool WaitUntil(const std::function<bool()>& condition, int ms);
// Runs the event loop for `ms`.
void Settle(int ms);

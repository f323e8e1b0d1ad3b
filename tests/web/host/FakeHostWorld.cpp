// The contract suite's world on the scripted fake.
#include <map>
#include <memory>

#include "HostWorld.h"

namespace {

class TFakeWorld final : public THostWorld {
 public:
  TFakeWorld() {
    // Snippet pages in fServed win over the engine's own pages. For an address found just among
    // the engine's pages the handler returns true and leaves the body untouched.
    fEngine.SetSchemeHandler("corvallumen", [this](const std::string& url, std::string& mime, std::string& body) {
      mime = "text/html";
      if (auto page = fServed.find(url); page != fServed.end()) {
        body = page->second;
        return true;
      }
      return fEngine.PageAt(url) != nullptr;
    });
  }
  IBrowserEngine& Engine() override { return fEngine; }

  std::string Publish(const TFakeFrame& page) override { return Add(page, "http://fake.test/"); }

  std::string PublishDownload(const TFakeDownload& file) override {
    // The counter keeps addresses unique while the last path part stays "file.bin", the name
    // proposed when the file has no disposition.
    const std::string url = "http://fake.test/files/" + std::to_string(++fPages) + "/file.bin";
    fEngine.AddDownload(url, file);
    return url;
  }

  std::string EchoUrl() override {
    fEngine.AddEchoPage("http://fake.test/echo");
    return "http://fake.test/echo";
  }

  std::string PublishProgramPage(const TFakeFrame& page) override { return Add(page, "corvallumen://test/"); }

  void PressKey(IBrowserHost& host, int key, int modifiers) override {
    // The cast is unchecked: the host must be a TFakeHost, as in the other simulated input below.
    static_cast<TFakeHost&>(host).SimulateKey(key, modifiers);
  }

  void RightClick(IBrowserHost& host, int frameId) override {
    static_cast<TFakeHost&>(host).SimulateRightClick(frameId);
  }

  std::string PublishSnippetPage(const std::string& name, const std::string& html) override {
    const std::string url = "corvallumen://snippets/" + name;
    fServed[url] = html;
    return url;
  }

  void LeftClick(IBrowserHost& host, int frameId, const std::string& elementId) override {
    if (elementId.empty()) static_cast<TFakeHost&>(host).SimulateLinkClick(frameId);
    else static_cast<TFakeHost&>(host).SimulateClick(frameId, elementId);
  }

  // A bound on waits for what the fake does in slices (a long search), not
  // a time anything should take: a busy machine runs those slices late.
  int PatienceMs() const override { return 30000; }

 private:
  std::string Add(TFakeFrame page, const std::string& base) {
    // Children are published first because the parent must carry their addresses: with two
    // children on a new world they get 1 and 2, the parent 3. They go under the http base even
    // when the parent is a program page. The page is a copy, so the caller's frames keep their
    // URLs.
    for (TFakeFrame& child : page.Children) child.URL = Publish(child);
    const std::string url = base + std::to_string(++fPages);
    fEngine.AddPage(url, page);
    return url;
  }

  TFakeEngine fEngine;
  std::map<std::string, std::string> fServed;  // what the program's handler serves
  int fPages = 0;
};

std::unique_ptr<TFakeWorld> gWorld;

}  // namespace

void PrepareHostWorld() {}

THostWorld& HostWorld() {
  if (!gWorld) gWorld = std::make_unique<TFakeWorld>();
  return *gWorld;
}

// References from HostWorld() dangle after this; the next call builds an empty world that numbers
// its pages from 1 again.
void ReleaseHostWorld() { gWorld.reset(); }

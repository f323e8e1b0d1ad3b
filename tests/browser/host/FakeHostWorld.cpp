// The contract suite's world on the scripted fake.
#include <memory>

#include "HostWorld.h"

namespace {

class TFakeWorld final : public THostWorld {
 public:
  TFakeWorld() {
    // The handler captures this, so the world must stay at one address for as long as the engine
    // can call it.
    fEngine.SetSchemeHandler("corvallumen", [this](const std::string& url, std::string& mime, std::string&) {
      mime = "text/html";
      return fEngine.PageAt(url) != nullptr;
    });
  }
  IBrowserEngine& Engine() override { return fEngine; }

  std::string Publish(const TFakeFrame& page) override { return Add(page, "http://fake.test/"); }

  std::string EchoUrl() override {
    fEngine.AddEchoPage("http://fake.test/echo");
    return "http://fake.test/echo";
  }

  std::string PublishProgramPage(const TFakeFrame& page) override { return Add(page, "corvallumen://test/"); }

  void PressKey(IBrowserHost& host, int key, int modifiers) override {
    // The cast is unchecked, so host must really be a TFakeHost.
    static_cast<TFakeHost&>(host).SimulateKey(key, modifiers);
  }

  void RightClick(IBrowserHost& host, int frameId) override {
    static_cast<TFakeHost&>(host).SimulateRightClick(frameId);
  }

  int PatienceMs() const override { return 2000; }

 private:
  // The page is taken by value, so the child URLs written here leave the caller's page unchanged.
  std::string Add(TFakeFrame page, const std::string& base) {
    // Children are added first, so the parent is stored with their URLs: in a new world an only
    // child gets number 1 and its parent 2. Children of a program page still get the http base.
    for (TFakeFrame& child : page.Children) child.URL = Publish(child);
    const std::string url = base + std::to_string(++fPages);
    fEngine.AddPage(url, page);
    return url;
  }

  TFakeEngine fEngine;
  int fPages = 0;
};

std::unique_ptr<TFakeWorld> gWorld;

}  // namespace

void PrepareHostWorld() {}

THostWorld& HostWorld() {
  if (!gWorld) gWorld = std::make_unique<TFakeWorld>();
  return *gWorld;
}

// The next HostWorld() call builds a new world that numbers from 1 again; references to the old
// one dangle.
void ReleaseHostWorld() { gWorld.reset(); }

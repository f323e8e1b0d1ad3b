// Web-search settings from an untrusted client (the engine table, record
// type 67) exactly as the operation UserSearchSettings receives it,
// sent by a logged-on session of an in-process server.
//
// Every input must end in a refusal on the error channel that leaves the
// stored settings as they were, or in a clean store: the user's "Search"
// column holds the text as sent, and it reads back as settings.
#include <QCoreApplication>
#include <cstdint>
#include <string>

#include "FuzzServer.h"
#include "core/records/SearchSettings.h"

using namespace fuzzserver;

namespace {

TFuzzServer& World() {
  static TFuzzServer world;
  return world;
}

std::string Stored(TFuzzServer& w) {
  std::string text;
  Check(w.Server->LoadSearchSettings(w.UserId, text), "the settings could not be read");
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  World() = StartFuzzServer("searcher", false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzServer& w = World();
  const std::string input(reinterpret_cast<const char*>(data), size);
  w.Server->RunInThread([&] {
    const std::string before = Stored(w);
    w.Session->Refused = false;
    w.Session->UserSearchSettings(input);
    const std::string after = Stored(w);
    if (w.Session->Refused) {
      Check(after == before, "refused settings changed the stored ones");
    } else {
      Check(after == input, "the stored settings differ from the text sent");
      TSearchSettings settings;
      Check(settings.LoadFromStr(after), "stored settings do not read back");
      for (int i = 0; i < settings.Count(); ++i) settings.FindTabForUrl(settings.GetItem(i)->Caption);
    }
    return 1;
  });
  return 0;
}

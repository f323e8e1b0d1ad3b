// A live client (testsupport/LiveClient.h) saving bookmarks into one project
// as fast as the answers come: save n (BookmarkProps of a new URL), then an
// echo carrying n, with kUnderWay saves under way. An error that arrives
// marks every save sent and not yet answered as answered with an error;
// every other save whose echo came was answered OK, and must be on disk.
//
//   testsupport::TSavingClient saver(client, project, 1000000);
//   saver.SaveUntil([&] { return saver.Refused.size() >= 50; }, 60000);
//   for (int n : saver.AnsweredOk()) ... testsupport::SavedUrl(n) ...
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/records/EnumBookmarks.h"
#include "server/RecordBlobs.h"
#include "storage/odwtable.h"
#include "testsupport/LiveClient.h"

namespace testsupport {

inline std::string SavedUrl(int n) { return "https://saved.example/save-" + std::to_string(n) + "/"; }

class TSavingClient {
 public:
  static constexpr int kUnderWay = 24;

  // Saves are numbered from `first`, far above the client's own echo numbers.
  TSavingClient(TLiveClient& client, int32_t project, int first)
      : Next(first), fClient(client), fProject(project), fFirst(first) {
    static const char kTag = 0;
    client.Hub().AddHook(chError, MakeHookFn(this, &kTag, [this](int32_t, intptr_t, const std::string& text) {
                           TDoErrorRec error;
                           StrToErrorRec(text, error);
                           Errors.push_back(error);
                           for (int n = std::max(fClient.EchoSeen, fFirst - 1) + 1; n < Next; ++n) Refused.insert(n);
                         }));
  }
  TSavingClient(const TSavingClient&) = delete;
  TSavingClient& operator=(const TSavingClient&) = delete;

  // Saves until `done` says so, `ms` have passed or the connection went;
  // then waits for the answers of the saves under way.
  void SaveUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const int first = Next;
    auto answered = [&] { return std::max(fClient.EchoSeen, first - 1); };
    while (!done() && std::chrono::steady_clock::now() < end && !fClient.Closed) {
      while (Next - answered() <= kUnderWay) {
        TEnumBookmark b;
        b.Url = SavedUrl(Next);
        b.Description = "Saved as fast as the answers came";
        b.CategoryId = -1;
        fClient.Api.BookmarkProps(fProject, RecordText(b), {}, {});
        fClient.Api.Echo(kEchoCode, Next, {});
        ++Next;
      }
      const int seen = fClient.EchoSeen;
      Pump([&] { return fClient.EchoSeen != seen || fClient.Closed; }, 20);
    }
    Pump([&] { return fClient.EchoSeen == Next - 1 || fClient.Closed; });
  }
  // The saves answered without an error, from save `from` on.
  std::vector<int> AnsweredOk(int from = 0) const {
    std::vector<int> ok;
    for (int n = std::max(from, fFirst); n <= fClient.EchoSeen; ++n)
      if (!Refused.count(n)) ok.push_back(n);
    return ok;
  }

  int Next;  // the number of the next save
  std::vector<TDoErrorRec> Errors;
  std::set<int> Refused;

 private:
  TLiveClient& fClient;
  int32_t fProject;
  const int fFirst;
};

// The URLs of the bookmark table at `path` (opening it settles what a kill
// left beside it); empty when it does not open.
inline std::set<std::string> SavedUrls(const std::string& path) {
  std::set<std::string> urls;
  TDWTable t;
  if (!t.Open(path)) return urls;
  for (bool more = t.First(); more && !t.Eof(); more = t.Next()) urls.insert(t.GetFieldValue("URL").AsString());
  t.Close();
  return urls;
}

}  // namespace testsupport

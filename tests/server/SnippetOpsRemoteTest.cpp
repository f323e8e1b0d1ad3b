// Snippets and tours end to end: the cvserver program on a fresh database
// and two cvclient processes of one administrator over loopback TLS. A
// snippet one client stores reaches the other client's snippet stream, and
// twelve tours stored by one client are listed to the other in steps of
// five, five and two.
#include <fmt/format.h>

#include "RemoteTestUtil.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "rpc/BrowserClientIntf.h"
#include "server/RecordBlobs.h"
#include "server/ProjectAnswerCodes.h"

using namespace servertest;

namespace {


// Both clients are driven by text commands and judged by the messages collected from them.
// Matching filters those messages, Sync uses an echo to wait until a client has caught up, and
// Drive walks a chunked stream to its end. The test first brings the reader's snippet stream to
// its end, so that the snippet stored afterwards can only reach it as an add message. Echo values
// and stream handles differ within a client, because earlier messages stay in view of later
// searches.
class SnippetOpsRemote : public RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the
    // clients would be started without a working server.
    if (HasFatalFailure()) return;
    Writer = Connect("writer", 0x8308);
    ASSERT_NE(LogonFirstAdministrator(*Writer), 0) << Writer->Transcript();
    Reader = Connect("reader");
    Reader->Send("Logon admin secret \"\"");
    ASSERT_NE(LogonUserId(*Reader), 0) << Reader->Transcript();
  }

  // Compares the whole code, high flag bits included; a negative value matches messages of any
  // value.
  static std::vector<TClientMsg> Matching(TClientProcess& client, int32_t code, int32_t value = -1) {
    std::vector<TClientMsg> out;
    for (const TClientMsg& m : client.Messages())
      if (m.Code == code && (value < 0 || m.Value == value)) out.push_back(m);
    return out;
  }
  // The value must be new for this client: the echo of an earlier call would end the wait at once.
  static void Sync(TClientProcess& client, int32_t value) {
    client.Send(fmt::format("Echo 0x0117 {} sync", value));
    ASSERT_TRUE(client.WaitFor([&] { return !Matching(client, 0x0117, value).empty(); })) << client.Transcript();
  }
  // Acknowledges every chunk of the stream until the last; its chunks.
  static std::vector<TClientMsg> Drive(TClientProcess& client, uint32_t handle, int32_t channel) {
    std::vector<TClientMsg> chunks;
    // n is the number of chunks that must have arrived by this round; the bound ends the loop even
    // if the stream never does.
    for (size_t n = 1; n < 100; ++n) {
      const bool arrived = client.WaitFor([&] {
        // Each poll rescans all messages, so the list is rebuilt to keep chunks from being counted
        // twice.
        chunks.clear();
        for (const TClientMsg& m : client.Messages())
          if (m.Value == static_cast<int32_t>(handle) && (m.Code & 0xFFFF) == (scChunk | channel)) chunks.push_back(m);
        return chunks.size() >= n;
      });
      if (!arrived) {
        ADD_FAILURE() << "chunk " << n << " never came\n" << client.Transcript();
        break;
      }
      // The chunk without mcMoreChunks is the last one and is not acknowledged.
      if ((chunks.back().Code & mcMoreChunks) == 0) break;
      client.Send(fmt::format("AsyncStep {} 1", handle));
    }
    return chunks;
  }

  int Port = 0;
  std::unique_ptr<testsupport::TServerProcess> Process;
  std::unique_ptr<TClientProcess> Writer, Reader;
};

TEST_F(SnippetOpsRemote, AStoredSnippetReachesTheOtherClientAndToursComeInStepsOfFive) {
  const int32_t projectId = CreateProject(*Writer, "Clippings");
  ASSERT_GT(projectId, 0) << Writer->Transcript();
  Writer->Send(fmt::format("OpenProject {} 2", projectId));
  Sync(*Writer, 1);

  Reader->Send(fmt::format("SnippetEnum 60 {} 0 0 0 0", projectId));
  Drive(*Reader, 60, chSnippets);

  TEnumSnippet snippet;
  snippet.Content = "A quotation worth keeping.";
  snippet.Caption = "Quote";
  Writer->Send(fmt::format("SnippetUpdate {} {} Quotes", projectId, Hex(RecordText(snippet))));
  TEnumSnippet heard;
  // The predicate fills heard as a side effect, so the checks below use the record that ended the
  // wait.
  ASSERT_TRUE(Reader->WaitFor([&] {
    for (const TClientMsg& m : Matching(*Reader, ccAdd | chSnippets, 60))
      if (LoadRecordText(m.Text, heard)) return true;
    return false;
  })) << Reader->Transcript();
  EXPECT_EQ(heard.Content, snippet.Content);
  EXPECT_GT(heard.Id, 0);
  EXPECT_EQ(heard.ProjectId, projectId);

  for (int i = 0; i < 12; ++i) {
    TEnumTour tour;
    tour.Name = "Tour " + std::to_string(i);
    std::string header;
    SaveBlockToStr(
        kRecordVersion, TEnumTour::HeaderTag, [&](TStream& s, uint16_t v) { tour.WriteHeader(s, v); }, header);
    Writer->Send(fmt::format("ToursUpdate {} {} {}", projectId, Hex(header), kEmpty));
  }
  // The echo follows the twelve updates on the same connection, so the reader asks for the list
  // only after it came back.
  Sync(*Writer, 2);
  Reader->Send(fmt::format("ToursEnum 61 {} 0", projectId));
  std::vector<int> sizes;
  for (const TClientMsg& chunk : Drive(*Reader, 61, chTours)) {
    TEnumTours list;
    TMemoryStream s(chunk.Text);
    ASSERT_TRUE(list.LoadFromStream(s));
    sizes.push_back(list.Count());
  }
  // 12 tours in steps of five make 5 + 5 + 2, which takes two acknowledgements in Drive.
  EXPECT_EQ(sizes, (std::vector<int>{5, 5, 2}));
  EXPECT_TRUE(Matching(*Reader, chError).empty()) << Reader->Transcript();
  EXPECT_TRUE(Matching(*Writer, chError).empty()) << Writer->Transcript();
}

}  // namespace

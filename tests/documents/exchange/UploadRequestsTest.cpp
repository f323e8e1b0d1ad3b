// What an upload asks of the server itself before its job runs: a named
// category is sent as a category record (id 0 and the name) first, so the
// server files the resource under it; without a name nothing is sent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Streams.h"
#include "core/records/ProjectCategories.h"
#include "documents/exchange/ResourceUploads.h"
#include "rpc/PacketCapturingClient.h"
#include "testsupport/InProcessServer.h"

namespace {

// The steps only note that a job reached them, and when.
struct TNotingUploadSteps : IUploadSteps {
  explicit TNotingUploadSteps(const TPacketCapturingClient& client) : Client(client) {}
  void StartUpload(std::unique_ptr<TUploadJob>) override { PacketsBeforeJob.push_back(Client.Sent.size()); }
  void EndUploadsOf(int32_t, int32_t) override {}
  const TPacketCapturingClient& Client;
  std::vector<size_t> PacketsBeforeJob;
};

TEST(UploadRequests, ANamedCategoryIsSentBeforeTheJobStarts) {
  TPacketCapturingClient client;
  TNotingUploadSteps steps(client);
  TResourceUploads uploads({client, steps, nullptr});
  const std::string file = testsupport::NewTempFolder("upload-requests") + "/a.txt";
  { TFileStream(file, TFileStream::Create).Write("a", 1); }

  ASSERT_TRUE(uploads.UploadFile(12, file, "", 0, {}, "Optics"));
  ASSERT_EQ(client.Sent.size(), 1u);
  TRPCData& packet = *client.Sent[0];
  EXPECT_EQ(packet.Function(), opCategoryUpdate);
  EXPECT_EQ(packet.GetI32(), 12);
  TProjectCategoryRec category;
  ASSERT_TRUE(StrToCategory(packet.GetStr(), category));
  EXPECT_EQ(category.Id, 0);
  EXPECT_EQ(category.Name, "Optics");
  EXPECT_FALSE(packet.Short());

  ASSERT_TRUE(uploads.UploadFile(12, file, "", 0, {}, ""));
  EXPECT_EQ(client.Sent.size(), 1u) << "no category, no request";
  EXPECT_EQ(steps.PacketsBeforeJob, (std::vector<size_t>{1, 1}));
}

}  // namespace

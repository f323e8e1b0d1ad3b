// The window's resource manager port: without a manager every call says it
// was reached and fails; with one, uploads and URL types go to its upload
// operations (the dialog's type text in the record, no password) and the
// own handlers to its table.
#include <gtest/gtest.h>

#include <memory>

#include "WindowTestSupport.h"
#include "browser/ports/ResourceManagerPort.h"
#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "documents/exchange/ResourceUploads.h"
#include "rpc/PacketCapturingClient.h"
#include "testsupport/InProcessServer.h"

namespace {

// Keeps each job it is handed instead of running it, so a test can read what the upload was built
// with. Jobs owns them until the test ends.
struct TPortUploadSteps : IUploadSteps {
  std::vector<std::unique_ptr<TUploadJob>> Jobs;
  void StartUpload(std::unique_ptr<TUploadJob> job) override { Jobs.push_back(std::move(job)); }
  void EndUploadsOf(int32_t, int32_t) override {}
};

}  // namespace

TEST(ResourceManagerPort, WithoutAManagerNothingStarts) {
  TSeamLog seams;
  TResourceManagerPort port;
  TUrlFileType type;
  EXPECT_FALSE(port.UploadFile(5, "/tmp/x", "", 0, {}, ""));
  EXPECT_FALSE(port.UploadURL(5, "http://127.0.0.1:9/x", "", {}, ""));
  EXPECT_FALSE(port.GetURLFileType("file:///a/b.pdf", type));
  // These two return nothing and leave no name in the log: the list expected below ends with
  // GetURLFileType although both ran before the comparison.
  port.ClearExtHandlers();
  port.RegisterExtHandler({"txw", 3, 1});
  EXPECT_EQ(seams.Names, (std::vector<std::string>{"UploadFile", "UploadURL", "GetURLFileType"}));
}

TEST(ResourceManagerPort, CallsReachTheManagersUploadsAndHandlerTable) {
  TPacketCapturingClient client;
  TPortUploadSteps steps;
  TResourceUploads uploads({client, steps, nullptr});
  // Starts with an entry so that clearing shows: had ClearExtHandlers done nothing, the table
  // would end as "left over", "txw".
  std::vector<std::string> table = {"left over"};
  // The three callbacks capture uploads and table by reference, so both are declared before the
  // port and outlive it.
  TResourceManagerPort port({[&] { return &uploads; }, [&] { table.clear(); },
                             [&](const TExtHandlerRec& h) { table.push_back(h.Extension); }});

  const std::string folder = testsupport::NewTempFolder("port-upload");
  const std::string file = folder + "/scan.pdf";
  { TFileStream(file, TFileStream::Create).Write("%PDF", 4); }
  TEnumResource record;
  record.Description = "scan";
  ASSERT_TRUE(port.UploadFile(5, file, "Scanned page", 0x40, record, "Papers"));
  // Stops the test here when no job came, since the lines below index Jobs[0].
  ASSERT_EQ(steps.Jobs.size(), 1u);
  EXPECT_EQ(steps.Jobs[0]->ProjectId, 5);
  EXPECT_EQ(steps.Jobs[0]->Resource.TypeText, "Scanned page");
  EXPECT_EQ(steps.Jobs[0]->Resource.Description, "scan");
  EXPECT_EQ(steps.Jobs[0]->Flags, 0x40u);
  EXPECT_EQ(steps.Jobs[0]->Category, "Papers");
  EXPECT_TRUE(steps.Jobs[0]->Password.empty());

  TUrlFileType type;
  ASSERT_TRUE(port.GetURLFileType("file:///a/b.pdf", type));
  // The extension comes back with its dot, unlike the "txw" registered as a handler below.
  EXPECT_EQ(type.Extension, ".pdf");
  EXPECT_EQ(type.ContentType, "application/pdf");

  // A manager is present here, so the refusal comes from the address itself and LastErr holds the
  // reason.
  EXPECT_FALSE(port.UploadURL(5, "not a url", "", {}, ""));
  EXPECT_EQ(LastErr().Code, kUrlInvalid);

  port.ClearExtHandlers();
  port.RegisterExtHandler({"txw", 3, 1});
  EXPECT_EQ(table, (std::vector<std::string>{"txw"}));
}

// The session's life: its connection record, its messages, its end.
#include "SessionTestUtil.h"
#include "core/records/RecordCollection.h"

using namespace servertest;

namespace {
// Follows a session from its connection record to its removal, and an error from SendError to the
// message the client gets. The recorder session stands for another client that hears of the end.
class SessionCore : public SessionTest {};
}  // namespace

TEST_F(SessionCore, ASessionHasAConnectionRecordUntilItEnds) {
  TRecordedSession* session = NewSession();
  // Read now because the handle is still needed after FreeSession has ended the session.
  uint32_t handle = session->Handle();
  EXPECT_NE(handle, 0u);
  OnServer([&] { EXPECT_NE(Server->Connections.FindBySession(handle), nullptr); });
  TRecordedSession* second = NewSession();
  EXPECT_NE(second->Handle(), handle);

  // Another session's connection streams hear of the end.
  AddRecorder(5000);
  OnServer([&] { Server->FreeSession(handle); });
  OnServer([&] { EXPECT_EQ(Server->Connections.FindBySession(handle), nullptr); });
  auto gone = NoticesOf(*Log, bkConnections, ccDelete);
  // Only one delete is expected, for the first session; the second is still open.
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].Data, IdText(static_cast<int32_t>(handle)));
}

TEST_F(SessionCore, ErrorsGoToTheErrorChannelWithTheirRecord) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* session = NewSession(&log);
  OnServer([&] { session->SendError(2106, 3, "User \"x\" not known"); });
  auto messages = log->All();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Code, chError);
  EXPECT_EQ(messages[0].Value, 2106);
  TDoErrorRec rec;
  ASSERT_TRUE(StrToErrorRec(messages[0].Text, rec));
  EXPECT_EQ(rec.Code, 2106);
  EXPECT_EQ(rec.Flags, 3);
  EXPECT_EQ(rec.Text, "User \"x\" not known");
  // No user was ever set on this session, so it reports the placeholder name.
  EXPECT_EQ(session->GetUserName(), "<unauthenticated>");
}

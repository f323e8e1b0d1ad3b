/*
 * Pins the byte layout of the notice board and the user text pad, reads the board back, and checks
 * that a shortened pad is refused.
 */
#include <gtest/gtest.h>

#include "RecordBytes.h"
#include "core/VersionedRecord.h"
#include "core/records/NoticeBoard.h"

namespace {

TEST(NoticeBoard, LayoutsOfTheBoardAndTheTextPad) {
  TServerNoticeBoard board{"Server down at 6", 1, 4, 46011.5};
  TMemoryStream b;
  board.WriteToStream(b, kRecordVersion);
  EXPECT_EQ(b.Data(), TBytes().Str("Server down at 6").U8(1).U32(4).F64(46011.5).Data);

  TUserTextPad pad{"notes", 46012.25, 2};
  TMemoryStream p;
  pad.WriteToStream(p, kRecordVersion);
  EXPECT_EQ(p.Data(), TBytes().Str("notes").F64(46012.25).U8(2).Data);

  TServerNoticeBoard readBoard;
  b.SetPosition(0);
  readBoard.ReadFromStream(b, kRecordVersion);
  EXPECT_EQ(readBoard, board);
  // The byte cut off is the pad's last field, so reading fails only after the text and time were
  // read.
  TMemoryStream cut(p.Data().substr(0, p.Data().size() - 1));
  TUserTextPad readPad;
  EXPECT_THROW(readPad.ReadFromStream(cut, kRecordVersion), EStreamError);
}

}  // namespace

// The transfer list, time-zone combo and chat adapters.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/UserCommand.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/AdapterFixture.h"
#include "ui/adapters/ChatMemoProxy.h"
#include "ui/adapters/DownloadStatusLBProxy.h"
#include "ui/adapters/TimeZoneCBProxy.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

// Runs the event loop until the condition holds or the time is up. The condition is asked once
// more at the end, so a change made by the last turn still counts. With a condition that stays
// false it serves as a plain wait with the loop running, which the tests use to show that nothing
// more happens.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// ---- transfers --------------------------------------------------------------

QPalette FixedPalette() {
  // Fixed colours keep the pixel checks independent of the desktop theme, and all four differ so
  // that each can be told apart.
  QPalette p;
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0, 0, 255));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 0));
  return p;
}

QImage PaintRow(const TDownloadStatusRec& entry) {
  QImage image(400, TDownloadStatusLBProxy::kRowHeight, QImage::Format_RGB32);
  // Red is not in the palette, so a pixel the painter left out matches none of the expected
  // colours.
  image.fill(Qt::red);
  QPainter painter(&image);
  PaintTransferRow(painter, image.rect(), entry, false, FixedPalette());
  return image;
}

// Looks at columns fromX up to but not including toX, over the full height; callers who want only
// some lines pass a cropped copy.
bool AnyPixel(const QImage& image, int fromX, int toX, const QColor& colour) {
  for (int x = fromX; x < toX; ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

TEST(TransferRow, HalfwayTheBarOfA400PixelRowEndsAt240WithTheTextInverted) {
  TDownloadStatusRec entry;
  entry.Kind = 1;
  entry.Text = "report.pdf";
  entry.Done = 50;
  entry.Total = 100;
  const QImage image = PaintRow(entry);
  // The bar's field runs from x 80 to 399, which is 320 pixels. 50 of 100 fills 160 of them, so
  // the last bar pixel is 80 + 160 - 1 = 239 and 240 is the first beyond it.
  const int bottom = image.height() - 1;
  EXPECT_EQ(image.pixelColor(80, bottom), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(239, bottom), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(240, bottom), QColor(255, 255, 0));
  EXPECT_EQ(image.pixelColor(399, bottom), QColor(255, 255, 0));
  // Text pixels over the bar take the bar's text colour, beyond it the bar's colour.
  EXPECT_TRUE(AnyPixel(image.copy(0, 2, 400, 14), 160, 240, QColor(255, 255, 0)));
  // The colour must match exactly, so this needs at least one glyph pixel on each side that is
  // fully covered and not blended by smoothing.
  EXPECT_TRUE(AnyPixel(image.copy(0, 2, 400, 14), 240, 320, QColor(0, 0, 255)));
}

TEST(TransferRow, WithoutAKnownSizeTheTextStandsPlainOnTheWindowColour) {
  TDownloadStatusRec entry;
  entry.Text = "export";
  // A total of zero gives no share to draw, so no bar colour may appear from x 80 on.
  entry.Total = 0;
  const QImage image = PaintRow(entry);
  EXPECT_FALSE(AnyPixel(image, 80, 400, QColor(0, 0, 255)));
  EXPECT_TRUE(AnyPixel(image, 82, 200, Qt::black));
  EXPECT_EQ(image.pixelColor(399, 0), QColor(Qt::white));
}

TEST(TransferRow, KindImages) {
  // 0x11 and 0x1D are kinds 1 and 13 with bit 0x10 added: both give 42 instead of 40 and 8, so
  // that bit outranks the kind. Kinds 0 and 15 have no image and give -1.
  const std::pair<uint32_t, int> cases[] = {{1, 40}, {2, 38}, {4, 49}, {12, 47}, {13, 8}, {14, 55}, {15, -1},
                                            {0, -1}, {0x11, 42}, {0x1D, 42}};
  for (const auto& [kind, image] : cases) EXPECT_EQ(TransferImage(kind), image) << kind;
}

class TransferList : public adaptertest::TAdapterFixture {
 protected:
  TransferList() { Transfers.HookId = hidTransfers; }
  TDownloadStatus Transfers;
  // Only the addresses matter: each serves as the owner key of one entry, and the values are not
  // read.
  const char a = 0, b = 0, c = 0;
};

TEST_F(TransferList, RowsFollowTheEntriesAndUpdatesRepaintAtMostOnceASecond) {
  QListWidget list;
  // Added before the proxy exists, so its row must come from the attach; the next two entries must
  // arrive as changes.
  Transfers.Add(&a, 1, nullptr, nullptr, "first");
  TDownloadStatusLBProxy proxy(&Transfers, &list);
  // A short interval in place of the usual one keeps the wait below brief.
  proxy.SetRepaintInterval(50);
  bool cancelled = false;
  Transfers.Add(&b, 2, nullptr, [&](const void*) { cancelled = true; }, "second");
  Transfers.Add(&c, 3, nullptr, nullptr, "third");
  ASSERT_EQ(list.count(), 3);
  Transfers.Remove(&a);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.item(0)->text().toStdString(), "second");

  // Two updates within one interval must share a single repaint, and that repaint comes from the
  // event loop, not from inside SetProgress.
  Transfers.SetProgress(&b, 10, 100);
  Transfers.SetProgress(&b, 20, 100);
  EXPECT_TRUE(proxy.RepaintScheduled());
  EXPECT_EQ(proxy.Repaints(), 0);
  ASSERT_TRUE(PumpUntil([&] { return proxy.Repaints() == 1; }));
  // Waits more than two intervals, long enough for a second repaint to show up if one had been
  // scheduled.
  PumpUntil([] { return false; }, 120);
  EXPECT_EQ(proxy.Repaints(), 1);

  list.setCurrentRow(0);
  EXPECT_TRUE(proxy.CanStopSelected());
  std::string name = "unchanged";
  proxy.GetSelectedName(name);
  EXPECT_EQ(name, "second");
  // The callback only sets the flag and removes nothing itself, so the row that disappears is
  // taken out as part of the stop.
  proxy.StopSelected();
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(list.count(), 1);
  list.setCurrentRow(0);
  // The remaining entry was added with a null cancel callback, so there is nothing to stop it
  // with.
  EXPECT_FALSE(proxy.CanStopSelected());
  list.setCurrentRow(-1);
  // With no row selected the out parameter is left alone and keeps the name from the earlier call.
  proxy.GetSelectedName(name);
  EXPECT_EQ(name, "second");
}

TEST_F(TransferList, TheHintShowsTheEntrysRefreshedTextAndGoesOutsideTheRows) {
  QListWidget list;
  // The size is fixed so that the point at y 190 used below lies under both rows.
  list.resize(400, 200);
  // The progress text is set only when this callback runs, so finding it in the hint proves that
  // the entry was refreshed before the hint was shown.
  Transfers.Add(&a, 1, [&](const void* owner) { Transfers.SetText(owner, "Project: Apollo, 5 of 10 received", 0); },
                nullptr, "Downloading bookmarks");
  Transfers.Add(&b, 2, nullptr, nullptr, "Upload");
  TDownloadStatusLBProxy proxy(&Transfers, &list);
  list.show();
  // The list has to be shown and laid out before visualItemRect gives usable rectangles.
  QApplication::processEvents();
  const auto move = [&](const QPoint& at) {
    QMouseEvent event(QEvent::MouseMove, at, list.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // The viewport, not the list widget, receives mouse moves over rows. sendEvent delivers at
    // once, so the checks can follow without pumping the loop.
    QApplication::sendEvent(list.viewport(), &event);
  };
  move(list.visualItemRect(list.item(0)).center());
  EXPECT_EQ(proxy.HintRow(), 0);
  EXPECT_TRUE(proxy.HintWindow().isVisible());
  EXPECT_EQ(proxy.HintWindow().text().toStdString(), "Downloading bookmarks\r\nProject: Apollo, 5 of 10 received");
  move(list.visualItemRect(list.item(1)).center());
  // The row is still tracked although its hint stays hidden, which keeps HintRow and the window's
  // visibility two separate things.
  EXPECT_EQ(proxy.HintRow(), 1);
  EXPECT_FALSE(proxy.HintWindow().isVisible());  // no progress text to show
  move(list.visualItemRect(list.item(0)).center());
  EXPECT_TRUE(proxy.HintWindow().isVisible());
  move(QPoint(5, 190));
  EXPECT_EQ(proxy.HintRow(), -1);
  EXPECT_FALSE(proxy.HintWindow().isVisible());
}

// ---- time zones ------------------------------------------------------------

TEST(TimeZoneCombo, ARuleUnderTwoNamesPicksTheMatchingNameElseTheFirst) {
  TEnumTimeZones zones;
  TZoneInfoBlock berlin{}, london{};
  berlin[0] = 0xC4;  // bias -60
  // The four bytes are a little-endian 32-bit number: 0xFFFFFFC4 is 0x3C, or 60, below zero.
  berlin[1] = berlin[2] = berlin[3] = 0xFF;
  berlin[100] = 1;
  zones.AddOrUpdate(london, "(UTC) London", "GMT Standard Time");
  zones.AddOrUpdate(berlin, "(UTC+01:00) Amsterdam, Berlin", "Berlin Standard Time");
  zones.AddOrUpdate(berlin, "(UTC+01:00) Brussels, Paris", "Romance Standard Time");
  QComboBox combo;
  TTimeZoneCBProxy proxy(&combo, &zones);
  // Two zones share one rule block but differ in name, and they must stay two rows.
  ASSERT_EQ(combo.count(), 3);

  TEnumTimeZone wanted;
  wanted.ZoneInfo = berlin;
  // A null Expected stands for the first row that carries the rule.
  struct {
    const char* Name;
    const char* Expected;
  } cases[] = {{"(utc+01:00) brussels, paris", "(UTC+01:00) Brussels, Paris"},
               {"Somewhere else", nullptr},
               {"(UTC+01:00) Amsterdam, Berlin", "(UTC+01:00) Amsterdam, Berlin"}};
  // If the caption were missing, findText would give -1 and itemText an empty string, so the
  // comparison below would fail.
  const std::string firstOfRule = combo.itemText(combo.findText("(UTC+01:00) Amsterdam, Berlin")).toStdString();
  // The order matters: the first case selects Brussels, so the unknown name after it has to move
  // the selection back and cannot pass by leaving it as it was. The first case also differs in
  // letter case only.
  for (const auto& c : cases) {
    wanted.DisplayName = c.Name;
    proxy.SelectTimeZone(wanted);
    ASSERT_NE(proxy.GetSelected(), nullptr);
    const std::string expected = c.Expected ? c.Expected : firstOfRule;
    EXPECT_EQ(proxy.GetSelected()->DisplayName, expected) << c.Name;
  }
  TEnumTimeZone unknown;
  // The first byte is 1, where the London block has 0 and the Berlin block 0xC4, so no rule
  // matches and the first row is taken.
  unknown.ZoneInfo[0] = 1;
  proxy.SelectTimeZone(unknown);
  EXPECT_EQ(combo.currentIndex(), 0);
}

// ---- chat ----------------------------------------------------------------------

class ChatMemo : public adaptertest::TAdapterFixture {
 protected:
  ChatMemo() {
    Chats.HookId = hidChats;
    AddUser(1, "ann", "Ann");
    AddUser(2, "bob", "Bob");
    // The client is user 1, so ann's lines are the user's own and bob is the other party.
    Client.User.Id = 1;
  }
  // A line at a local day and hour.
  void Line(int32_t id, double localDay, double hour, int32_t sender, std::vector<int32_t> to, const std::string& text) {
    auto line = std::make_unique<TUserCommandChat>();
    line->Id = id;
    line->Kind = ucChat;
    // Hours are a fraction of a day: 10.5 / 24 is 0.4375, shown as 10:30. Converting from local
    // time makes the expected stamps hold in whatever zone the test runs.
    line->Time = LocalToUTC(localDay + hour / 24.0);
    line->SenderId = sender;
    for (int32_t user : to) line->AddRecipient(user);
    TUserChat payload;
    payload.ChatText = text;
    SaveBlockToStr(kRecordVersion, TUserChat::Tag, [&](TStream& s, uint16_t v) { payload.WriteToStream(s, v); },
                   line->Payload);
    // Merge takes ownership, so the line must be complete by now; an attached proxy hears of it
    // from here.
    Chats.Merge(std::move(line));
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    // Empty lines are dropped, so these checks say nothing about blank lines in the view.
    for (const QString& l : Edit.toPlainText().split('\n', Qt::SkipEmptyParts)) out.push_back(l.toStdString());
    return out;
  }
  static std::string DateLine(double localDay) {
    // Noon keeps the date clear of midnight, where rounding or a clock change could tip it into
    // the next day.
    return "Date: " + FormatLocalDateTime("dddd ddmmmyyyy", LocalToUTC(localDay + 0.5));
  }
  TUserCommandChats Chats;
  TURLRichEdit Edit;
  static constexpr double kDay = 46000;  // a local day
};

TEST_F(ChatMemo, OneDateLinePerDayAndLinesOfSenderAndText) {
  TChatMemoProxy proxy(&Edit, &Client);
  EXPECT_TRUE(Edit.PlainText());
  // This line is there before the attach and comes in with the rebuild; the ones after SetData are
  // appended one at a time.
  Line(1, kDay, 9, 1, {2}, "good morning");
  proxy.SetData(&Chats);
  Line(2, kDay, 10.5, 2, {1}, "hi");
  // User 7 is not known to the client, so the name before the bracket is empty.
  Line(3, kDay, 11, 7, {1}, "from a stranger");
  Line(4, kDay + 1, 8, 1, {2}, "next day");
  // Earlier than the line before it but merged later: lines keep their order of arrival, and being
  // on the same day it brings no new date line.
  Line(5, kDay + 1, 7, 2, {1}, "written late, dated earlier");
  EXPECT_EQ(Lines(), (std::vector<std::string>{DateLine(kDay), "09:00 ann> good morning", "10:30 bob> hi",
                                               "11:00 > from a stranger", DateLine(kDay + 1), "08:00 ann> next day",
                                               "07:00 bob> written late, dated earlier"}));
}

TEST_F(ChatMemo, FromProtocol27OnlyTheUsersOwnLinesShow) {
  for (uint16_t build : {26, 27}) {
    Client.ServerInfo.Build = build;
    TChatMemoProxy proxy(&Edit, &Client);
    Line(1, kDay, 9, 2, {3}, "to someone else");
    Line(2, kDay, 10, 2, {1, 3}, "to us");
    Line(3, kDay, 11, 1, {3}, "ours");
    proxy.SetData(&Chats);
    const auto lines = Lines();
    // Counts include the date line: three chat lines make 4 for build 26, while 27 leaves out the
    // one between users 2 and 3.
    EXPECT_EQ(lines.size(), build < 27 ? 4u : 3u) << build;
    EXPECT_EQ(lines.back(), "11:00 ann> ours");
    // Detached before the clear, so the next round starts with an empty list and its own proxy.
    proxy.SetData(nullptr);
    Chats.Clear();
  }
}

TEST_F(ChatMemo, DeletesInABracketRebuildOnceThroughTheQueuedRefresh) {
  TChatMemoProxy proxy(&Edit, &Client);
  proxy.SetData(&Chats);
  Line(1, kDay, 9, 1, {2}, "one");
  Line(2, kDay, 10, 1, {2}, "two");
  Line(3, kDay, 11, 1, {2}, "three");
  int refreshes = 0;
  static const char tag = 0;
  // The mask strips the hook id and leaves the change code. The two addresses form the key under
  // which the hook is removed at the end; that removal is needed because the lambda refers to a
  // local counter.
  Hub.AddHook2(hidChats, MakeHookFn2(&refreshes, &tag, [&](void*, int32_t code, intptr_t, const std::string& text) {
                 if ((code & 0xFF00) == ccLoaded && text == "refresh") ++refreshes;
               }));
  const int32_t gone[] = {1, 3};
  Chats.DeleteIds(gone);
  EXPECT_EQ(Lines().size(), 4u);  // not yet: the refresh is queued
  ASSERT_TRUE(PumpUntil([&] { return refreshes == 1; }));
  // Keeps the loop running a little longer, so a second refresh for the second deleted id would be
  // counted.
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{DateLine(kDay), "10:00 ann> two"}));
  // A delete outside a bracket leaves the text.
  Hub.FireFrom(&Chats, hidChats | ccDelete, 0);
  // The event was fired by hand with no bracket open, so it must not queue a rebuild.
  EXPECT_FALSE(proxy.RefreshPending());
  Hub.RemoveHook2(MakeHookFn2(&refreshes, &tag, nullptr).Key);
}

// The window hears each line the proxy appends, with the update depth, so a
// history loading in a bracket draws no attention; the rebuild of an
// attach is not heard. Text that looks like HTML stays text.
TEST_F(ChatMemo, AppendedLinesAreReportedWithTheirUpdateDepth) {
  TChatMemoProxy proxy(&Edit, &Client);
  std::vector<int> depths;
  proxy.OnAppended = [&depths](TChatMemoProxy&, int updating) { depths.push_back(updating); };
  Line(1, kDay, 9, 1, {2}, "before the attach");
  proxy.SetData(&Chats);
  EXPECT_TRUE(depths.empty());
  Line(2, kDay, 10, 2, {1}, "<b>bold</b> &amp; <a href=\"x\">link</a>");
  Chats.BeginUpdate();
  Line(3, kDay, 11, 2, {1}, "loading");
  Chats.EndUpdate();
  // The first line came outside a bracket at depth 0, the second inside one at depth 1.
  EXPECT_EQ(depths, (std::vector<int>{0, 1}));
  // Index 0 is the date line and 1 the line from before the attach.
  EXPECT_EQ(Lines()[2], "10:00 bob> <b>bold</b> &amp; <a href=\"x\">link</a>");
}

// A long history shows its first slice at once and the rest in order with
// turns of the event loop between slices; a line arriving meanwhile comes
// after the history. A reload or a detach in the middle leaves no line
// twice and no stray slice.
TEST_F(ChatMemo, ALongHistoryLoadsInSlicesBetweenEvents) {
  // Three full slices and a remainder of 7, so the last slice is a partial one.
  const int total = TChatMemoProxy::kSliceLines * 3 + 7;
  std::vector<std::string> expected{DateLine(kDay)};
  for (int i = 0; i < total; ++i) {
    // Each line is 3.6 seconds after the one before, so the times rise and many neighbours share a
    // minute; their order can be told only by the number in the text.
    const double hour = 9 + i / 1000.0;
    Line(i + 1, kDay, hour, 1, {2}, "line " + std::to_string(i));
    expected.push_back(FormatLocalDateTime("hh:nn", LocalToUTC(kDay + hour / 24.0)) + " ann> line " + std::to_string(i));
  }
  expected.push_back("23:00 bob> arrived meanwhile");
  TChatMemoProxy proxy(&Edit, &Client);
  int appended = 0;
  proxy.OnAppended = [&appended](TChatMemoProxy&, int) { ++appended; };
  proxy.SetData(&Chats);
  // The date line counts here too: the first slice leaves kSliceLines lines in the view, the date
  // among them.
  EXPECT_EQ(Lines().size(), static_cast<size_t>(TChatMemoProxy::kSliceLines));
  int pendingAtATurn = -1;
  // Runs on a turn of the loop. The starting value of -1 makes the later check fail as well if the
  // timer never got a turn.
  QTimer::singleShot(0, [&] { pendingAtATurn = proxy.PendingLines(); });
  Line(total + 1, kDay, 23, 2, {1}, "arrived meanwhile");
  EXPECT_EQ(appended, 1) << "heard when it arrives, shown after the history";
  EXPECT_EQ(Lines().size(), static_cast<size_t>(TChatMemoProxy::kSliceLines));
  ASSERT_TRUE(PumpUntil([&] { return proxy.PendingLines() == 0; }));
  EXPECT_GT(pendingAtATurn, 0) << "the loop turned while the history was still going in";
  EXPECT_EQ(Lines(), expected);

  proxy.SetData(&Chats);
  proxy.SetData(&Chats);  // reloaded in the middle of a load
  ASSERT_TRUE(PumpUntil([&] { return proxy.PendingLines() == 0; }));
  // The late line is now part of the history itself and still comes last, and the load that was
  // cut short has added nothing.
  EXPECT_EQ(Lines(), expected);

  proxy.SetData(nullptr);
  proxy.SetData(&Chats);
  const size_t firstSlice = Lines().size();
  proxy.SetData(nullptr);  // detached in the middle of a load
  EXPECT_EQ(proxy.PendingLines(), 0);
  PumpUntil([] { return false; }, 50);
  // Whether a detach keeps the text or empties it is left open; only growth would mean that a
  // slice ran afterwards.
  EXPECT_LE(Lines().size(), firstSlice);
}

// Lines that come in a bracket (the server's download, chunk by chunk) are
// heard at once but go into the view in slices, a turn later; a line after
// the bracket follows them, and a detach drops what still waits.
TEST_F(ChatMemo, ABulkOfLinesInABracketGoesInSlices) {
  // From this build on, lines between other users are left out, which the line to user 3 below
  // depends on.
  Client.ServerInfo.Build = 27;
  TChatMemoProxy proxy(&Edit, &Client);
  std::vector<int> depths;
  proxy.OnAppended = [&depths](TChatMemoProxy&, int updating) { depths.push_back(updating); };
  proxy.SetData(&Chats);
  const int total = TChatMemoProxy::kSliceLines * 2 + 3;
  std::vector<std::string> expected{DateLine(kDay)};
  Chats.BeginUpdate();
  for (int i = 0; i < total; ++i) {
    const double hour = 9 + i / 1000.0;
    Line(i + 1, kDay, hour, 2, {1}, "chunk " + std::to_string(i));
    expected.push_back(FormatLocalDateTime("hh:nn", LocalToUTC(kDay + hour / 24.0)) + " bob> chunk " + std::to_string(i));
  }
  Line(total + 1, kDay, 9.5, 2, {3}, "to someone else");  // neither shown nor heard
  Chats.EndUpdate();
  // Sent at depth 0, yet it has to wait behind the bracket's lines to keep the order.
  Line(total + 2, kDay, 23, 1, {2}, "after the download");
  expected.push_back("23:00 ann> after the download");
  EXPECT_TRUE(Lines().empty()) << "nothing laid out inside the bracket's turn";
  // One report for each line in the bracket and one for the line after it; the line to user 3 adds
  // none.
  EXPECT_EQ(depths.size(), static_cast<size_t>(total + 1));
  EXPECT_EQ(depths.front(), 1);
  EXPECT_EQ(depths.back(), 0);
  int pendingAtATurn = -1;
  QTimer::singleShot(0, [&] { pendingAtATurn = proxy.PendingLines(); });
  ASSERT_TRUE(PumpUntil([&] { return proxy.PendingLines() == 0; }));
  EXPECT_GT(pendingAtATurn, 0) << "the loop turned between slices";
  EXPECT_EQ(Lines(), expected);

  Chats.BeginUpdate();
  // Still waiting when the proxy is detached, so its text must not turn up even after the loop has
  // run on.
  Line(total + 3, kDay, 23.5, 2, {1}, "dropped with the detach");
  Chats.EndUpdate();
  proxy.SetData(nullptr);
  EXPECT_EQ(proxy.PendingLines(), 0);
  PumpUntil([] { return false; }, 50);
  const std::vector<std::string> left = Lines();
  EXPECT_EQ(std::count(left.begin(), left.end(), "23:30 bob> dropped with the detach"), 0) << "no stray slice";
}

}  // namespace

// The contract of the browser-host layer, run against the fake and against
// the web engine (each test program brings its world, HostWorld.h). What a
// tab page and the main window later build on: the host delivers it here.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "../../TraceCapture.h"
#include "HostWorld.h"
#include "RecordingListener.h"
#include "platform/UrlSession.h"
#include "web/host/FindPrompt.h"
#include "web/host/FrameProtocol.h"
#include "web/host/HostPrinting.h"

namespace {

// Gives each test a shown window for its hosts to sit in, and the engine of the world its test
// program brings. Tests make hosts as locals, with the listener declared before the host, because
// the host keeps a pointer to the listener and must go first.
class HostContract : public testing::Test {
 protected:
  void SetUp() override {
    fWindow = std::make_unique<QWidget>();
    fWindow->resize(1000, 700);
    fWindow->show();
  }
  // These settings sit on the engine, not on a host, and the engine is the world's. They are put
  // back here so that a test which stopped at a failed ASSERT does not hand scripts off, offline
  // mode or a filter on to the next one.
  void TearDown() override {
    Engine().SetScriptsEnabled(true);
    Engine().SetOffline(false);
    Engine().SetRequestFilter(nullptr);
    Engine().SetDownloadHandler(nullptr);
  }

  THostWorld& World() { return HostWorld(); }
  IBrowserEngine& Engine() { return World().Engine(); }
  int Patience() { return World().PatienceMs(); }

  // The host's widget becomes a child of fWindow and is shown at a fixed size, so that the clicks
  // and keys of the tests meet a laid-out page. The listener is passed as a plain pointer and has
  // to outlive the host.
  std::unique_ptr<IBrowserHost> NewHost(TRecordingListener& listener) {
    auto host = Engine().CreateHost(fWindow.get(), &listener, TDisplayMode::Tab);
    host->Widget()->setGeometry(0, 0, 1000, 700);
    host->Widget()->show();
    return host;
  }

  // Navigates and waits for the end of the load and for `frames` documents,
  // all complete.
  bool Load(IBrowserHost& host, TRecordingListener& listener, const std::string& url, size_t frames = 1) {
    // The count is read before navigating, so an earlier load is not taken for this one and a
    // quick end is not missed. Finished also counts loads that failed; a test that cares looks at
    // LastLoadOk.
    const int before = listener.Finished;
    host.Navigate(TNavigateRequest{url, {}, {}});
    return WaitUntil([&] { return listener.Finished > before; }, Patience()) && WaitFrames(host, frames);
  }

  // A new host showing one page of `text`; the top frame's id, 0 when it
  // did not load.
  int ShowOnePage(std::unique_ptr<IBrowserHost>& host, TRecordingListener& listener, const std::string& title,
                  const std::string& text) {
    TFakeFrame page;
    page.Title = title;
    page.Text = text;
    // The host is handed out even when the load fails and 0 is returned, so the caller owns it
    // either way. front() is the top frame, because parents come before children in Frames().
    host = NewHost(listener);
    return Load(*host, listener, World().Publish(page), 1) ? host->Frames().front().Id : 0;
  }

  // Posts the form body to the echo page in a new host; the page's text (the
  // request as the peer saw it, JSON) in `text`.
  bool PostToEcho(const std::string& body, std::string& text) {
    // Listener and host live just for this one request, so nothing of an earlier page can mix into
    // the answer.
    TRecordingListener listener;
    auto host = NewHost(listener);
    const int before = listener.Finished;
    host->Navigate(TNavigateRequest{World().EchoUrl(), body, {"Content-Type: application/x-www-form-urlencoded"}});
    if (!WaitUntil([&] { return listener.Finished > before; }, Patience()) || !WaitFrames(*host, 1)) return false;
    // The last wait ends when text is no longer empty, so a text left from an earlier call has to
    // go first.
    text.clear();
    host->CallFrame(host->Frames()[0].Id, "text", [&text](bool, const std::string& answer) { text = answer; });
    return WaitUntil([&] { return !text.empty(); }, Patience());
  }

  bool WaitFrames(IBrowserHost& host, size_t count) {
    // The number must match exactly, and a tree with one frame too many keeps waiting. Load calls
    // this after the end of the load, since the page before may have had the same number of
    // complete frames.
    return WaitUntil(
        [&] {
          const auto frames = host.Frames();
          return frames.size() == count &&
                 std::all_of(frames.begin(), frames.end(), [](const TFrameSnapshot& f) { return f.Complete; });
        },
        Patience());
  }

  // Every answer of the frame's earlier reports is in once a call to it
  // comes back: a frame's console lines keep their order.
  bool Barrier(IBrowserHost& host, int frameId) {
    bool answered = false;
    host.CallFrame(frameId, "text", [&answered](bool, const std::string&) { answered = true; });
    // A failed answer counts too, since what matters is the order of the lines and not what the
    // call brought. Tests use this before checking that something was not reported.
    return WaitUntil([&] { return answered; }, Patience());
  }

  // Clicks until a menu comes: the engine may drop the first mouse events
  // of a view that just got its page.
  bool RightClick(IBrowserHost& host, TRecordingListener& listener, int frameId) {
    // Each click gets half a second to bring a menu before the next is tried, up to the world's
    // patience. Menus has to be empty beforehand, and callers read Menus[0], so a menu from a
    // further click does no harm.
    return WaitUntil(
        [&] {
          World().RightClick(host, frameId);
          return WaitUntil([&] { return !listener.Menus.empty(); }, 500);
        },
        Patience());
  }

  // The result points into the vector passed in, so it is good just as long as that vector lives.
  // Keep the copy from Frames() in a variable when the pointer is used past the same statement.
  static const TFrameSnapshot* Find(const std::vector<TFrameSnapshot>& frames, const std::string& title) {
    for (const TFrameSnapshot& frame : frames)
      if (frame.Title == title) return &frame;
    return nullptr;
  }

  std::unique_ptr<QWidget> fWindow;
};

TEST_F(HostContract, NewHostKnowsNothingAndIsIdle) {
  TRecordingListener listener;
  auto host = NewHost(listener);
  EXPECT_EQ(host->URL(), "");
  EXPECT_EQ(host->Title(), "");
  EXPECT_FALSE(host->Busy());
  EXPECT_EQ(host->CommandState(), kCmdIdle);
  EXPECT_TRUE(host->Frames().empty());
  EXPECT_EQ(host->ActiveFrame(), 0);
  EXPECT_EQ(host->SelectedText(), "");
  // The outputs are filled with junk on purpose: a refused GetEntries must still empty the list
  // and set current to -1, so that a caller never shows the entries of another host.
  std::vector<std::string> urls{"stale"}, titles{"stale"};
  int current = 7;
  EXPECT_FALSE(host->GetEntries(urls, titles, current));
  EXPECT_TRUE(urls.empty());
  EXPECT_EQ(current, -1);
  EXPECT_FALSE(host->TravelTo(-1));
}

TEST_F(HostContract, SlowPageSwapsStopAndRefreshAtItsEnd) {
  TFakeFrame slow;
  slow.Title = "Slow";
  slow.Text = "arriving";
  slow.NeverEnds = true;
  const std::string url = World().Publish(slow);
  TRecordingListener listener;
  auto host = NewHost(listener);

  // The host's own timeout ends a load that never finishes.
  TTraceCapture trace;
  host->SetLoadTimeout(1500);
  host->Navigate(TNavigateRequest{url, {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return host->Busy(); }, Patience()));
  // Masking with the three bits checks one state and the absence of the others at once. While
  // loading Busy is set and Home and Refresh are not, and after the end it is the other way round.
  EXPECT_EQ(host->CommandState() & (kCmdBusy | kCmdHome | kCmdRefresh), kCmdBusy);
  ASSERT_TRUE(WaitUntil([&] { return listener.Finished == 1; }, Patience()));
  EXPECT_FALSE(listener.LastLoadOk);
  EXPECT_FALSE(host->Busy());
  EXPECT_EQ(host->CommandState() & (kCmdBusy | kCmdHome | kCmdRefresh), kCmdHome | kCmdRefresh);
  ASSERT_FALSE(listener.States.empty());
  // The listener must have been told of the busy state at some point, and the last state it heard
  // must be without it. A missing last message would leave a Stop button on an idle page.
  EXPECT_TRUE(std::any_of(listener.States.begin(), listener.States.end(), [](uint8_t s) { return s & kCmdBusy; }));
  EXPECT_EQ(listener.States.back() & kCmdBusy, 0);

  // Stop ends it as well.
  host->SetLoadTimeout(0);
  host->Navigate(TNavigateRequest{url, {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return host->Busy(); }, Patience()));
  host->Stop();
  // A stopped load is reported as finished as well, which makes this the second end, counted after
  // the one by timeout.
  ASSERT_TRUE(WaitUntil([&] { return listener.Finished == 2 && !host->Busy(); }, Patience()));
  EXPECT_EQ(host->CommandState() & (kCmdBusy | kCmdRefresh), kCmdRefresh);
}

TEST_F(HostContract, TwoNavigationsMakeATravelLog) {
  TFakeFrame first, second;
  first.Title = "First";
  second.Title = "Second";
  const std::string firstUrl = World().Publish(first);
  const std::string secondUrl = World().Publish(second);
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, firstUrl));
  ASSERT_TRUE(Load(*host, listener, secondUrl));

  std::vector<std::string> urls, titles;
  int current = -1;
  ASSERT_TRUE(host->GetEntries(urls, titles, current));
  // Entries run from oldest to newest and current is an index from 0, so after two loads the list
  // has two entries and current is 1. Back is then possible and Forward is not.
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], firstUrl);
  EXPECT_EQ(urls[1], secondUrl);
  EXPECT_EQ(titles[0], "First");
  EXPECT_EQ(titles[1], "Second");
  EXPECT_EQ(current, 1);
  EXPECT_TRUE(host->CommandState() & kCmdBack);
  EXPECT_FALSE(host->CommandState() & kCmdForward);

  // The argument is an offset from the current entry: -1 leads from entry 1 to entry 0. The same
  // call at the end of the test would lead before the first entry and is refused.
  ASSERT_TRUE(host->TravelTo(-1));
  // Address, title and busy state are waited for together, because they need not change at the
  // same moment.
  ASSERT_TRUE(WaitUntil([&] { return host->URL() == firstUrl && host->Title() == "First" && !host->Busy(); },
                        Patience()));
  ASSERT_TRUE(host->GetEntries(urls, titles, current));
  EXPECT_EQ(current, 0);
  EXPECT_TRUE(host->CommandState() & kCmdForward);
  EXPECT_FALSE(host->TravelTo(-1));
}

TEST_F(HostContract, FramesetWithCrossOriginFrameMakesATree) {
  TFakeFrame next;
  next.Title = "Next";
  TFakeFrame left, right, inner, top;
  left.Title = "Left";
  // Left moves on to this page by itself, so the frame first shows one document and then another
  // in the same place.
  left.NextUrl = World().Publish(next);
  right.Title = "Right";
  inner.Title = "Inner";
  inner.OtherOrigin = true;
  right.Children = {inner};
  top.Title = "Top";
  top.Frameset = true;
  top.Meta = {{"keywords", "alpha, beta"}, {"description", "a frameset"}};
  top.LastModified = "Wed, 01 Jan 2025 10:00:00 GMT";
  top.Children = {left, right};
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(top), 4));
  // The count of four is already met while the left frame still shows its first page. The title is
  // therefore awaited first, and then once more that all four documents are complete.
  ASSERT_TRUE(WaitUntil([&] { return Find(host->Frames(), "Next") != nullptr; }, Patience()));
  ASSERT_TRUE(WaitFrames(*host, 4));

  const auto frames = host->Frames();
  const TFrameSnapshot* topFrame = Find(frames, "Top");
  const TFrameSnapshot* nextFrame = Find(frames, "Next");
  const TFrameSnapshot* rightFrame = Find(frames, "Right");
  const TFrameSnapshot* innerFrame = Find(frames, "Inner");
  ASSERT_TRUE(topFrame && nextFrame && rightFrame && innerFrame);
  // The snapshots are looked up by title, since the order of reports can differ, but the top frame
  // must still be the first of the list.
  EXPECT_EQ(frames[0].Id, topFrame->Id);
  EXPECT_EQ(topFrame->Depth, 0);
  EXPECT_EQ(topFrame->ParentId, 0);
  EXPECT_TRUE(topFrame->Frameset);
  EXPECT_EQ(topFrame->Meta, (std::vector<std::pair<std::string, std::string>>{{"keywords", "alpha, beta"},
                                                                              {"description", "a frameset"}}));
  // Compared up to the date: the header's "Wed, 01 Jan 2025" comes back with the month first, and
  // whatever follows those ten characters is left open.
  EXPECT_EQ(topFrame->LastModified.substr(0, 10), "01/01/2025");
  for (const TFrameSnapshot* child : {nextFrame, rightFrame}) {
    EXPECT_EQ(child->Depth, 1);
    EXPECT_EQ(child->ParentId, topFrame->Id);
    EXPECT_EQ(child->FramesetId, topFrame->Id);
    EXPECT_FALSE(child->Frameset);
  }
  EXPECT_EQ(innerFrame->Depth, 2);
  EXPECT_EQ(innerFrame->ParentId, rightFrame->Id);
  // Inner sits in a plain page and not in a frameset, so it has a parent but no frameset id, while
  // the two frames directly under Top have both.
  EXPECT_EQ(innerFrame->FramesetId, 0);
  EXPECT_EQ(host->ActiveFrame(), topFrame->Id);

  // The left frame went on to the next page: same place, same id, a new
  // document serial; nobody else changed.
  EXPECT_EQ(nextFrame->DocumentSerial, 2u);
  EXPECT_EQ(rightFrame->DocumentSerial, 1u);
  const auto leftCreated = std::count_if(listener.Created.begin(), listener.Created.end(),
                                         [&](const TFrameSnapshot& f) { return f.Id == nextFrame->Id; });
  // Created is told once for each document, not for each place, so the left frame counts twice:
  // its first page and the next one. Removed stays empty, because the place was never given up.
  EXPECT_EQ(leftCreated, 2);
  EXPECT_TRUE(listener.Removed.empty());

  // A new top document takes every frame of the old one with it.
  TFakeFrame plain;
  plain.Title = "Plain";
  ASSERT_TRUE(Load(*host, listener, World().Publish(plain), 1));
  EXPECT_EQ(host->Frames()[0].Id, topFrame->Id);
  // The old tree had four frames. The top place is taken over with its id, so just the other three
  // are reported as removed.
  EXPECT_EQ(listener.Removed.size(), 3u);
}

TEST_F(HostContract, FramesTellTheirNameAndReferrerAndTheSelection) {
  TFakeFrame list, contents, top;
  list.Title = "List";
  list.Name = "list";
  contents.Title = "Contents";
  contents.Name = "contents";
  contents.Selected = "Lasers & optics";
  top.Title = "Top";
  top.Frameset = true;
  top.Children = {list, contents};
  TRecordingListener listener;
  auto host = NewHost(listener);
  const std::string topUrl = World().Publish(top);
  ASSERT_TRUE(Load(*host, listener, topUrl, 3));
  ASSERT_TRUE(WaitFrames(*host, 3));
  const auto frames = host->Frames();
  const TFrameSnapshot* topFrame = Find(frames, "Top");
  const TFrameSnapshot* listFrame = Find(frames, "List");
  const TFrameSnapshot* contentsFrame = Find(frames, "Contents");
  ASSERT_TRUE(topFrame && listFrame && contentsFrame);
  EXPECT_EQ(topFrame->Name, "");
  EXPECT_EQ(topFrame->Referrer, "");
  EXPECT_EQ(listFrame->Name, "list");
  EXPECT_EQ(contentsFrame->Name, "contents");
  // The frame was loaded by the frameset page, so its referrer is that page's address. The top
  // frame was opened by the program and has none.
  EXPECT_EQ(listFrame->Referrer, topFrame->URL);

  std::string answer;
  bool answered = false;
  host->CallFrame(contentsFrame->Id, "selection", [&](bool ok, const std::string& text) {
    // The flag takes over ok, so a call that fails never ends the wait and shows up as a timeout
    // instead of an empty answer.
    answered = ok;
    answer = text;
  });
  ASSERT_TRUE(WaitUntil([&] { return answered; }, Patience()));
  TSelectionAnswer selection;
  ASSERT_TRUE(ParseSelectionAnswer(answer, selection)) << answer;
  EXPECT_EQ(selection.Text, "Lasers & optics");
  // The two forms of one selection differ: Text has the plain "&", while Html is markup and has it
  // escaped.
  EXPECT_EQ(selection.Html, "Lasers &amp; optics");

  answered = false;
  host->CallFrame(listFrame->Id, "selection", [&](bool ok, const std::string& text) {
    answered = ok;
    answer = text;
  });
  ASSERT_TRUE(WaitUntil([&] { return answered; }, Patience()));
  // The same selection object is filled again, so a frame with nothing selected must overwrite
  // both strings from the call before with empty ones.
  ASSERT_TRUE(ParseSelectionAnswer(answer, selection));
  EXPECT_EQ(selection.Html, "");
  EXPECT_EQ(selection.Text, "");
}

TEST_F(HostContract, NavigationCarriesPostDataAndHeaders) {
  // The length is given because the body ends in a NUL, which a constructor without it would cut
  // off: "a=1&b=two" has nine characters, the NUL makes ten. The peer has to see a content length
  // of 10 and the same ten bytes.
  const std::string body("a=1&b=two\0", 10);
  std::string text;
  ASSERT_TRUE(PostToEcho(body, text));
  const QJsonObject echo = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
  EXPECT_EQ(echo.value("method").toString(), "POST") << text;
  EXPECT_EQ(echo.value("content_type").toString(), "application/x-www-form-urlencoded");
  EXPECT_EQ(echo.value("content_length").toString(), "10");
  EXPECT_EQ(echo.value("body").toString().toStdString(), body);
}

// The settings extend the session's user agent after the engine exists:
// the requests of pages made then carry what the session holds now.
TEST_F(HostContract, RequestsCarryTheSessionsUserAgentAsItChanges) {
  Engine();  // made first, as the program makes it before the settings load
  // The agent belongs to the session and not to the fixture, and TearDown does not touch it, so
  // the test remembers the old one and sets it again at the end.
  const std::string before = UrlSessionUserAgent();
  // Two values one after the other show that the agent is read anew for requests and not fixed
  // with the first page. Each round posts from a host of its own.
  for (const std::string agent : {"Mozilla/5.0 (X11; Linux x86_64; Corvallumen Browser 7Q/1.0)", "Plain agent 2"}) {
    SCOPED_TRACE(agent);
    SetUrlSessionUserAgent(agent);
    std::string text;
    ASSERT_TRUE(PostToEcho("a=1", text));
    const QJsonObject echo = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    EXPECT_EQ(echo.value("agent").toString().toStdString(), agent) << text;
  }
  SetUrlSessionUserAgent(before);
}

TEST_F(HostContract, BeforeNavigateSeesEveryFrameAndMayCancel) {
  TFakeFrame inner, top, other;
  inner.Title = "Inner";
  inner.OtherOrigin = true;
  top.Title = "Top";
  top.Children = {inner};
  other.Title = "Other";
  const std::string topUrl = World().Publish(top);
  const std::string otherUrl = World().Publish(other);
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, topUrl, 2));
  // Entries are the address with "main " or "sub " in front, telling the top frame from the
  // others. The first navigation heard of must be the page the program asked for.
  EXPECT_EQ(listener.Navigations.front(), "main " + topUrl);
  const std::string innerUrl = Find(host->Frames(), "Inner")->URL;
  EXPECT_NE(std::find(listener.Navigations.begin(), listener.Navigations.end(), "sub " + innerUrl),
            listener.Navigations.end());

  // A return of false cancels. Just the second address is refused, so the page already shown is
  // what must remain.
  listener.OnBeforeNavigate = [&](IBrowserHost&, const std::string& url) { return url != otherUrl; };
  host->Navigate(TNavigateRequest{otherUrl, {}, {}});
  // The wait is a fixed one, because the test expects that nothing happens and so has no event to
  // wait for.
  Settle(500);
  EXPECT_EQ(listener.Navigations.back(), "main " + otherUrl);
  EXPECT_EQ(host->URL(), topUrl);
  EXPECT_EQ(host->Title(), "Top");
}

TEST_F(HostContract, SelectionComesFromTheCrossOriginFrame) {
  TFakeFrame inner, top;
  inner.Title = "Inner";
  inner.OtherOrigin = true;
  inner.Selected = "  picked words \t";
  top.Title = "Top";
  top.Text = "outside";
  top.Children = {inner};
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(top), 2));
  // The selection arrives by a report of its own after the load, so it is waited for. The page's
  // blanks and tab around the words have to be gone.
  ASSERT_TRUE(WaitUntil([&] { return host->SelectedText() == "picked words"; }, Patience()))
      << host->SelectedText();

  // A selected image is no text.
  TFakeFrame image = inner;
  image.Selected.clear();
  image.SelectImage = true;
  top.Children = {image};
  ASSERT_TRUE(Load(*host, listener, World().Publish(top), 2));
  const auto frames = host->Frames();  // kept: Find points into it
  const TFrameSnapshot* frame = Find(frames, "Inner");
  ASSERT_TRUE(frame);
  // An empty selection could also mean that the report is still under way. Once the frame has
  // answered a call, its earlier lines are in and the check below means something.
  ASSERT_TRUE(Barrier(*host, frame->Id));
  EXPECT_EQ(host->SelectedText(), "");
}

TEST_F(HostContract, TakenKeysReachTheListenerOthersThePage) {
  TFakeFrame page;
  page.Title = "Keys";
  page.KeysToTitle = true;
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(page)));

  // The page has the keyboard once a plain key reaches it.
  ASSERT_TRUE(WaitUntil(
      [&] {
        World().PressKey(*host, Qt::Key_X, 0);
        Settle(50);
        return host->Title() == "key:x";
      },
      Patience()));
  // Keys the program takes for itself. The modifiers are part of the choice: Ctrl+N is in this
  // list, while Ctrl+Alt+N is in the list of keys left to the page.
  const std::pair<int, int> taken[] = {
      {Qt::Key_N, Qt::ControlModifier}, {Qt::Key_T, Qt::ControlModifier},    {Qt::Key_5, Qt::ControlModifier},
      {Qt::Key_F5, Qt::ControlModifier}, {Qt::Key_F1, Qt::ShiftModifier},    {Qt::Key_F11, 0},
      {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier},                {Qt::Key_U, Qt::AltModifier},
  };
  for (const auto& [key, modifiers] : taken) World().PressKey(*host, key, modifiers);
  // There is no wait here, so a taken key must have reached the listener by the time PressKey
  // returns. The count also shows that the plain X before was not passed to it.
  ASSERT_EQ(listener.Keys.size(), std::size(taken));
  for (size_t i = 0; i < std::size(taken); ++i) {
    EXPECT_EQ(listener.Keys[i].first, taken[i].first) << i;
    // Just the three modifiers that matter are compared, so a further flag on the event does not
    // fail the test.
    EXPECT_EQ(listener.Keys[i].second & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier), taken[i].second)
        << i;
  }

  // None of them reached the page.
  Settle(200);
  // The page writes the keys it gets into its title. After the wait it still tells the X, so none
  // of the eight taken keys came through to it.
  EXPECT_EQ(host->Title(), "key:x");
  const std::pair<int, int> left[] = {{Qt::Key_C, Qt::ControlModifier},
                                      {Qt::Key_V, Qt::ControlModifier},
                                      {Qt::Key_A, Qt::ControlModifier},
                                      {Qt::Key_F, Qt::ControlModifier},
                                      {Qt::Key_N, Qt::ControlModifier | Qt::AltModifier}};
  for (const auto& [key, modifiers] : left) {
    World().PressKey(*host, key, modifiers);
    // Qt's codes for letter keys are those of the capital letters, so Key_C becomes "C", is
    // lowered, and the title to expect is "key:c".
    const std::string expected = "key:" + QString(QChar(key)).toLower().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return host->Title() == expected; }, Patience())) << expected << " " << host->Title();
  }
  // The five keys left to the page added nothing to the listener's list.
  EXPECT_EQ(listener.Keys.size(), std::size(taken));
}

// The name becomes part of the test's full name, so it must be unique and made of letters and
// digits. The return after the switch serves a value outside the three kinds.
std::string DialogName(const testing::TestParamInfo<TScriptDialogKind>& info) {
  switch (info.param) {
    case TScriptDialogKind::Alert: return "Alert";
    case TScriptDialogKind::Confirm: return "Confirm";
    case TScriptDialogKind::Prompt: return "Prompt";
  }
  return "Unknown";
}

class ScriptDialogs : public HostContract, public testing::WithParamInterface<TScriptDialogKind> {};

// Runs once for each kind of dialog and checks that the listener hears +1 when it opens and -1
// when it is over. An owner that sums these up would stay locked, or unlock too early, if one were
// lost or sent twice.
TEST_P(ScriptDialogs, RaiseTheModalStateAndLowerItAgain) {
  TFakeFrame page;
  page.Title = "Dialog";
  page.HasDialog = true;
  page.Dialog = GetParam();
  page.DialogText = "Answer me";
  const std::string url = World().Publish(page);

  TRecordingListener listener;
  auto host = NewHost(listener);
  std::string shown;
  listener.OnDialog = [&](IBrowserHost&, TScriptDialogKind, const std::string& text, std::string&) {
    shown = text;
    // While the dialog is open the listener has heard +1 and nothing else; the -1 may not come
    // before this handler has returned.
    EXPECT_EQ(listener.ModalDeltas, std::vector<int>{1});
    return true;
  };
  ASSERT_TRUE(Load(*host, listener, url));
  ASSERT_TRUE(WaitUntil([&] { return listener.ModalDeltas.size() == 2; }, Patience()));
  EXPECT_EQ(shown, "Answer me");
  EXPECT_EQ(listener.ModalDeltas, (std::vector<int>{1, -1}));

  // The tab closes while its page's dialog is open: the count still
  // balances, and the dialog's end finds nobody.
  TRecordingListener closing;
  auto doomed = NewHost(closing);
  closing.OnDialog = [&](IBrowserHost&, TScriptDialogKind, const std::string&, std::string&) {
    // The timer lets the host go from the event loop that the wait below runs, while this handler
    // is still on the stack. That is what closing a tab during an open dialog looks like.
    QTimer::singleShot(0, fWindow.get(), [&] { doomed.reset(); });
    WaitUntil([&] { return !doomed; }, Patience());
    // Destroying the host brings the -1 by itself, although the dialog has not been answered yet.
    EXPECT_EQ(closing.ModalDeltas, (std::vector<int>{1, -1}));
    return true;
  };
  doomed->Navigate(TNavigateRequest{url, {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return !doomed; }, Patience()));
  // The handler has returned by now, and the time given lets a second -1 show itself if the
  // dialog's end still reported to the host that is gone.
  Settle(300);
  EXPECT_EQ(closing.ModalDeltas, (std::vector<int>{1, -1}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScriptDialogs,
                         testing::Values(TScriptDialogKind::Alert, TScriptDialogKind::Confirm,
                                         TScriptDialogKind::Prompt),
                         DialogName);

TEST_F(HostContract, NewWindowsAreAskedForAndMayBeRefused) {
  TFakeFrame target;
  target.Title = "Opened";
  TFakeFrame opener;
  opener.Title = "Opener";
  opener.OpenUrl = World().Publish(target);
  opener.OpenPopup = true;

  // Refused at creation: nothing opens.
  TTraceCapture trace;
  // This listener has no OnNewWindow yet, and the first request is therefore refused, though it is
  // still recorded.
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(opener)));
  ASSERT_TRUE(WaitUntil([&] { return listener.WindowRequests.size() == 1; }, Patience()));
  EXPECT_TRUE(listener.WindowRequests[0].Popup);
  EXPECT_EQ(listener.WindowRequests[0].URL, opener.OpenUrl);

  // Accepted: the page shows in the listener's new host, marked as opened
  // by a script.
  TRecordingListener openedListener;
  std::unique_ptr<IBrowserHost> opened;
  // The test keeps the new host in opened and gives the engine a plain pointer, so ownership stays
  // here and the host has to live as long as the page in it.
  listener.OnNewWindow = [&](const TNewWindowRequest&) {
    opened = NewHost(openedListener);
    return opened.get();
  };
  ASSERT_TRUE(Load(*host, listener, World().Publish(opener)));
  ASSERT_TRUE(WaitUntil([&] { return opened && opened->Title() == "Opened"; }, Patience()));
  EXPECT_TRUE(opened->OpenedByScript());
  EXPECT_FALSE(host->OpenedByScript());
  // Index 1 is the request of the second load. The first one stays in the list from the refusal.
  EXPECT_TRUE(listener.WindowRequests[1].Popup);
  // The word comes from the refusal in the first half: turning a window down leaves a line in the
  // trace.
  EXPECT_NE(trace.Text().find("refused"), std::string::npos);
}

TEST_F(HostContract, WindowCloseClosesOnlyScriptOpenedTabs) {
  TFakeFrame closer;
  closer.Title = "Closer";
  closer.CloseSelf = true;
  TFakeFrame opener;
  opener.Title = "Opener";
  opener.OpenUrl = World().Publish(closer);

  TRecordingListener listener, openedListener;
  std::unique_ptr<IBrowserHost> opened;
  bool insideBeforeNavigate = false;
  listener.OnNewWindow = [&](const TNewWindowRequest&) {
    opened = NewHost(openedListener);
    // Puts the new host inside a before-navigate step before its page loads, and the test never
    // leaves that step, so the page's close request falls into it.
    if (insideBeforeNavigate) opened->EnterBeforeNavigate();
    return opened.get();
  };
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(opener)));
  // The listener is told of the wish to close. The host does not go away by itself, the test lets
  // it go.
  ASSERT_TRUE(WaitUntil([&] { return openedListener.Closes == 1; }, Patience()));

  // Inside a before-navigate step a close request is ignored.
  opened.reset();
  // The old host is gone before its listener is overwritten, since it reports there. The fresh
  // listener starts with Closes at 0, so the earlier close cannot be counted again.
  openedListener = TRecordingListener();
  insideBeforeNavigate = true;
  ASSERT_TRUE(Load(*host, listener, World().Publish(opener)));
  // The page must be loaded before the check, or a count of 0 would just mean that its script had
  // not run yet.
  ASSERT_TRUE(WaitUntil([&] { return opened && opened->Title() == "Closer" && !opened->Busy(); }, Patience()));
  Settle(500);
  EXPECT_EQ(openedListener.Closes, 0);

  // A tab the user opened does not close on a page's word.
  TRecordingListener own;
  auto mine = NewHost(own);
  ASSERT_TRUE(Load(*mine, own, World().Publish(closer)));
  Settle(500);
  EXPECT_EQ(own.Closes, 0);
}

TEST_F(HostContract, FrameScriptReportsWithPageScriptsOff) {
  TFakeFrame page;
  page.Title = "Program page";
  page.ScriptTitle = "changed by the page";
  page.Meta = {{"generator", "corvallumen"}};
  page.Background = "images/paper.gif";
  const std::string url = World().PublishProgramPage(page);
  // Set before the host is made and the page loaded, so the page's script has no moment in which
  // it may run.
  Engine().SetScriptsEnabled(false);
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, url));
  ASSERT_EQ(host->Frames().size(), 1u);
  // A copy of the snapshot, so it can be used after further calls to the host.
  const TFrameSnapshot top = host->Frames()[0];
  EXPECT_EQ(top.URL, url);
  EXPECT_EQ(top.Meta, (std::vector<std::pair<std::string, std::string>>{{"generator", "corvallumen"}}));
  // The background attribute as the page wrote it.
  EXPECT_EQ(top.Background, "images/paper.gif");
  // The frame answers a call although page scripts are off, and its earlier reports are in by
  // then. A title changed by the page's script would have arrived before the check.
  ASSERT_TRUE(Barrier(*host, top.Id));
  EXPECT_EQ(host->Title(), "Program page");

  // With scripts on the page's own script runs.
  Engine().SetScriptsEnabled(true);
  ASSERT_TRUE(Load(*host, listener, url));
  EXPECT_TRUE(WaitUntil([&] { return host->Title() == "changed by the page"; }, Patience()));
}

TEST_F(HostContract, ProgramSchemeWithoutHandlerFails) {
  TFakeFrame page;
  page.Title = "Served";
  const std::string url = World().PublishProgramPage(page);
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, url));
  EXPECT_EQ(host->Title(), "Served");
  EXPECT_TRUE(listener.LastLoadOk);

  // An address nobody answers for. The load has to end with a failure and not hang, so it is
  // counted in Finished like the one before.
  const std::string unknown = "qdlshare://nobody/here";
  host->Navigate(TNavigateRequest{unknown, {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return listener.Finished == 2; }, Patience()));
  EXPECT_FALSE(listener.LastLoadOk);
}

// A program scheme answered as its data arrives: the load waits for the
// answer, shows it once it ended, fails when it failed, and the handler
// learns when the engine lets a request go.
TEST_F(HostContract, ProgramSchemeAnsweredLater) {
  std::vector<std::shared_ptr<ISchemeRequest>> kept;
  // The starter just keeps the request and does not answer, so the load stays open until the test
  // writes to it. Holding the shared pointer keeps the request usable for that long.
  Engine().SetSchemeStarter("qdlshare", [&](std::shared_ptr<ISchemeRequest> request) { kept.push_back(request); });
  TRecordingListener listener;
  auto host = NewHost(listener);

  host->Navigate(TNavigateRequest{"qdlshare:/later", {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return kept.size() == 1; }, Patience()));
  EXPECT_EQ(kept[0]->URL(), "qdlshare:/later");
  EXPECT_TRUE(kept[0]->Initiator().empty()) << "the program asked, no page";
  Settle(100);
  EXPECT_EQ(listener.Finished, 0) << "the load waits for the answer";
  // The type comes first, then the data in as many pieces as there are, then End. The title is
  // split over two writes, so "Answered later" appears just when both arrive and are joined in
  // order.
  kept[0]->Reply("text/html");
  kept[0]->Write("<html><head><title>Answered ");
  Settle(50);
  kept[0]->Write("later</title></head><body>x</body></html>");
  kept[0]->End();
  ASSERT_TRUE(WaitUntil([&] { return listener.Finished == 1; }, Patience()));
  EXPECT_TRUE(listener.LastLoadOk);
  EXPECT_EQ(host->Title(), "Answered later");

  host->Navigate(TNavigateRequest{"qdlshare:/failing", {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return kept.size() == 2; }, Patience()));
  // Fail without any Reply ends the load as a failed one, and it still counts as finished.
  kept[1]->Fail(ISchemeRequest::TFailure::NotFound);
  ASSERT_TRUE(WaitUntil([&] { return listener.Finished == 2; }, Patience()));
  EXPECT_FALSE(listener.LastLoadOk);

  // The host goes while an answer is still awaited.
  bool dropped = false;
  host->Navigate(TNavigateRequest{"qdlshare:/never", {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return kept.size() == 3; }, Patience()));
  // Registered while the request is still awaited. Letting the host go afterwards must run the
  // callback, and Dropped() has to say the same from then on.
  kept[2]->OnDropped([&dropped] { dropped = true; });
  host.reset();
  EXPECT_TRUE(WaitUntil([&] { return dropped; }, Patience()));
  EXPECT_TRUE(kept[2]->Dropped());
  // The starter writes to kept, a local of this test, so it is taken off the engine before that
  // vector goes.
  Engine().SetSchemeStarter("qdlshare", {});
}

TEST_F(HostContract, OfflineAndTheFilterRefuseRequests) {
  TFakeFrame page;
  page.Title = "Reachable";
  const std::string url = World().Publish(page);
  TRecordingListener listener;
  auto host = NewHost(listener);

  Engine().SetOffline(true);
  // Offline is a state of the engine, and a navigation then ends as a failed load instead of
  // waiting for a network.
  EXPECT_TRUE(Engine().Offline());
  host->Navigate(TNavigateRequest{url, {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return listener.Finished == 1; }, Patience()));
  EXPECT_FALSE(listener.LastLoadOk);
  Engine().SetOffline(false);

  std::vector<std::string> asked;
  Engine().SetRequestFilter([&](const std::string& requested) {
    asked.push_back(requested);
    // True from the filter means refuse: the page's own address is turned down and everything else
    // is let through.
    return requested == url;
  });
  host->Navigate(TNavigateRequest{url, {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return listener.Finished == 2; }, Patience()));
  EXPECT_FALSE(listener.LastLoadOk);
  EXPECT_NE(std::find(asked.begin(), asked.end(), url), asked.end());

  // With the filter gone the very same address loads, which shows that the two failures came from
  // the engine's state and not from the page.
  Engine().SetRequestFilter(nullptr);
  ASSERT_TRUE(Load(*host, listener, url));
  EXPECT_TRUE(listener.LastLoadOk);
  EXPECT_EQ(host->Title(), "Reachable");
}

TEST_F(HostContract, ForgedReportsAndRelaysAreDropped) {
  TFakeFrame inner, top;
  inner.Title = "Inner";
  inner.Text = "inner text";
  inner.OtherOrigin = true;
  inner.EchoRelay = true;
  top.Title = "Top";
  // The first line has a token that is not the host's, the second has none at all, and the third
  // is ordinary logging. The first two imitate a top frame titled "forged", which must never turn
  // up in the tree.
  top.ConsoleLines = {
      "0123456789abcdef0123456789abcdef|frame|forgedkey|{\"p\":\"\",\"i\":-1,\"u\":\"x\",\"t\":\"forged\"}",
      "frame|forgedkey|{\"p\":\"\",\"i\":-1,\"u\":\"x\",\"t\":\"forged\"}",
      "just a line the page logs",
  };
  top.Children = {inner};
  TTraceCapture trace;
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(top), 2));
  const auto frames = host->Frames();  // kept: Find points into it
  const TFrameSnapshot* frame = Find(frames, "Inner");
  ASSERT_TRUE(frame);

  // The page sends the relayed call to its frame a second time: the frame
  // answers twice, the host takes the first.
  int answers = 0;
  std::string text;
  host->CallFrame(frame->Id, "text", [&](bool ok, const std::string& answer) {
    ++answers;
    EXPECT_TRUE(ok);
    text = answer;
  });
  ASSERT_TRUE(WaitUntil([&] { return answers > 0; }, Patience()));
  // The second answer needs time to arrive, and a count of 1 would prove little if it were read at
  // once.
  Settle(300);
  EXPECT_EQ(answers, 1);
  EXPECT_NE(text.find("inner text"), std::string::npos);
  EXPECT_FALSE(Find(host->Frames(), "forged"));
  EXPECT_EQ(host->Frames().size(), 2u);
  const std::string log = trace.Text();
  // Both drops leave their reason in the trace. The ordinary line must leave nothing there, or a
  // talkative page would fill the log.
  EXPECT_NE(log.find("frame report without the token dropped"), std::string::npos) << log;
  EXPECT_NE(log.find("frame answer to no waiting call dropped"), std::string::npos) << log;
  EXPECT_EQ(log.find("just a line"), std::string::npos);
}

TEST_F(HostContract, LargeAnswersArriveWhole) {
  TFakeFrame page;
  page.Title = "Large";
  // 600 * 1024 characters and three more make 614403, and the "end" at the tail shows that the
  // last piece was not lost or put in the wrong place.
  page.Text = std::string(600 * 1024, 'x') + "end";
  TRecordingListener listener;
  auto host = NewHost(listener);
  // A program page: the HTTP peer takes no request line this long.
  ASSERT_TRUE(Load(*host, listener, World().PublishProgramPage(page)));
  std::string text;
  bool answered = false;
  host->CallFrame(host->Frames()[0].Id, "text", [&](bool ok, const std::string& answer) {
    answered = ok;
    text = answer;
  });
  ASSERT_TRUE(WaitUntil([&] { return answered; }, Patience()));
  EXPECT_EQ(text.size(), page.Text.size());
  EXPECT_EQ(text.substr(text.size() - 3), "end");

  // Saving gathers every document.
  bool saved = false;
  IBrowserHost::TSavedDocuments documents;
  host->SaveDocuments([&](bool ok, const IBrowserHost::TSavedDocuments& all) {
    saved = ok;
    documents = all;
  });
  ASSERT_TRUE(WaitUntil([&] { return saved; }, Patience()));
  ASSERT_EQ(documents.size(), 1u);
  // Each saved document is a pair of address and source text, and a page without frames gives
  // exactly one.
  EXPECT_EQ(documents[0].first, host->URL());
  EXPECT_NE(documents[0].second.find("<title>Large</title>"), std::string::npos);
}

TEST_F(HostContract, DisplayHostShowsProgramHtmlFromMemory) {
  TRecordingListener listener;
  auto host = Engine().CreateHost(fWindow.get(), &listener, TDisplayMode::Display);
  host->Widget()->setGeometry(0, 0, 600, 400);
  host->Widget()->show();
  // The address is just a name for the page: ShowHtml gets the markup directly, and the host then
  // gives this as its URL.
  const std::string url = "corvallumen://display/snippets";
  host->ShowHtml("<html><head><title>Snippets</title><script>document.title='scripted'</script></head>"
                 "<body><p>shown</p></body></html>",
                 url);
  ASSERT_TRUE(WaitUntil([&] { return listener.Finished == 1; }, Patience()));
  ASSERT_TRUE(WaitFrames(*host, 1));
  EXPECT_TRUE(listener.LastLoadOk);
  EXPECT_EQ(host->URL(), url);
  // The page's script would have set the title to "scripted". After the frame's answer such a
  // change would be known, so "Snippets" shows that the script did not run in this display mode.
  ASSERT_TRUE(Barrier(*host, host->Frames()[0].Id));
  EXPECT_EQ(host->Title(), "Snippets");
}

TEST_F(HostContract, CommandsFollowTheTravelLog) {
  TRecordingListener listener;
  auto host = NewHost(listener);
  // The status is made of bits: 1 for supported, 2 for enabled. A new host therefore gives 1 for
  // Back, and 3 once there is a page to go back to.
  EXPECT_EQ(host->CommandStatus(2282), 1u);  // Back: supported, not enabled
  EXPECT_EQ(host->CommandStatus(2265), 0u);  // Copy Background: the frame's own, not the host's
  EXPECT_EQ(host->CommandStatus(-1), 0u);
  // A command the host does not support is refused with false, in line with its status of 0.
  EXPECT_FALSE(host->ExecCommand(2265));

  TFakeFrame first, second;
  first.Title = "First";
  second.Title = "Second";
  const std::string firstUrl = World().Publish(first);
  ASSERT_TRUE(Load(*host, listener, firstUrl));
  ASSERT_TRUE(Load(*host, listener, World().Publish(second)));
  // Waited for, since the travel log may be brought up to date after the load has ended.
  EXPECT_TRUE(WaitUntil([&] { return host->CommandStatus(2282) == 3u; }, Patience()));
  EXPECT_EQ(host->CommandStatus(2283), 1u);
  ASSERT_TRUE(host->ExecCommand(2282));
  ASSERT_TRUE(WaitUntil([&] { return host->URL() == firstUrl && !host->Busy(); }, Patience()));
  // After going back the status of 2283 changes from 1 to 3: there is now a page ahead of the
  // current one.
  EXPECT_TRUE(WaitUntil([&] { return host->CommandStatus(2283) == 3u; }, Patience()));
}

TEST_F(HostContract, RightClickOnALinkInAFrame) {
  TFakeFrame left, right, top;
  left.Title = "Left";
  right.Title = "Right";
  // The link is read and not followed, so nothing has to answer at this address.
  right.LinkHref = "http://127.0.0.1:9/linked";
  right.LinkText = "Linked text";
  top.Title = "Top";
  top.Frameset = true;
  top.Children = {left, right};
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(top), 3));
  const auto frames = host->Frames();  // kept: Find points into it
  const TFrameSnapshot* frame = Find(frames, "Right");
  ASSERT_TRUE(frame);
  ASSERT_TRUE(RightClick(*host, listener, frame->Id));
  // The menu names the frame under the mouse and not the top one, which is what lets commands act
  // on the right document.
  EXPECT_EQ(listener.Menus[0].FrameId, frame->Id);
  EXPECT_EQ(listener.Menus[0].LinkHref, "http://127.0.0.1:9/linked");
  EXPECT_EQ(listener.Menus[0].LinkText, "Linked text");
  EXPECT_FALSE(listener.Menus[0].Area);
}

TEST_F(HostContract, RightClickOnAMapArea) {
  TFakeFrame page;
  page.Title = "Map";
  page.AreaHref = "http://127.0.0.1:9/area";
  page.AreaAlt = "Area text";
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(page)));
  ASSERT_TRUE(RightClick(*host, listener, host->Frames()[0].Id));
  // An area has no text of its own, so its alternative text stands in for the link text, and the
  // image told is the picture the map lies on.
  EXPECT_TRUE(listener.Menus[0].Area);
  EXPECT_EQ(listener.Menus[0].LinkHref, "http://127.0.0.1:9/area");
  EXPECT_EQ(listener.Menus[0].LinkText, "Area text");
  EXPECT_EQ(listener.Menus[0].ImageSrc, kFakeImage);
}

}  // namespace

namespace {

// The page the find and print cases look at: one word three times, in
// three cases.
TFakeFrame Haystack() {
  // Without regard to case "needle" is found three times. With regard to it each of the three
  // spellings is found once, which the find tests count on.
  TFakeFrame page;
  page.Title = "Haystack";
  page.Text = "a needle here, a Needle there and a NEEDLE at the end";
  return page;
}

// The pages of a PDF file, and whether the first is wider than high; -1
// when it is no PDF.
int PdfPages(const QString& path, bool* landscape = nullptr) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = file.readAll();
  // A print that failed may leave a file that is empty or something else, and the -1 keeps it
  // apart from a PDF in which no page is found.
  if (!bytes.startsWith("%PDF-")) return -1;
  // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset the
  // conversion.
  const QString text = QString::fromLatin1(bytes);
  const QRegularExpression box("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]");
  const QRegularExpressionMatch first = box.match(text);
  // Looks at the first page's box: a box of [0 0 842 595] has 842 > 595 and is landscape. Without
  // a box of the expected form the answer is false.
  if (landscape) *landscape = first.hasMatch() && first.captured(1).toDouble() > first.captured(2).toDouble();
  // The pattern wants a character other than "s" after "/Page", so the "/Pages" nodes that hold
  // the page tree are not counted as pages.
  return int(text.count(QRegularExpression("/Type\\s*/Page[^s]")));
}

TEST_F(HostContract, FindCountsAndMarksMatchesBothWays) {
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(Haystack())));
  struct TStep {
    const char* Text;
    uint32_t Flags;
    int Matches, Active;
  };
  // The steps build on each other and may not be reordered: each repeated search moves on from the
  // match marked before. The marks go 1, 2, back to 1, and from there round to 3.
  const TStep steps[] = {
      {"needle", 0, 3, 1},                   // found, the first from the top marked
      {"needle", 0, 3, 2},                   // the same again: the next one
      {"needle", kFindBackward, 3, 1},       // backwards
      {"needle", kFindBackward, 3, 3},       // past the first round to the last
      {"Needle", kFindCaseSensitive, 1, 1},  // telling case
      {"thimble", 0, 0, 0},                  // not found
  };
  for (const TStep& step : steps) {
    // Zero is a valid answer, as for "thimble", so -1 stands for "no answer yet" and the wait ends
    // at anything from 0 up.
    int matches = -1, active = -1;
    host->FindText(step.Text, step.Flags, [&](int m, int a) {
      matches = m;
      active = a;
    });
    ASSERT_TRUE(WaitUntil([&] { return matches >= 0; }, Patience())) << step.Text;
    EXPECT_EQ(matches, step.Matches) << step.Text << " flags " << step.Flags;
    EXPECT_EQ(active, step.Active) << step.Text << " flags " << step.Flags;
  }
  // An empty text ends the search; a new search starts from the top again.
  host->FindText("", 0, nullptr);
  int active = -1;
  host->FindText("needle", 0, [&](int, int a) { active = a; });
  ASSERT_TRUE(WaitUntil([&] { return active >= 0; }, Patience()));
  EXPECT_EQ(active, 1);
}

TEST_F(HostContract, PrintWritesAPdfWithAPageAndOnePrintAtATime) {
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(Haystack())));
  QTemporaryDir folder;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(folder.filePath("page.pdf"));
  int first = 0, second = 0;  // 1 ok, -1 failed
  host->Print(printer, [&](bool ok) { first = ok ? 1 : -1; });
  // A printer and a file of its own, so the refused print cannot disturb the output of the one
  // that is running.
  QPrinter other(QPrinter::HighResolution);
  other.setOutputFormat(QPrinter::PdfFormat);
  other.setOutputFileName(folder.filePath("other.pdf"));
  // Asked for while the first print is still under way. It has to be refused through its callback,
  // because a caller waiting for the end would otherwise never hear of it.
  host->Print(other, [&](bool ok) { second = ok ? 1 : -1; });
  // Laying out a page for print is the engine's slowest job on a busy
  // machine: it gets more time than a load, and the printers must outlive it.
  ASSERT_TRUE(WaitUntil([&] { return first && second; }, 4 * Patience()));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, -1) << "one print at a time";
  EXPECT_GE(PdfPages(folder.filePath("page.pdf")), 1);
}

TEST_F(HostContract, PrintDialogsRunModalAndKeepThePageSetup) {
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(Haystack())));
  // The printing code gets a way to ask for the host and not the host itself, so it can look again
  // after a dialog has been open.
  const THostGetter getter = [&host] { return host.get(); };
  THostPrinting printing;

  // Page setup: the layout taken stays for the prints after it.
  AnswerNextModal([](QDialog& form) {
    auto* landscape = form.findChild<QRadioButton*>("landscape");
    EXPECT_TRUE(landscape);
    if (landscape) landscape->click();
    return int(QDialog::Accepted);
  });
  // The dialog runs modally and the call returns when it is closed, so the answer has to be queued
  // before it. The same holds for the preview and the print dialog below.
  ASSERT_TRUE(printing.PageSetup(fWindow.get()));
  EXPECT_EQ(printing.Printer().pageLayout().orientation(), QPageLayout::Landscape);

  // The preview's pages come from the host's print.
  int pages = -1;
  AnswerNextModal([&pages](QDialog& form) {
    auto* preview = form.findChild<QPrintPreviewWidget*>();
    // The page count is read while the preview is still open. It stays at -1 when the form holds
    // no preview widget, which fails the check after the call.
    pages = preview ? preview->pageCount() : -1;
    return int(QDialog::Rejected);
  });
  printing.Preview(getter, fWindow.get());
  EXPECT_GE(pages, 1);

  // Print: the dialog chooses the output, then the host prints, landscape.
  QTemporaryDir folder;
  const QString pdf = folder.filePath("printed.pdf");
  AnswerNextModal([&pdf](QDialog& form) {
    // The choice is made on the dialog's own printer, as a user would make it, and the host's
    // print then has to go to that file.
    QPrinter* chosen = static_cast<QPrintDialog&>(form).printer();
    chosen->setOutputFormat(QPrinter::PdfFormat);
    chosen->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  });
  int printed = 0;
  ASSERT_TRUE(printing.Print(getter, fWindow.get(), [&printed](bool ok) { printed = ok ? 1 : -1; }));
  ASSERT_TRUE(WaitUntil([&] { return printed != 0; }, 4 * Patience()));  // a print, as above
  EXPECT_EQ(printed, 1);
  bool landscape = false;
  EXPECT_GE(PdfPages(pdf, &landscape), 1);
  // Nothing in the print dialog asked for landscape. It comes from the page setup at the start of
  // the test, which printing has kept.
  EXPECT_TRUE(landscape);

  // Cancelled: nothing printed.
  AnswerNextModal(int(QDialog::Rejected));
  // A cancelled dialog returns false and must not run the callback, which would set printed to 2.
  EXPECT_FALSE(printing.Print(getter, fWindow.get(), [&printed](bool) { printed = 2; }));
  Settle(100);
  EXPECT_EQ(printed, 1);
  // Nothing queued is left over, so each dialog that was expected did open.
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_F(HostContract, FindPromptShowsWhichMatchIsMarked) {
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(Haystack())));
  std::vector<std::string> shown;
  AnswerNextModal([&](QDialog& form) {
    auto& prompt = static_cast<TFindPrompt&>(form);
    EXPECT_FALSE(prompt.FindNextButton().isEnabled()) << "nothing to find yet";
    // The result line is cleared before the click, so a new answer is noticed even when it has the
    // same wording as the last. If none comes, nothing is added and the list at the end is too
    // short.
    auto press = [&] {
      prompt.Result().clear();
      prompt.FindNextButton().click();
      if (WaitUntil([&] { return !prompt.Result().text().isEmpty(); }, Patience()))
        shown.push_back(prompt.Result().text().toStdString());
    };
    prompt.TextBox().setText("needle");
    press();
    press();
    prompt.Up().setChecked(true);
    press();
    prompt.MatchCase().setChecked(true);
    prompt.TextBox().setText("NEEDLE");
    press();
    prompt.TextBox().setText("thimble");
    press();
    return int(QDialog::Rejected);
  });
  // The call comes back when the prompt is closed, so the whole exchange queued above has run by
  // then and shown is complete.
  ShowFindPrompt([&host] { return host.get(); }, fWindow.get());
  // Two presses go to matches 1 and 2, Up leads back to 1, and with case told apart "NEEDLE" is
  // found just once.
  EXPECT_EQ(shown, (std::vector<std::string>{"Match 1 of 3", "Match 2 of 3", "Match 1 of 3", "Match 1 of 1",
                                             "No match found"}));
}

}  // namespace

namespace {

// One call with a payload, waited for: whether it came back, ok and its text.
struct TCallOutcome {
  bool Answered = false, Ok = false;
  std::string Text;
};

TCallOutcome CallAndWait(IBrowserHost& host, int frameId, const std::string& command, const std::string& payload,
                         int patienceMs) {
  // The callback shares ownership of the outcome, so an answer that comes after the wait has run
  // out still writes to something that lives. The caller gets a copy, with Answered false if
  // nothing had come.
  auto outcome = std::make_shared<TCallOutcome>();
  host.CallFrame(frameId, command, payload, [outcome](bool ok, const std::string& text) {
    outcome->Answered = true;
    outcome->Ok = ok;
    outcome->Text = text;
  });
  WaitUntil([&] { return outcome->Answered; }, patienceMs);
  return *outcome;
}

std::string KeywordMark(int name, const std::string& word) {
  // The name is the number of the found word and not of the mark, so two marks for one word share
  // it. The colour #000080 is the navy that the checks later look for as rgb(0, 0, 128).
  return "<font id=\"highlight\" name=\"" + std::to_string(name) +
         "\" color=\"#FFFFFF\" style=\"BACKGROUND-COLOR: #000080\">" + word + "</font>";
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search goes on one character after each hit, so overlapping ones count too: "aa" is found
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST_F(HostContract, KeywordCallsReplaceTheBodyAndMoveTheCurrentMark) {
  TFakeFrame left, right, top;
  left.Title = "Left";
  left.Text = "left words";
  right.Title = "Right";
  right.Text = "laser and diode";
  right.OtherOrigin = true;
  top.Title = "Frames";
  top.Frameset = true;
  top.Children = {left, right};
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(top), 3));
  const auto frames = host->Frames();
  const TFrameSnapshot* rightFrame = Find(frames, "Right");
  const TFrameSnapshot* topFrame = Find(frames, "Frames");
  ASSERT_TRUE(rightFrame && topFrame);

  // A page's own FONT with another id is no mark.
  const std::string highlighted = "<p>" + KeywordMark(1, "laser") + " and " + KeywordMark(0, "diode") +
                                  " <font id=\"other\" name=\"9\">x</font> " + KeywordMark(1, "laser") +
                                  " <font id=\"highlight\" name=\"word\">odd</font></p>";
  TCallOutcome set = CallAndWait(*host, rightFrame->Id, "setbody", highlighted, Patience());
  ASSERT_TRUE(set.Answered);
  EXPECT_TRUE(set.Ok) << set.Text;
  TCallOutcome hits = CallAndWait(*host, rightFrame->Id, "hits", "", Patience());
  ASSERT_TRUE(hits.Answered && hits.Ok) << hits.Text;
  std::vector<std::string> names;
  ASSERT_TRUE(ParseHitNames(hits.Text, names)) << hits.Text;
  // The names come in document order and once for each mark, so "1" appears twice. The FONT with
  // id "other" is left out, and a name that is no number is passed on as it stands.
  EXPECT_EQ(names, (std::vector<std::string>{"1", "0", "1", "word"}));

  struct TStep {
    const char* Index;
    bool Ok;
    const char* Name;
    size_t Red, Navy;  // marks shown red and navy by the calls so far
  };
  // Marks not yet touched keep the style text of the payload, which says #000080 and not rgb(0, 0,
  // 128), so they are not counted as navy. Step 1 gives 1 red and 0 navy, and each move turns the
  // mark left behind into a counted navy one, until the last step has 0 red and 3 navy.
  const TStep steps[] = {
      {"0", true, "1", 1, 0},    // the first mark red
      {"2", true, "1", 1, 1},    // the third red, the first navy again
      {"1", true, "0", 1, 2},    // backwards: the second red, the third navy
      {"4", false, "", 1, 2},    // past the marks: refused, nothing changes
      {"x", false, "", 1, 2},    // not a number
      {"-1", true, "", 0, 3},    // only the current one back to navy
  };
  for (const TStep& step : steps) {
    TCallOutcome mark = CallAndWait(*host, rightFrame->Id, "markhit", step.Index, Patience());
    ASSERT_TRUE(mark.Answered) << step.Index;
    EXPECT_EQ(mark.Ok, step.Ok) << step.Index << " " << mark.Text;
    // A successful call answers with the name of the mark now current, and with an empty text when
    // "-1" has left none current.
    if (step.Ok) EXPECT_EQ(mark.Text, step.Name) << step.Index;
    // The body is read after refused calls as well, to show that they changed no colour.
    TCallOutcome body = CallAndWait(*host, rightFrame->Id, "body", "", Patience());
    EXPECT_EQ(Occurrences(body.Text, "rgb(255, 0, 0)"), step.Red) << step.Index << " " << body.Text;
    EXPECT_EQ(Occurrences(body.Text, "rgb(0, 0, 128)"), step.Navy) << step.Index << " " << body.Text;
  }

  // The FRAMESET document has no body to replace; the other frame keeps its own.
  EXPECT_FALSE(CallAndWait(*host, topFrame->Id, "setbody", highlighted, Patience()).Ok);
  // Find is given the kept copy of the frames. The left frame is asked itself, so a payload sent
  // to the wrong frame would be seen in its body.
  const TCallOutcome leftBody = CallAndWait(*host, Find(frames, "Left")->Id, "body", "", Patience());
  EXPECT_NE(leftBody.Text.find("left words"), std::string::npos) << leftBody.Text;
  EXPECT_EQ(leftBody.Text.find("laser"), std::string::npos) << leftBody.Text;
}

// The user's words found and marked by the frame itself: the pieces name
// the marks in document order by the found texts they tell; a hit inside a
// longer word marks that word, a whole-word term only whole words, and
// "unmark" leaves the text as it was.
TEST_F(HostContract, FindWordsMarksInPiecesAndUnmarkRestoresTheText) {
  TRecordingListener listener;
  std::unique_ptr<IBrowserHost> host;
  const int top = ShowOnePage(host, listener, "Words", "a laser beam, a laserbeam and Lasers here");
  ASSERT_NE(top, 0);
  // The body as it was before any search, which each "unmark" further down has to bring back
  // exactly.
  const std::string before = CallAndWait(*host, top, "body", "", Patience()).Text;

  struct TCase {
    const char* Payload;
    std::vector<std::string> Marked;  // the found text of each mark, in document order
  };
  // In a payload t has the terms, c tells case apart and w asks for whole words. The first case
  // gives four marks and not five, since "laserbeam" is marked once although both terms are in it.
  // The quoted 'laser' finds just the free-standing word even with w at 0.
  const TCase cases[] = {
      {R"({"t":["laser","beam"],"c":0,"w":0})", {"laser", "beam", "laserbeam", "Lasers"}},
      {R"({"t":["laser beam"],"c":0,"w":1})", {"laser beam"}},
      {R"({"t":["'laser'"],"c":0,"w":0})", {"laser"}},
      {R"({"t":["Laser"],"c":1,"w":0})", {"Lasers"}},
      {R"({"t":["nowhere"],"c":0,"w":0})", {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> found, marked, made;
    bool ended = false, ok = false;
    auto take = [&](const std::string& piece) {
      std::vector<std::string> fresh, names;
      ASSERT_TRUE(ParseFoundMarks(piece, fresh, names)) << piece;
      // A piece brings newly found texts and the marks as indexes into all texts so far. The new
      // ones are appended before the indexes are looked up, because a mark may name a text of its
      // own piece: with found empty, "laser" comes in and the name "0" means it.
      found.insert(found.end(), fresh.begin(), fresh.end());
      for (const std::string& name : names) marked.push_back(found.at(static_cast<size_t>(std::stoi(name))));
    };
    // Two handlers: the first gets the pieces under way, the second the end of the call. The end
    // carries a piece too, and a short page may come with that one alone, so both go through take.
    host->CallFrameInParts(
        top, "findwords", c.Payload, [&](bool, const std::string& piece) { take(piece); },
        [&](bool answered, const std::string& piece) {
          ended = true;
          ok = answered;
          if (!answered) return;
          take(piece);
          std::vector<std::string> fresh, names, marks;
          // Read a second time with the fourth argument, which gives the marks of the whole
          // search. They are looked up after take has added the last texts.
          ASSERT_TRUE(ParseFoundMarks(piece, fresh, names, &marks)) << piece;
          for (const std::string& name : marks) made.push_back(found.at(static_cast<size_t>(std::stoi(name))));
        });
    ASSERT_TRUE(WaitUntil([&] { return ended; }, Patience())) << c.Payload;
    EXPECT_TRUE(ok) << c.Payload;
    // One list is put together from the pieces, the other comes from the final answer. Both must
    // tell the same marks in the same order.
    EXPECT_EQ(marked, c.Marked) << c.Payload;
    EXPECT_EQ(made, c.Marked) << c.Payload;
    const TCallOutcome hits = CallAndWait(*host, top, "hits", "", Patience());
    std::vector<std::string> names;
    ASSERT_TRUE(ParseHitNames(hits.Text, names)) << hits.Text;
    EXPECT_EQ(names.size(), c.Marked.size()) << c.Payload;
    const TCallOutcome body = CallAndWait(*host, top, "body", "", Patience());
    // Tells the marks really in the page, counted by their id, and not just those the search
    // claims to have made.
    EXPECT_EQ(Occurrences(body.Text, "id=\"highlight\""), c.Marked.size()) << body.Text;
    if (!c.Marked.empty()) {
      const TCallOutcome first = CallAndWait(*host, top, "markhit", "0", Patience());
      EXPECT_TRUE(first.Ok) << first.Text;
    }
    const TCallOutcome unmarked = CallAndWait(*host, top, "unmark", "", Patience());
    EXPECT_TRUE(unmarked.Ok) << unmarked.Text;
    // Comparing the whole markup and not just the words shows that no mark and no changed text is
    // left behind. The next case then starts from the same page.
    EXPECT_EQ(CallAndWait(*host, top, "body", "", Patience()).Text, before) << c.Payload;
  }

  // A FRAMESET document has no text of its own to mark.
  TFakeFrame frames, inner;
  inner.Title = "Inner";
  inner.Text = "a laser";
  frames.Title = "Frames";
  frames.Frameset = true;
  frames.Children = {inner};
  ASSERT_TRUE(Load(*host, listener, World().Publish(frames), 2));
  const auto shown = host->Frames();
  const TFrameSnapshot* frameset = Find(shown, "Frames");
  ASSERT_NE(frameset, nullptr);
  bool failed = false;
  host->CallFrameInParts(frameset->Id, "findwords", R"({"t":["laser"],"c":0,"w":0})", [](bool, const std::string&) {},
                         [&](bool answered, const std::string&) { failed = !answered; });
  EXPECT_TRUE(WaitUntil([&] { return failed; }, Patience()));
}

// A page too long to search in one slice: the pieces of every slice come
// in document order, the answer names every mark, and a call the program
// makes the moment the answer arrives finds the marks all made.
TEST_F(HostContract, ALongSearchTellsItsHitsInOrderAndItsMarksAreMadeWhenItAnswers) {
  TRecordingListener listener;
  std::unique_ptr<IBrowserHost> host;
  const int top = ShowOnePage(host, listener, "Long", "short");
  ASSERT_NE(top, 0);
  constexpr int kParagraphs = 8000;
  std::string body;
  std::vector<std::string> expected;
  // Each paragraph has one hit with a number of its own, "laser0" to "laser7999". No two are
  // alike, so a piece out of order or a lost mark shows when the lists are compared.
  for (int i = 0; i < kParagraphs; ++i) {
    body += "<p>alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma laser" +
            std::to_string(i) + " tau</p>";
    expected.push_back("laser" + std::to_string(i));
  }
  ASSERT_TRUE(CallAndWait(*host, top, "setbody", body, Patience()).Ok);

  std::vector<std::string> found, marked, made, hitNames;
  int pieces = 0;
  bool ended = false, ok = false, hitsAnswered = false;
  auto take = [&](const std::string& piece) {
    std::vector<std::string> fresh, names;
    ASSERT_TRUE(ParseFoundMarks(piece, fresh, names));
    ++pieces;
    found.insert(found.end(), fresh.begin(), fresh.end());
    // The index counts over the texts of all pieces and not from the start of this one, so found
    // has to keep growing through the whole search.
    for (const std::string& name : names) marked.push_back(found.at(static_cast<size_t>(std::stoi(name))));
  };
  host->CallFrameInParts(
      top, "findwords", R"({"t":["laser"],"c":0,"w":0})", [&](bool, const std::string& piece) { take(piece); },
      [&](bool answered, const std::string& piece) {
        ended = true;
        ok = answered;
        if (!answered) return;
        // Sent as the first thing in the final handler, before the piece is even read. If marks
        // were still being made at that time, this call would find fewer of them.
        host->CallFrame(top, "hits", [&](bool, const std::string& text) {
          hitsAnswered = ParseHitNames(text, hitNames);
        });
        take(piece);
        std::vector<std::string> fresh, names, marks;
        ASSERT_TRUE(ParseFoundMarks(piece, fresh, names, &marks));
        for (const std::string& name : marks) made.push_back(found.at(static_cast<size_t>(std::stoi(name))));
      });
  // Both ends are awaited, since the "hits" call is sent from inside the search's answer and comes
  // back later.
  ASSERT_TRUE(WaitUntil([&] { return ended && hitsAnswered; }, Patience()));
  EXPECT_TRUE(ok);
  EXPECT_GT(pieces, 1) << "the search went in one piece";
  EXPECT_EQ(marked, expected);
  EXPECT_EQ(made, expected);
  EXPECT_EQ(hitNames.size(), expected.size());
  // With a different word in each hit the name of a mark equals its position, so marking the last
  // one by its index 7999 has to answer "7999".
  EXPECT_EQ(CallAndWait(*host, top, "markhit", std::to_string(kParagraphs - 1), Patience()).Text,
            std::to_string(kParagraphs - 1));
}

// The body a payload makes holds every character of it as it was: quotes,
// backslashes, a backtick and a template, line breaks and the two line
// separators, characters beyond the basic plane.
TEST_F(HostContract, APayloadArrivesWithEveryCharacter) {
  TRecordingListener listener;
  std::unique_ptr<IBrowserHost> host;
  const int top = ShowOnePage(host, listener, "Plain", "before");
  ASSERT_NE(top, 0);
  // No angle bracket or ampersand is among the characters, because "body" gives markup back and
  // would have these escaped. The text can then be looked for as it was sent. The last part would
  // break out of a script that put the payload into quotes carelessly.
  const std::string text = "q\"u\\o'te `${x}` \\u0041 \n\t\xE2\x80\xA8\xE2\x80\xA9 \xF0\x9F\x94\xAC \")); alert(1); (\"";
  const TCallOutcome set = CallAndWait(*host, top, "setbody", "<p>" + text + "</p>", Patience());
  ASSERT_TRUE(set.Answered && set.Ok) << set.Text;
  const TCallOutcome body = CallAndWait(*host, top, "body", "", Patience());
  EXPECT_NE(body.Text.find(text), std::string::npos) << body.Text;
}

TEST_F(HostContract, PayloadsReachOnlyTheFrameTheyAreFor) {
  // The watching pages look for this word in the messages that reach them, so it has to be in the
  // payload and nowhere else in the pages.
  const std::string secret = "payload-7f3a";
  TFakeFrame target, sibling, middle, top;
  target.Title = "Target";
  target.Text = "target text";
  target.WatchMessagesFor = secret;
  sibling.Title = "Sibling";
  sibling.OtherOrigin = true;
  sibling.WatchMessagesFor = secret;
  middle.Title = "Middle";
  middle.OtherOrigin = true;
  middle.WatchMessagesFor = secret;
  // The target sits two levels down, below a frame of another origin and beside a sibling of
  // another origin. A payload passed along through the frames would be noticed by one of them.
  middle.Children = {target, sibling};
  top.Title = "Top";
  top.WatchMessagesFor = secret;
  top.Children = {middle};
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(top), 4));
  const auto frames = host->Frames();
  const TFrameSnapshot* targetFrame = Find(frames, "Target");
  ASSERT_TRUE(targetFrame);

  const TCallOutcome set =
      CallAndWait(*host, targetFrame->Id, "setbody", "<p>" + secret + " " + KeywordMark(0, "laser") + "</p>", Patience());
  ASSERT_TRUE(set.Answered && set.Ok) << set.Text;
  const TCallOutcome body = CallAndWait(*host, targetFrame->Id, "body", "", Patience());
  EXPECT_NE(body.Text.find(secret), std::string::npos) << body.Text;
  // Later reports of every frame are in once each answers a call.
  for (const TFrameSnapshot& frame : frames) ASSERT_TRUE(Barrier(*host, frame.Id)) << frame.Title;
  // A page that saw the word in a message takes the title "seen". The frames are read anew here,
  // after the barriers, since the copy above was made before the payload was sent.
  for (const TFrameSnapshot& frame : host->Frames()) EXPECT_NE(frame.Title, "seen") << frame.Id;
  EXPECT_EQ(host->Frames().size(), 4u);
}

namespace {

// A snippet frameset as the program writes it, cut down: the category list
// and the page of category 5 with two snippets, one with a linked title.
// No policy META: the second test's page runs a script of its own.
std::string SnippetSnip(int id, const std::string& title, bool linked) {
  const std::string n = std::to_string(id);
  // The number is the ID of both the SPAN and the note's cell, and a lookup by ID gives the SPAN,
  // which comes first. The high DIV at the end puts snippets far apart, so scrolling to one is a
  // real movement.
  return "<SPAN CLASS=\"snippet\" ID=\"" + n + "\"><TABLE WIDTH=\"100%\"><TR><TD WIDTH=\"50\">"
         "<IMG ALT=\"Delete Snippet\" NAME=\"snippetid\" ID=\"snippet:delete?5," + n + "\" SRC=\"" + kFakeImage +
         "\" WIDTH=\"16\" HEIGHT=\"16\"></TD><TD CLASS=\"snippetLink\">13Dec2024 09:05 " +
         (linked ? "<A HREF=\"http://127.0.0.1/x\">" + title + "</A>" : title) +
         "</TD></TR><TR><TD CLASS=\"snippetInfo\">Added by Ada</TD></TR><TR><TD CLASS=\"snippetNote\" ID=\"" + n +
         "\"><I>old note</I></TD></TR></TABLE><P ID=\"text" + n + "\">" + title +
         " text</P><DIV STYLE=\"height:900px\"></DIV></SPAN CLASS=\"snippet\">";
}

struct TSnippetFrames {
  std::string Frameset, List, Contents, Other;
};

TSnippetFrames PublishSnippetFrames(THostWorld& world, const std::string& contentsScript = {}) {
  TSnippetFrames pages;
  // The parts are published before the frameset that names them by relative addresses, so they are
  // there when it loads. The list starts with C7 marked, which the test of "snipmark" moves to C5.
  pages.List = world.PublishSnippetPage(
      "sniplist.htm",
      "<HTML><HEAD><TITLE>List</TITLE></HEAD><BODY><TABLE><TR><TD ID=\"C5\">Optics</TD></TR>"
      "<TR><TD ID=\"C7\" BGCOLOR=\"#C0FFC0\">Claims</TD></TR></TABLE></BODY></HTML>");
  pages.Contents = world.PublishSnippetPage(
      "!snipOptics[5].htm", "<HTML><HEAD><TITLE>Optics</TITLE>" + contentsScript + "</HEAD><BODY ID=\"S5\">" +
                                SnippetSnip(12, "Lens", true) + SnippetSnip(10, "Prism", false) + "</BODY></HTML>");
  pages.Other = world.PublishSnippetPage("snipinfo.htm", "<HTML><HEAD><TITLE>Welcome</TITLE></HEAD><BODY>Hi</BODY></HTML>");
  pages.Frameset = world.PublishSnippetPage(
      "snippets.htm",
      "<HTML><HEAD><TITLE>Snippets</TITLE></HEAD><FRAMESET ID=SNIPPETSFRAMESET COLS=\"200,*\">"
      "<FRAME NAME=\"list\" SRC=\"sniplist.htm\"><FRAME NAME=\"contents\" SRC=\"!snipOptics[5].htm\"></FRAMESET></HTML>");
  return pages;
}

std::string Lowered(std::string text) {
  // Lets the checks search the markup without regard to how the engine writes tags and colours.
  // Taking the character as unsigned matters, since tolower is not defined for negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

TEST_F(HostContract, SnippetPageCommandsWorkOnlyInTheSnippetPages) {
  const TSnippetFrames pages = PublishSnippetFrames(World());
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, pages.Frameset, 3));
  const auto frames = host->Frames();
  const TFrameSnapshot* top = Find(frames, "Snippets");
  const TFrameSnapshot* list = Find(frames, "List");
  const TFrameSnapshot* contents = Find(frames, "Optics");
  ASSERT_TRUE(top && list && contents);
  EXPECT_EQ(contents->Name, "contents");
  auto call = [&](const TFrameSnapshot* frame, const char* command, const std::string& payload = {}) {
    return CallAndWait(*host, frame->Id, command, payload, Patience());
  };
  auto bodyOf = [&](const TFrameSnapshot* frame) { return Lowered(call(frame, "body").Text); };

  // The shown category is the contents BODY's id; the list has none; the
  // FRAMESET page has no BODY.
  TCallOutcome category = call(contents, "snipcategory");
  EXPECT_TRUE(category.Ok);
  EXPECT_EQ(category.Text, "S5");
  category = call(list, "snipcategory");
  EXPECT_TRUE(category.Ok && category.Text.empty()) << category.Text;
  EXPECT_FALSE(call(top, "snipcategory").Ok);

  // The list marks one cell and clears the mark of the other.
  ASSERT_TRUE(call(list, "snipmark", "C5").Ok);
  std::string list5 = bodyOf(list);
  // C7 was marked when the page was made. After the call one cell has the mark colour and one has
  // white, so the old mark was cleared and not left beside the new one.
  EXPECT_EQ(Occurrences(list5, "bgcolor=\"#c0ffc0\""), 1u) << list5;
  EXPECT_EQ(Occurrences(list5, "bgcolor=\"#ffffff\""), 1u) << list5;
  // Optics is the first cell and Claims the second, so a mark colour found ahead of the word
  // "claims" belongs to Optics.
  EXPECT_LT(list5.find("c0ffc0"), list5.find("claims")) << "the Optics cell is marked";

  // A snippet is scrolled to, updated in place and removed by its id.
  EXPECT_TRUE(call(contents, "snipscroll", "10").Ok);
  EXPECT_FALSE(call(contents, "snipscroll", "99").Ok);
  // This snippet's title is a link, so just the link's text is replaced and the "link" field goes
  // unused. The angle brackets in the title show that it is written as text, while the note is
  // written as markup.
  const std::string update =
      R"({"id":"12","title":"Lens & <mirror>","link":"unused","info":"Added by Bob","note":"<I>new note</I>"})";
  ASSERT_TRUE(call(contents, "snipupdate", update).Ok);
  std::string body = bodyOf(contents);
  EXPECT_NE(body.find("lens &amp; &lt;mirror&gt;</a>"), std::string::npos) << "the link's text, never markup: " << body;
  EXPECT_NE(body.find("added by bob"), std::string::npos) << body;
  EXPECT_NE(body.find("<i>new note</i>"), std::string::npos) << body;
  EXPECT_NE(body.find("<i>old note</i>"), std::string::npos) << "the other snippet keeps its note";
  // Without a link the whole cell is written.
  ASSERT_TRUE(call(contents, "snipupdate", R"({"id":"10","title":"P","link":"14Dec2024 10:00 Prism 2","info":"i","note":"n"})").Ok);
  // The cell's date was part of the written text, so the whole cell was replaced and not just the
  // title in it.
  EXPECT_NE(bodyOf(contents).find("14dec2024 10:00 prism 2"), std::string::npos);
  EXPECT_FALSE(call(contents, "snipupdate", R"({"id":"99","title":"x"})").Ok);
  EXPECT_FALSE(call(contents, "snipupdate", "not json").Ok);
  ASSERT_TRUE(call(contents, "snipremove", "10").Ok);
  body = bodyOf(contents);
  EXPECT_EQ(body.find("prism 2"), std::string::npos) << body;
  EXPECT_NE(body.find("lens &amp;"), std::string::npos) << body;
  // The snippet is gone by now, and a second removal by the same id has to fail instead of taking
  // another one.
  EXPECT_FALSE(call(contents, "snipremove", "10").Ok);

  // A picture's rectangle for the user's clicks.
  const TCallOutcome rect = call(contents, "sniprect", "snippet:delete?5,12");
  ASSERT_TRUE(rect.Ok) << rect.Text;
  // The rectangle comes as JSON with the width in "w" and the height in "h". Both must be above 0,
  // or the picture could not be hit by a click.
  const QJsonObject box = QJsonDocument::fromJson(QByteArray::fromStdString(rect.Text)).object();
  EXPECT_GT(box["w"].toInt(), 0);
  EXPECT_GT(box["h"].toInt(), 0);
  EXPECT_FALSE(call(contents, "sniprect", "nothing").Ok);

  // Outside the snippet pages none of them works.
  TFakeFrame program;
  program.Title = "Program";
  program.Text = "text";
  TRecordingListener otherListener;
  auto other = NewHost(otherListener);
  ASSERT_TRUE(Load(*other, otherListener, World().PublishProgramPage(program), 1));
  const int programFrame = other->Frames().front().Id;
  // The commands fail by the page they are sent to and not by their payload: the page itself is
  // loaded and answers calls.
  for (const char* command : {"snipcategory", "snipmark", "snipscroll", "snipremove", "sniprect"})
    EXPECT_FALSE(CallAndWait(*other, programFrame, command, "1", Patience()).Ok) << command;

  // The contents frame goes to another snippet page, never elsewhere.
  EXPECT_FALSE(call(contents, "snipgo", World().Publish(program)).Ok);
  ASSERT_TRUE(call(contents, "snipgo", pages.Other).Ok);
  // The answer to "snipgo" tells that the move was accepted. The new page comes later and is
  // awaited by its title.
  ASSERT_TRUE(WaitUntil([&] { return Find(host->Frames(), "Welcome") != nullptr; }, Patience()));
  const auto after = host->Frames();
  const TFrameSnapshot* welcome = Find(after, "Welcome");
  ASSERT_TRUE(welcome);
  // Name and place belong to the frame and stay, while the document and its address are new. The
  // list beside it is not reloaded away.
  EXPECT_EQ(welcome->Name, "contents");
  EXPECT_EQ(welcome->URL, pages.Other);
  EXPECT_NE(Find(after, "List"), nullptr);
}

// A frame whose program page was refused holds the engine's error page: no
// snippet command works there, not even the one that moves a frame; the
// frameset loaded again once the page is served shows it.
TEST_F(HostContract, AFrameWhosePageWasRefusedTakesNoSnippetCommands) {
  const TSnippetFrames pages = PublishSnippetFrames(World());
  // The frameset names latelist.htm, which has not been published yet, so its first frame gets no
  // page. The second frame uses a page that exists and serves for comparison.
  const std::string frameset = World().PublishSnippetPage(
      "latesnippets.htm",
      "<HTML><HEAD><TITLE>Late</TITLE></HEAD><FRAMESET COLS=\"200,*\"><FRAME NAME=\"list\" SRC=\"latelist.htm\">"
      "<FRAME NAME=\"contents\" SRC=\"!snipOptics[5].htm\"></FRAMESET></HTML>");
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, frameset, 3));
  // Looks up by frame name, as the title of an error page is the engine's affair. It returns a
  // copy, and a blank snapshot with id 0 when no frame has the name, so no pointer into a passing
  // list is left.
  auto named = [&host](const std::string& name) {
    for (const TFrameSnapshot& frame : host->Frames())
      if (frame.Name == name) return frame;
    return TFrameSnapshot{};
  };
  const TFrameSnapshot list = named("list");
  ASSERT_NE(list.Id, 0);
  // Searching backwards from position 0 asks whether the address starts with the prefix. That
  // prefix is the frameset's address up to and with its last slash, the folder of the snippet
  // pages.
  EXPECT_NE(list.URL.rfind(pages.Frameset.substr(0, pages.Frameset.rfind('/') + 1), 0), 0u)
      << "not under the snippet pages: " << list.URL;
  for (const auto& [command, payload] : {std::pair{"snipmark", "C5"}, {"snipcategory", ""}, {"snipgo", pages.List.c_str()}})
    EXPECT_FALSE(CallAndWait(*host, list.Id, command, payload, Patience()).Ok) << command;
  // The frame beside it takes the same command, so the refusals above come from the refused page
  // and not from the frameset around it.
  EXPECT_TRUE(CallAndWait(*host, named("contents").Id, "snipcategory", "", Patience()).Ok);

  World().PublishSnippetPage("latelist.htm", "<HTML><HEAD><TITLE>Late list</TITLE></HEAD><BODY>"
                                             "<TABLE><TR><TD ID=\"C5\">Optics</TD></TR></TABLE></BODY></HTML>");
  host->Reload(TReloadKind::Normal);
  // Title and completeness are both asked for, since a frame can be known by its title before its
  // document is complete.
  ASSERT_TRUE(WaitUntil([&] { return named("list").Title == "Late list" && named("list").Complete; }, Patience()));
  EXPECT_TRUE(CallAndWait(*host, named("list").Id, "snipmark", "C5", Patience()).Ok);
}

TEST_F(HostContract, OnlyTheUsersClicksOnCommandPicturesAreReported) {
  // A click on the text makes the page's own script click the other
  // picture where it sits: no report.
  const TSnippetFrames pages = PublishSnippetFrames(
      World(),
      "<SCRIPT>addEventListener('click',function(x){if(x.target.id!='text12')return;"
      "var e=document.getElementById('snippet:delete?5,10');var r=e.getBoundingClientRect();"
      "e.dispatchEvent(new MouseEvent('click',{bubbles:true,clientX:r.left+4,clientY:r.top+4}));});</SCRIPT>");
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, pages.Frameset, 3));
  const TFrameSnapshot* contents = Find(host->Frames(), "Optics");
  ASSERT_TRUE(contents);

  // Text is no picture, and the page's click no user's.
  World().LeftClick(*host, contents->Id, "text12");
  ASSERT_TRUE(Barrier(*host, contents->Id));
  // The click on the text made the page's script click a picture at its real position. The frame
  // has answered since then, so a report of either click would be in the list by now.
  EXPECT_TRUE(listener.Pictures.empty());
  // The engine may drop the first mouse events of a view that just got its page.
  ASSERT_TRUE(WaitUntil(
      [&] {
        World().LeftClick(*host, contents->Id, "snippet:delete?5,12");
        return WaitUntil([&] { return !listener.Pictures.empty(); }, 500);
      },
      Patience()));
  ASSERT_TRUE(Barrier(*host, contents->Id));
  // The loop above may have clicked several times, so the number of reports is left open. Each of
  // them must name the clicked picture 12, never picture 10, which the page's script clicks.
  for (const auto& [frame, picture] : listener.Pictures) {
    EXPECT_EQ(frame, contents->Id);
    EXPECT_EQ(picture, "snippet:delete?5,12");
  }

  // The same picture in a page outside the snippet pages reports nothing.
  TFakeFrame program;
  program.Title = "Program";
  program.Html = SnippetSnip(12, "Lens", true);
  TRecordingListener otherListener;
  auto other = NewHost(otherListener);
  ASSERT_TRUE(Load(*other, otherListener, World().PublishProgramPage(program), 1));
  World().LeftClick(*other, other->Frames().front().Id, "snippet:delete?5,12");
  // A report of the click, had there been one, would have been sent before this answer.
  ASSERT_TRUE(Barrier(*other, other->Frames().front().Id));
  EXPECT_TRUE(otherListener.Pictures.empty());
}

// ---- downloads ----------------------------------------------------------------------

namespace {

// The downloads the engine handed over, and what the test decides for
// each as it comes (nothing: the download stays undecided).
struct TDownloads {
  // Sharing ownership keeps a download readable after it has ended, so tests can ask for its state
  // and byte count later.
  std::vector<std::shared_ptr<IDownload>> Seen;
  std::function<void(IDownload&)> Decide;
  void Catch(IBrowserEngine& engine) {
    engine.SetDownloadHandler([this](const std::shared_ptr<IDownload>& download) {
      // Recorded before the decision runs, so a test finds each download in Seen whether or not it
      // was accepted.
      Seen.push_back(download);
      if (Decide) Decide(*download);
    });
  }
};

std::string ReadAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives an empty text, the same as an empty file, so callers
  // compare with contents they know not to be empty.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// A web archive's text with the soft line breaks of its encoding taken out.
std::string ArchiveText(const std::string& bytes) {
  // The encoding breaks long lines with "=", carriage return and line feed. Such a break may fall
  // inside the words a test looks for, and they would not be found without joining the lines.
  return QString::fromStdString(bytes).remove(QStringLiteral("=\r\n")).toStdString();
}

// A page of two words to save.
TFakeFrame LensPage() {
  TFakeFrame page;
  page.Title = "Lens coatings";
  page.Text = "Quarter wave layers";
  return page;
}

// Clicks the page's link until the engine hands a download over (it may
// drop the first clicks of a view that just got its page).
bool ClickUntilDownload(IBrowserHost& host, const TDownloads& downloads) {
  // Each click gets a second to bring a download before the next is tried. Seen has to be empty at
  // the start, and more than one entry may be there at the end.
  return WaitUntil(
      [&] {
        HostWorld().LeftClick(host, host.Frames().front().Id, "");
        return WaitUntil([&] { return !downloads.Seen.empty(); }, 1000);
      },
      HostWorld().PatienceMs());
}

bool Ended(const IDownload& download) {
  // True for the three states that do not change any more. Waiting for this and not for Completed
  // lets a failed download end the wait at once, and the test can then show the reason.
  const TDownloadState state = download.State();
  return state == TDownloadState::Completed || state == TDownloadState::Cancelled || state == TDownloadState::Failed;
}

}  // namespace

TEST_F(HostContract, ALinkToAFileIsDownloadedWhereTheHandlerSays) {
  QTemporaryDir folder;
  TFakeDownload file;
  // Bytes that travel in the web world's address: a few kilobytes.
  for (int i = 0; i < 300; ++i) file.Bytes += "Quarterly figures " + std::to_string(i) + "\n";
  file.Disposition = "attachment; filename=\"figures.bin\"";
  const std::string url = World().PublishDownload(file);
  TFakeFrame page;
  page.Title = "Reports";
  page.LinkHref = url;
  page.LinkText = "Figures";
  TRecordingListener listener;
  auto host = NewHost(listener);
  const std::string pageUrl = World().Publish(page);
  ASSERT_TRUE(Load(*host, listener, pageUrl));

  TDownloads downloads;
  const QString target = folder.filePath(QStringLiteral("chosen name.bin"));
  int changes = 0;
  // Watched from the decision on: a file of a few kilobytes may be complete
  // before the click's wait returns.
  downloads.Decide = [&](IDownload& download) {
    // The watcher is set before Accept, since the changes may start as soon as the download is
    // accepted.
    download.OnChange([&changes] { ++changes; });
    download.Accept(target.toStdString());
  };
  downloads.Catch(Engine());
  ASSERT_TRUE(ClickUntilDownload(*host, downloads));
  // Taken from the list and not copied. The shared pointer in Seen keeps it alive to the end of
  // the test.
  IDownload& download = *downloads.Seen.front();
  EXPECT_EQ(download.URL(), url);
  // The name comes from the disposition the server sent. The file itself goes to the path given to
  // Accept, which has a different name here on purpose.
  EXPECT_EQ(download.SuggestedName(), "figures.bin");
  EXPECT_EQ(download.MimeType(), "application/octet-stream");
  EXPECT_FALSE(download.PageSave());
  ASSERT_TRUE(WaitUntil([&] { return Ended(download); }, Patience()));
  ASSERT_EQ(download.State(), TDownloadState::Completed) << download.FailureText();
  EXPECT_GT(changes, 0);
  // The count, the state and the bytes on disk are checked apart, as a download may claim to be
  // complete and still have written something else.
  EXPECT_EQ(download.ReceivedBytes(), int64_t(file.Bytes.size()));
  EXPECT_EQ(ReadAll(target), file.Bytes);
  // The page stays: nothing of the file is shown.
  EXPECT_TRUE(WaitUntil([&] { return !host->Busy(); }, Patience()));
  EXPECT_EQ(host->URL(), pageUrl);
  EXPECT_EQ(host->Title(), "Reports");
}

TEST_F(HostContract, ADownloadNobodyAnswersIsRefusedAndWritesNothing) {
  TFakeDownload file;
  file.Bytes = "unwanted";
  file.Disposition = "attachment; filename=\"unwanted.bin\"";
  TFakeFrame page;
  page.Title = "Offer";
  page.LinkHref = World().PublishDownload(file);
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(page)));
  TDownloads downloads;
  // No Decide is set, so the handler returns without accepting. Keeping the pointer in Seen is no
  // decision, and the download must end as cancelled with no byte received.
  downloads.Catch(Engine());
  ASSERT_TRUE(ClickUntilDownload(*host, downloads));
  ASSERT_TRUE(WaitUntil([&] { return Ended(*downloads.Seen.front()); }, Patience()));
  EXPECT_EQ(downloads.Seen.front()->State(), TDownloadState::Cancelled);
  EXPECT_EQ(downloads.Seen.front()->ReceivedBytes(), 0);
}

TEST_F(HostContract, SaveTargetDownloadsTheLinkUnderTheRightClick) {
  QTemporaryDir folder;
  TFakeDownload file;
  file.Bytes = "Claims 1-4 of the lens patent";
  file.MimeType = "text/plain";
  file.Disposition = "attachment; filename=\"claims.txt\"";
  TFakeFrame page;
  page.Title = "Patents";
  page.LinkHref = World().PublishDownload(file);
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(page)));
  ASSERT_TRUE(RightClick(*host, listener, host->Frames().front().Id));
  // Bit 2 tells that the command is enabled, which it is after a right click on a link.
  EXPECT_TRUE(host->CommandStatus(2268) & 2u);
  TDownloads downloads;
  const QString target = folder.filePath(QStringLiteral("claims.txt"));
  downloads.Decide = [&](IDownload& download) { download.Accept(target.toStdString()); };
  downloads.Catch(Engine());
  // The command starts the download of the link that was clicked, and from there it takes the same
  // way as any other: through the handler, which names the file.
  ASSERT_TRUE(host->ExecCommand(2268));
  ASSERT_TRUE(WaitUntil([&] { return !downloads.Seen.empty() && Ended(*downloads.Seen.front()); }, Patience()));
  EXPECT_EQ(downloads.Seen.front()->URL(), page.LinkHref);
  EXPECT_EQ(downloads.Seen.front()->State(), TDownloadState::Completed) << downloads.Seen.front()->FailureText();
  EXPECT_EQ(ReadAll(target), file.Bytes);
}

// A fetch brings the bytes whole, past the download handler and without
// leaving the page; an address the filter refuses or that serves nothing
// fails, and a host that went before the answer hears nothing.
TEST_F(HostContract, AFetchBringsTheBytesPastTheHandler) {
  TFakeDownload picture;
  // Bytes the HTTP peer's answer route sends as they are: ASCII, with NULs.
  picture.Bytes = "Paper\r\n" + std::string(300, '\0') + "end";
  picture.MimeType = "image/png";
  TFakeFrame page;
  page.Title = "Paper";
  page.Background = World().PublishDownload(picture);
  TRecordingListener listener;
  auto host = NewHost(listener);
  const std::string pageUrl = World().Publish(page);
  ASSERT_TRUE(Load(*host, listener, pageUrl));
  TDownloads downloads;
  downloads.Catch(Engine());
  // Turns down addresses with "blocked" in them. The second case is the working address with
  // "?blocked" at its end, so the filter is the sole reason for it to fail.
  Engine().SetRequestFilter([](const std::string& url) { return url.find("blocked") != std::string::npos; });

  struct TCase {
    const char* Name;
    std::string Url;
    bool Ok;
  };
  const TCase cases[] = {
      {"a published picture", page.Background, true},
      {"refused by the filter", page.Background + "?blocked", false},
      {"nothing there", QUrl(QString::fromStdString(pageUrl)).resolved(QUrl("/missing-paper.png")).toString().toStdString(),
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int answers = 0;
    // Starts as the opposite of what is expected, so a callback that did not set it could not pass
    // the check by chance.
    bool ok = !c.Ok;
    std::string bytes;
    host->FetchBytes(c.Url, [&](bool fetched, const std::string& answer) {
      ++answers;
      ok = fetched;
      bytes = answer;
    });
    ASSERT_TRUE(WaitUntil([&] { return answers > 0; }, Patience()));
    // A moment more after the first answer, so that a second one for the same fetch would be
    // counted.
    Settle(50);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(ok, c.Ok);
    // A failed fetch hands over no bytes, not even the text of an error page.
    EXPECT_EQ(bytes, c.Ok ? picture.Bytes : std::string());
  }
  EXPECT_TRUE(downloads.Seen.empty()) << "the handler hears of no fetch";
  EXPECT_EQ(host->URL(), pageUrl);
  EXPECT_EQ(host->Title(), "Paper");

  bool heard = false;
  host->FetchBytes(page.Background, [&](bool, const std::string&) { heard = true; });
  // The host goes right after the fetch was started. The callback writes to a local of this test,
  // and the wait that follows gives it time to run if it were still called.
  host.reset();
  Settle(500);
  EXPECT_FALSE(heard);
}

TEST_F(HostContract, ACutConnectionFailsTheDownloadAndAStopEndsIt) {
  QTemporaryDir folder;
  TFakeDownload cut;
  cut.Bytes = std::string(20000, 'c');
  cut.Disposition = "attachment; filename=\"cut.bin\"";
  cut.CutHalfWay = true;
  TFakeDownload endless;
  endless.Endless = true;
  TRecordingListener listener;
  auto host = NewHost(listener);
  TDownloads downloads;
  int accepted = 0;
  downloads.Decide = [&](IDownload& download) {
    // The files are named by the order of the downloads, "1" and "2", so the second cannot write
    // over the first.
    download.Accept(folder.filePath(QString::number(++accepted)).toStdString());
  };
  downloads.Catch(Engine());

  host->Navigate(TNavigateRequest{World().PublishDownload(cut), {}, {}});
  ASSERT_TRUE(WaitUntil([&] { return downloads.Seen.size() == 1 && Ended(*downloads.Seen[0]); }, Patience()));
  EXPECT_EQ(downloads.Seen[0]->State(), TDownloadState::Failed);
  // A failure has to come with a text that can be shown to the user, and half a file may not pass
  // as a complete one.
  EXPECT_FALSE(downloads.Seen[0]->FailureText().empty());

  host->Navigate(TNavigateRequest{World().PublishDownload(endless), {}, {}});
  // Waits for the first bytes before stopping, so that the stop meets a download that is really
  // running and not one that has yet to begin.
  ASSERT_TRUE(WaitUntil([&] { return downloads.Seen.size() == 2 && downloads.Seen[1]->ReceivedBytes() > 0; },
                        Patience()));
  EXPECT_EQ(downloads.Seen[1]->State(), TDownloadState::Running);
  downloads.Seen[1]->Cancel();
  ASSERT_TRUE(WaitUntil([&] { return Ended(*downloads.Seen[1]); }, Patience()));
  // A stop by the program ends as Cancelled and is kept apart from Failed, the state of the cut
  // connection above.
  EXPECT_EQ(downloads.Seen[1]->State(), TDownloadState::Cancelled);
}

TEST_F(HostContract, SaveAsHandsThePageToTheHandlerToSaveInTheFormatChosen) {
  QTemporaryDir folder;
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(LensPage())));
  TDownloads downloads;
  const QString target = folder.filePath(QStringLiteral("coatings.mht"));
  downloads.Decide = [&](IDownload& download) {
    // For a page the decision has two parts, the path and the format. The ending of the file name
    // does not settle the format here, the second argument does.
    download.Accept(target.toStdString(), TPageSaveFormat::WebArchive);
  };
  downloads.Catch(Engine());
  EXPECT_TRUE(host->CommandStatus(9) & 2u);
  ASSERT_TRUE(host->ExecCommand(9));
  ASSERT_TRUE(WaitUntil([&] { return !downloads.Seen.empty() && Ended(*downloads.Seen.front()); }, Patience()));
  // This flag tells a handler that a page is being saved and not a file downloaded, so it knows
  // that a format is to be chosen.
  EXPECT_TRUE(downloads.Seen.front()->PageSave());
  ASSERT_EQ(downloads.Seen.front()->State(), TDownloadState::Completed) << downloads.Seen.front()->FailureText();
  const std::string archive = ArchiveText(ReadAll(target));
  // The header marks the file as a web archive, and the page's words in it show that its content
  // was saved and not just a frame around it.
  EXPECT_NE(archive.find("MIME-Version"), std::string::npos);
  EXPECT_NE(archive.find("Quarter wave layers"), std::string::npos);
}

TEST_F(HostContract, SavePageWritesEveryFormatWithoutTheHandler) {
  QTemporaryDir folder;
  TRecordingListener listener;
  auto host = NewHost(listener);
  ASSERT_TRUE(Load(*host, listener, World().Publish(LensPage())));
  TDownloads downloads;
  downloads.Catch(Engine());
  const std::pair<TPageSaveFormat, const char*> formats[] = {
      {TPageSaveFormat::HtmlOnly, "only.htm"}, {TPageSaveFormat::Complete, "complete.htm"},
      {TPageSaveFormat::WebArchive, "archive.mht"}};
  for (const auto& [format, name] : formats) {
    SCOPED_TRACE(name);
    const QString path = folder.filePath(QString::fromUtf8(name));
    int answers = 0;
    bool saved = false;
    host->SavePage(path.toStdString(), format, [&](bool ok, const std::string&) {
      ++answers;
      saved = ok;
    });
    ASSERT_TRUE(WaitUntil([&] { return answers > 0; }, Patience()));
    // Gives a second answer for the same save the time to arrive, so the count of 1 means
    // something.
    Settle(50);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(saved);
    const std::string text = ArchiveText(ReadAll(path));
    EXPECT_NE(text.find("Quarter wave layers"), std::string::npos);
    // Both sides are truth values: the header must be in the web archive and must be missing from
    // the two HTML formats, so a format that was ignored is noticed.
    EXPECT_EQ(text.find("MIME-Version") != std::string::npos, format == TPageSaveFormat::WebArchive);
  }
  // The caller has already given path and format, so asking the handler as well would make a user
  // choose twice.
  EXPECT_TRUE(downloads.Seen.empty());
}

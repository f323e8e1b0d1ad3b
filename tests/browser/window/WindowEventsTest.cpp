// The window's answers to tab captions, user and GUI records, resource
// jobs and the remote pointer.
#include <gtest/gtest.h>

#include "browser/chrome/RemotePointerPanel.h"
#include "browser/window/WindowEvents.h"

namespace {

// Stands in for the window. Commands append a line of text to Calls in the order they come, while
// questions are answered from plain fields and leave no trace. The tests set the fields, send one
// event through TWindowEvents and compare the whole list, so a missing, extra or misplaced call
// fails as surely as a wrong one. Several commands record only their name, so a wrong record or
// job handle passed to them would not be noticed.
struct TRecordingEventPort : IWindowEventPort {
  std::vector<std::string> Calls;
  // The user the port reports as logged on; the user tests send 7 for a match and 8 for somebody
  // else.
  int32_t UserId = 7;
  // At 29 the sticky notes setting is applied, at 28 it is left out; the user cases try both sides
  // of that step.
  int Protocol = 29;
  bool Sticky = true;
  bool Alive = true;
  bool Outside = false;

  void Call(std::string text) { Calls.push_back(std::move(text)); }
  int32_t LoggedOnUserId() const override { return UserId; }
  int ProtocolVersion() const override { return Protocol; }
  void ShowLastModified() override { Call("ShowLastModified"); }
  void AssignUserRecord(intptr_t) override { Call("AssignUserRecord"); }
  void ShowUserName() override { Call("ShowUserName"); }
  void ApplyInactivityTimeout() override { Call("ApplyInactivityTimeout"); }
  void ApplyTabFont() override { Call("ApplyTabFont"); }
  void SetStickyNotesEnabled(bool on) override { Call(on ? "Sticky on" : "Sticky off"); }
  bool StickyOptionOn(intptr_t) const override { return Sticky; }
  void FireHub(int code, intptr_t data) override { Call("FireHub " + std::to_string(code) + " " + std::to_string(data)); }
  void SetUserGuiLoaded() override { Call("SetUserGuiLoaded"); }
  void AssignGuiRecord(intptr_t) override { Call("AssignGuiRecord"); }
  void LoadColumnProps(int view, int text) override {
    Call("LoadColumnProps " + std::to_string(view) + " " + std::to_string(text));
  }
  void ApplyViewFlag(int flag) override { Call("ApplyViewFlag " + std::to_string(flag)); }
  void LoadSecuritySettings() override { Call("LoadSecuritySettings"); }
  void RepaintStatusBar() override { Call("RepaintStatusBar"); }
  void ApplyPageFontSizeToTabs() override { Call("ApplyPageFontSizeToTabs"); }
  bool JobAlive(intptr_t) const override { return Alive; }
  bool JobForOutsideProgram(intptr_t) const override { return Outside; }
  void EditDocPage(intptr_t) override { Call("EditDocPage"); }
  // Only the kind is kept; the job's handle is dropped from the record.
  void ResourceJobOpened(intptr_t, int kind) override { Call("ResourceJobOpened " + std::to_string(kind)); }
  void ActivateResourceTab(intptr_t) override { Call("ActivateResourceTab"); }
  void ResourceJobReopen(intptr_t) override { Call("ResourceJobReopen"); }
  // No test changes this field or ProjectOpen, so the expected lists hold for a visible history
  // window and an open project.
  bool History = true;
  bool ProjectOpen = true;
  void AttachSnippetBox(intptr_t tab) override { Call("AttachSnippetBox " + std::to_string(tab)); }
  void ArbitrateBannerArea(bool clear) override { Call(clear ? "Arbitrate clear" : "Arbitrate"); }
  void CloseFindDialog() override { Call("CloseFindDialog"); }
  void SetUrlButtonEnabled(bool on) override { Call(on ? "UrlButton on" : "UrlButton off"); }
  void SetTrailButtonDown(bool down) override { Call(down ? "Trail down" : "Trail up"); }
  bool HistoryWindowVisible() const override { return History; }
  void SetPageItemsEnabled(bool on) override { Call(on ? "PageItems on" : "PageItems off"); }
  void ShowUrlImage(const std::string& url) override { Call("UrlImage " + url); }
  void SetStatusGraphShown(bool shown) override { Call(shown ? "StatusGraph on" : "StatusGraph off"); }
  bool ClientAndProjectOpen() const override { return ProjectOpen; }
  void SiteItemsFrame(intptr_t tab) override { Call("SiteItemsFrame " + std::to_string(tab)); }
  void FindSiteItems(const std::string& url) override { Call("FindSiteItems " + url); }
  // Both a command and a question: it is recorded, and it always reports success.
  bool UseMainMenuOf(intptr_t tab) override {
    Call("MainMenuOf " + std::to_string(tab));
    return true;
  }
  void SetCaption(const std::string& title) override { Call("Caption '" + title + "'"); }
  void ShowSecureIcon(int width) override { Call("SecureIcon " + std::to_string(width)); }
  void CheckWindowsItem(intptr_t tab) override { Call("CheckWindowsItem " + std::to_string(tab)); }
  void SetWindowsItemText(intptr_t tab, const std::string& text) override {
    Call("WindowsItem " + std::to_string(tab) + " '" + text + "'");
  }
  void SetProjectPage(intptr_t tab, bool is) override { Call((is ? "ProjectPage+ " : "ProjectPage- ") + std::to_string(tab)); }
  // With 1 the end of the resource list also opens the project's documents; with 0 it does not.
  int StartPage = 1;
  int StartPageSetting() const override { return StartPage; }
  void OpenProjectDocuments(int mode) override { Call("OpenProjectDocuments " + std::to_string(mode)); }
  void ShowResourcesPane(bool on) override { Call(on ? "ResourcesPane on" : "ResourcesPane off"); }
};

}  // namespace

TEST(WindowEvents, MenuCaptionsAndTabCaptions) {
  // The text is trimmed and every ampersand doubled, so a single one becomes two and a pair
  // becomes four. A menu would otherwise take an ampersand as the mark of a shortcut key.
  EXPECT_EQ(MenuCaptionOf("  Tom & Jerry && Co "), "Tom && Jerry &&&& Co");
  // Nothing but white space counts as empty after trimming and gets a placeholder, so a menu item
  // never ends up blank.
  EXPECT_EQ(MenuCaptionOf(" \t "), "(Empty)");
  struct TCase {
    TFrameTabKind kind;
    bool current;
    const char* title;
    const char* url;
    // No value means the window's caption is to be left alone, which is different from an empty
    // string, which clears it.
    std::optional<std::string> caption;
    const char* item;
  };
  // The caption is trimmed, but the item text keeps its spaces, as trimming is left to
  // MenuCaptionOf. A blank browser title gives way to the address in both. The first page clears
  // the caption and ignores its own title, and a tab that is not current yields an item text
  // without a caption.
  const TCase cases[] = {
      {TFrameTabKind::Browser, true, " Page ", "http://127.0.0.1/", "Page", " Page "},
      {TFrameTabKind::Browser, true, "  ", " http://127.0.0.1/ ", "http://127.0.0.1/", " http://127.0.0.1/ "},
      {TFrameTabKind::Document, true, " Notes ", "", "Notes", " Notes "},
      {TFrameTabKind::FirstPage, true, "Organizer", "", "", "(Untitled)"},
      {TFrameTabKind::Browser, false, "Page", "", std::nullopt, "Page"},
      {TFrameTabKind::None, true, "x", "", std::nullopt, "(Untitled)"},
  };
  for (const TCase& c : cases) {
    const TTabCaptionSource tab{c.kind, c.current, c.title, c.url};
    EXPECT_EQ(WindowCaptionFor(tab), c.caption) << c.title;
    EXPECT_EQ(WindowsItemTextFor(tab), c.item) << c.title;
  }
}

TEST(WindowEvents, UsersUpdateOnlyForTheLoggedOnUser) {
  struct TCase {
    int subCode;
    int32_t userId;
    int protocol;
    bool sticky;
    std::vector<std::string> calls;
  };
  // The first two cases differ in protocol: 29 passes on the sticky setting, here off, and 28
  // skips that call even with the option on. Another user's id or another sub-code ends after the
  // first call.
  const TCase cases[] = {
      {0x01, 7, 29, false,
       {"ShowLastModified", "AssignUserRecord", "ShowUserName", "ApplyInactivityTimeout", "ApplyTabFont", "Sticky off",
        "FireHub 209 42"}},
      {0x01, 7, 28, true,
       {"ShowLastModified", "AssignUserRecord", "ShowUserName", "ApplyInactivityTimeout", "ApplyTabFont",
        "FireHub 209 42"}},
      {0x01, 8, 29, true, {"ShowLastModified"}},
      {0x02, 7, 29, true, {"ShowLastModified"}},
  };
  for (const TCase& c : cases) {
    TRecordingEventPort port;
    port.Protocol = c.protocol;
    port.Sticky = c.sticky;
    TWindowEvents events(port);
    // The 42 is the record handed in; it comes back as the second number of the FireHub line,
    // which shows that it is passed on unchanged.
    events.UsersEvent(c.subCode, 42, c.userId);
    EXPECT_EQ(port.Calls, c.calls) << c.subCode << " " << c.userId;
  }
}

TEST(WindowEvents, UserGuiAppliesItsLayoutsInOrder) {
  TRecordingEventPort port;
  TWindowEvents events(port);
  events.UserGuiEvent(0, 1);
  // The second number of each LoadColumnProps pair follows no formula (0, 3, 2, 4, 1, 10, 13), so
  // the pairs are spelled out; reordering either side would load a view with another one's
  // columns.
  std::vector<std::string> expected = {"SetUserGuiLoaded",     "AssignGuiRecord",      "LoadColumnProps 0 0",
                                       "LoadColumnProps 1 3",  "LoadColumnProps 2 2",  "LoadColumnProps 3 4",
                                       "LoadColumnProps 4 1",  "LoadColumnProps 5 10", "LoadColumnProps 6 13"};
  for (int flag = 0; flag <= 9; ++flag) expected.push_back("ApplyViewFlag " + std::to_string(flag));
  expected.insert(expected.end(), {"LoadSecuritySettings", "RepaintStatusBar", "ApplyPageFontSizeToTabs"});
  EXPECT_EQ(port.Calls, expected);
  // Cleared so that the next comparison sees only the two further events.
  port.Calls.clear();
  events.UserGuiEvent(0x80, 1);
  events.UserGuiEvent(0x81, 1);
  // The two events together produce a single call; the list does not tell which of them made it.
  EXPECT_EQ(port.Calls, std::vector<std::string>{"ApplyPageFontSizeToTabs"});
}

TEST(WindowEvents, ResourceJobsOnlyWhileTheJobLives) {
  struct TCase {
    int subCode;
    bool alive, outside;
    std::vector<std::string> calls;
  };
  // A job that is no longer alive gets nothing, whatever the code. The outside-program case is
  // tried with 0x80 only, where it suppresses the edit. Codes 0x83 and 0x84 lead to the same call,
  // and 0x82 does nothing even for a living job.
  const TCase cases[] = {{0x80, true, false, {"EditDocPage"}},
                         {0x80, true, true, {}},
                         {0x81, true, false, {"ResourceJobOpened 3"}},
                         {0x82, true, false, {}},
                         {0x83, true, false, {"ActivateResourceTab"}},
                         {0x84, true, false, {"ActivateResourceTab"}},
                         {0x85, true, false, {"ResourceJobReopen"}},
                         {0x80, false, false, {}},
                         {0x85, false, false, {}}};
  for (const TCase& c : cases) {
    TRecordingEventPort port;
    port.Alive = c.alive;
    port.Outside = c.outside;
    // The 9 is the job and the 3 its kind; only the kind can be seen in the recorded call. The
    // events object is a temporary, which is enough because everything under test happens inside
    // this one call.
    TWindowEvents(port).ResourceEditEvent(c.subCode, 9, 3);
    EXPECT_EQ(port.Calls, c.calls) << c.subCode << " alive " << c.alive;
  }
}

TEST(WindowEvents, RemotePointerScalesBothWays) {
  // The arguments are position, origin and extent, and the full extent maps to 16384.
  EXPECT_EQ(PointerScaled(1920, 0, 1920), 16384);
  // 970 less the origin 10 is 960, half of 1920, hence half of 16384.
  EXPECT_EQ(PointerScaled(970, 10, 1920), 8192);
  // Minus 5 times 16384 over 1920 is about -42.7; rounding down would give -43.
  EXPECT_EQ(PointerScaled(5, 10, 1920), -42);  // truncated towards zero
  const QSize screen(1920, 1080), client(1000, 700), panel(40, 30);
  auto at = [&](int16_t x, int16_t y) {
    // The x goes into the low 16 bits and y into the high 16. The step through uint16_t keeps a
    // negative x such as -100 from spreading its sign bits into y's half.
    return PointerPlacement(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16), screen, client, panel);
  };
  // Positions scale by the screen but are limited by the client less the panel: 16384 gives x =
  // 1920, cut to 1000 - 40 = 960.
  EXPECT_EQ(at(16384, 0), QPoint(960, 0));        // right edge less the panel
  // A quarter of the scale gives a quarter of the screen, 1920 / 4 and 1080 / 4, and both lie
  // within the limits.
  EXPECT_EQ(at(4096, 4096), QPoint(480, 270));
  EXPECT_EQ(at(-100, 16384), QPoint(0, 670));     // bottom edge less the panel
  EXPECT_EQ(at(32767, 32767), QPoint(960, 670));  // beyond the scale: clamped
  // The upper limit would be 20 - 40 = -20 across; the lower limit of 0 has to win, so the panel
  // stays at the corner.
  EXPECT_EQ(PointerPlacement(0, screen, QSize(20, 20), panel), QPoint(0, 0));  // panel larger than the client
}

TEST(WindowEvents, ActiveTabByItsKind) {
  struct TCase {
    const char* what;
    TActiveTab tab;
    std::vector<std::string> calls;
  };
  // Every list starts by detaching the snippet box with tab 0, and only a browser tab attaches it
  // again. The busy tab lacks the SiteItemsFrame call. The upper-case "HTTPS" still gets the
  // 16-wide icon, so the scheme is matched without regard to case. The document's last field is
  // what turns MainMenuOf 0 into MainMenuOf 6. Without a tab, the caption, buttons and icon are
  // left untouched.
  const TCase cases[] = {
      {"browser tab with frames",
       {4, TFrameTabKind::Browser, "  ", "HTTPS://127.0.0.1/", false, 2, false},
       {"AttachSnippetBox 0", "AttachSnippetBox 4", "Arbitrate clear", "CloseFindDialog", "UrlButton on", "Trail down",
        "PageItems on", "UrlImage HTTPS://127.0.0.1/", "StatusGraph on", "SiteItemsFrame 4", "Arbitrate",
        "MainMenuOf 0", "FindSiteItems HTTPS://127.0.0.1/", "Caption 'HTTPS://127.0.0.1/'", "SecureIcon 16",
        "CheckWindowsItem 4"}},
      {"busy browser tab",
       {4, TFrameTabKind::Browser, "Page", "http://127.0.0.1/", true, 2, false},
       {"AttachSnippetBox 0", "AttachSnippetBox 4", "Arbitrate clear", "CloseFindDialog", "UrlButton on", "Trail down",
        "PageItems on", "UrlImage http://127.0.0.1/", "StatusGraph on", "Arbitrate", "MainMenuOf 0",
        "FindSiteItems http://127.0.0.1/", "Caption 'Page'", "SecureIcon 0", "CheckWindowsItem 4"}},
      {"first page",
       {1, TFrameTabKind::FirstPage, "Organizer", "", false, 0, false},
       {"AttachSnippetBox 0", "Arbitrate clear", "CloseFindDialog", "UrlButton off", "Trail up", "PageItems off",
        "StatusGraph off", "SiteItemsFrame 0", "Arbitrate", "MainMenuOf 0", "Caption ''", "SecureIcon 0",
        "CheckWindowsItem 1"}},
      {"document tab with its own menu",
       {6, TFrameTabKind::Document, " Notes ", "", false, 0, true},
       {"AttachSnippetBox 0", "Arbitrate clear", "CloseFindDialog", "UrlButton off", "Trail up", "PageItems off",
        "StatusGraph on", "SiteItemsFrame 0", "Arbitrate", "MainMenuOf 6", "Caption 'Notes'", "SecureIcon 0",
        "CheckWindowsItem 6"}},
      {"no tab", {0, TFrameTabKind::None, "", "", false, 0, false},
       {"AttachSnippetBox 0", "Arbitrate clear", "CloseFindDialog", "CheckWindowsItem 0"}},
  };
  for (const TCase& c : cases) {
    TRecordingEventPort port;
    // A new port for each case keeps the calls of one kind of tab out of the next one's list.
    TWindowEvents(port).ActiveTabEvent(c.tab);
    EXPECT_EQ(port.Calls, c.calls) << c.what;
  }
}

TEST(WindowEvents, TabCaptionByKindAndCurrency) {
  struct TCase {
    const char* what;
    TActiveTab tab;
    // Both are passed beside the tab and not in it: the first decides whether anything but the
    // menu item changes, the second sets the sign of the ProjectPage line.
    bool current, projectPage;
    std::vector<std::string> calls;
  };
  // The item text comes last and is the only call for a background tab. The same title appears raw
  // in the caption, 'R&D', and escaped in the item, 'R&&D'. An untitled document ends as '(Empty)'
  // but the first page as '(Untitled)', because the first page's text is replaced before it is
  // made into a menu caption. ProjectPage lines appear for documents only, with a minus when the
  // tab is not a project page.
  const TCase cases[] = {
      {"current browser tab", {4, TFrameTabKind::Browser, "R&D", "https://127.0.0.1/", false, 1, false}, true, false,
       {"UrlImage https://127.0.0.1/", "FindSiteItems https://127.0.0.1/", "SiteItemsFrame 4", "MainMenuOf 0",
        "Caption 'R&D'", "SecureIcon 16", "WindowsItem 4 'R&&D'"}},
      {"background browser tab without a title", {5, TFrameTabKind::Browser, "", "http://127.0.0.1/x", false, 0, false},
       false, false, {"WindowsItem 5 'http://127.0.0.1/x'"}},
      {"current project page", {6, TFrameTabKind::Document, " Plan ", "", false, 0, true}, true, true,
       {"MainMenuOf 6", "ProjectPage+ 6", "Caption 'Plan'", "SecureIcon 0", "WindowsItem 6 'Plan'"}},
      {"current document, no longer a project page", {6, TFrameTabKind::Document, "", "", false, 0, false}, true, false,
       {"MainMenuOf 0", "ProjectPage- 6", "Caption ''", "SecureIcon 0", "WindowsItem 6 '(Empty)'"}},
      {"first page", {1, TFrameTabKind::FirstPage, "Organizer", "", false, 0, false}, true, false,
       {"Caption ''", "SecureIcon 0", "WindowsItem 1 '(Untitled)'"}},
  };
  for (const TCase& c : cases) {
    TRecordingEventPort port;
    TWindowEvents(port).TabCaptionEvent(c.tab, c.current, c.projectPage);
    EXPECT_EQ(port.Calls, c.calls) << c.what;
  }
}

TEST(WindowEvents, ResourcesCompleteOnlyFromTheOpenProject) {
  struct TCase {
    bool fromOpenProject;
    int subCode, startPage;
    std::vector<std::string> calls;
  };
  // Only 0x0F from the open project has an effect. With start page 1 the documents open before the
  // pane is shown; the 2 is the mode handed to OpenProjectDocuments, not the setting. With start
  // page 0 the pane alone is shown.
  const TCase cases[] = {{true, 0x0F, 1, {"OpenProjectDocuments 2", "ResourcesPane on"}},
                         {true, 0x0F, 0, {"ResourcesPane on"}},
                         {true, 0x05, 1, {}},
                         {false, 0x0F, 1, {}}};
  for (const TCase& c : cases) {
    TRecordingEventPort port;
    port.StartPage = c.startPage;
    TWindowEvents(port).ResourcesEvent(c.fromOpenProject, c.subCode);
    EXPECT_EQ(port.Calls, c.calls) << c.subCode << " " << c.startPage;
  }
}

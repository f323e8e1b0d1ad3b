// Mailing the current page or its link: what goes out on hub 219, the
// attachments written into the private temporary folder under safe names,
// and who deletes them; then the same through the view frame's port on a
// framed page of the scripted engine.
#include "browser/viewer/PageEmail.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "ViewerFrameSupport.h"
#include "browser/viewer/ViewerPageEmailPort.h"
#include "core/HookIds.h"
#include "core/SendFileParams.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"

namespace {

// A tab as the mail commands read it; its documents arrive when the test says.
struct TScriptedMailPort : IPageEmailPort {
  bool Tab = true;
  std::string Url = "http://127.0.0.1/page#top";
  std::string Caption = "A page";
  TDocuments Documents;
  std::function<void(bool, const TDocuments&)> Pending;

  bool HasCurrentTab() const override { return Tab; }
  // Without a tab the URL is empty whatever Url holds, so a missing tab and an empty address look
  // the same to the commands.
  std::string CurrentUrl() const override { return Tab ? Url : std::string(); }
  std::string CurrentCaption() const override { return Caption; }
  // Only keeps the callback; nothing is delivered until Deliver runs. A second request would
  // replace the first.
  void SaveDocuments(std::function<void(bool ok, const TDocuments& documents)> done) override {
    Pending = std::move(done);
  }
  // Not a real window: the tests only compare it with the mail's ParentWindow.
  uintptr_t WindowHandle() const override { return 0x1234; }
  // EmailPage must have run first, since calling an empty std::function throws.
  void Deliver() { Pending(true, Documents); }
};

// The composer's stand-in: takes every mail fired on 219, as the composer does.
struct TMailRecorder {
  THooks Hub{MainHubFirst, MainHubLast};
  std::vector<std::pair<std::string, std::unique_ptr<TSendFileParams>>> Mails;
  bool Take = true;
  TMailRecorder() {
    // The hook carries the job as a plain number that points to the sender's object, so it has to
    // be used during the call.
    Hub.AddHook(hkSendEmail, MakeHookFn(this, nullptr, [this](int32_t, intptr_t data, const std::string& text) {
                  auto* job = reinterpret_cast<TSendFileParams*>(data);
                  // Moving the job also moves the duty to delete its files, which then last as
                  // long as the entry in Mails. With Take off a null is recorded, and the job with
                  // its files stays with the sender.
                  Mails.emplace_back(text, Take ? std::make_unique<TSendFileParams>(std::move(*job)) : nullptr);
                }));
  }
};

// A missing file gives an empty string, so comparing with real text also shows that the file
// exists.
std::string MailFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool MailFileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(PageEmail, LinkGoesOutWithCaptionAndUrlOrNoUrlIsAnError) {
  struct TCase {
    bool Tab;
    std::string Url;
    bool Sent;
  };
  // The last case has a URL but no tab, and must fail just like the empty URL.
  for (const TCase& c : {TCase{true, "http://127.0.0.1/a?b=1", true}, TCase{true, "", false}, TCase{false, "x", false}}) {
    TMailRecorder hub;
    TScriptedMailPort port;
    port.Tab = c.Tab;
    port.Url = c.Url;
    std::string shown;
    // Queued only where an error box is due. The box is modal, and the count of zero below shows
    // that it did come up.
    if (!c.Sent)
      AnswerNextModal([&](QDialog& box) {
        shown = static_cast<QMessageBox&>(box).text().toStdString();
        return int(QMessageBox::Ok);
      });
    TPageEmail(port, hub.Hub).EmailLink();
    EXPECT_EQ(ClearModalAnswers(), 0u);
    if (!c.Sent) {
      EXPECT_EQ(shown, "No URL to email");
      EXPECT_TRUE(hub.Mails.empty());
      continue;
    }
    ASSERT_EQ(hub.Mails.size(), 1u);
    EXPECT_EQ(hub.Mails[0].first, "emaillink");
    const TSendFileParams& mail = *hub.Mails[0].second;
    EXPECT_EQ(mail.Subject, "A page");
    EXPECT_EQ(mail.Text, "See web link:\r\nhttp://127.0.0.1/a?b=1\r\n");
    EXPECT_EQ(mail.ParentWindow, 0x1234u);
    EXPECT_TRUE(mail.Attachments().empty());
  }
}

TEST(PageEmail, PageAttachesEachDocumentUnderASafeNameInThePrivateTemp) {
  TMailRecorder hub;
  TScriptedMailPort port;
  // Each title tries one naming rule. In "Top / page" the slash becomes a blank, giving three in a
  // row; "../../escape" loses its path and becomes "escape"; the repeated title gets a 1 before
  // the extension; and a title of control characters alone becomes "Untitled". The last document
  // has no text.
  port.Documents = {{"Top / page", "<html>top</html>"},
                    {"../../escape", "<html>frame</html>"},
                    {"Top / page", "<html>same title</html>"},
                    {"\x01\x02", "<html>untitled</html>"},
                    {"refused", ""}};
  // Named rather than temporary, because the command object must still exist when the documents
  // are delivered.
  TPageEmail email(port, hub.Hub);
  email.EmailPage();
  EXPECT_TRUE(hub.Mails.empty()) << "the documents come later";
  port.Deliver();
  ASSERT_EQ(hub.Mails.size(), 1u);
  EXPECT_EQ(hub.Mails[0].first, "emailpage");
  const TSendFileParams& mail = *hub.Mails[0].second;
  EXPECT_EQ(mail.Subject, "A page");
  EXPECT_EQ(mail.Text, "Attached file is from web link:\r\nhttp://127.0.0.1/page#top\r\n");
  ASSERT_EQ(mail.Attachments().size(), 4u) << "a document that could not be read is left out";
  const std::vector<std::string> names = {"Top   page.htm", "escape.htm", "Top   page1.htm", "Untitled.htm"};
  const std::vector<std::string> texts = {"<html>top</html>", "<html>frame</html>", "<html>same title</html>",
                                          "<html>untitled</html>"};
  for (size_t i = 0; i < names.size(); ++i) {
    const TSendFileObj& file = mail.Attachments()[i];
    EXPECT_EQ(file.DisplayName, names[i]);
    EXPECT_EQ(file.Path, JoinPath(TempDir(), names[i]));
    EXPECT_TRUE(file.DeleteAfterSend);
    EXPECT_EQ(MailFileText(file.Path), texts[i]) << "kept while the composer holds the mail";
  }
  // Copied out first: clearing Mails destroys the mail that the reference above points to.
  const std::string first = mail.Attachments()[0].Path;
  hub.Mails.clear();
  EXPECT_FALSE(MailFileExists(first)) << "the composer's copy deletes them when it goes";
}

TEST(PageEmail, AMailNobodyTookOrAnAnswerAfterTheCommandWentLeavesNothing) {
  TMailRecorder hub;
  hub.Take = false;
  TScriptedMailPort port;
  port.Documents = {{"Left behind", "<html/>"}};
  // The temporary command object is gone at the end of this statement, so the delivery on the next
  // line must find nobody and do nothing.
  TPageEmail(port, hub.Hub).EmailPage();
  port.Deliver();
  EXPECT_TRUE(hub.Mails.empty()) << "the command went before the documents came";

  TPageEmail email(port, hub.Hub);
  email.EmailPage();
  port.Deliver();
  // The mail was fired this time, but the recorder left it with the sender. The entry is a null
  // and must not be read.
  ASSERT_EQ(hub.Mails.size(), 1u);
  EXPECT_FALSE(MailFileExists(JoinPath(TempDir(), "Left behind.htm"))) << "the sender's job deleted its file";
}

TEST(PageEmail, ViewFramePortTitlesEveryFrameOfThePage) {
  TViewerWorld world;
  TMailRecorder hub;
  TFakeFrame page;
  page.Title = "Framed";
  page.Frameset = true;
  TFakeFrame left, right;
  left.Title = "Left: menu";
  left.Text = "menu text";
  right.Text = "untitled text";
  page.Children = {left, right};
  world.Engine.AddPage("http://fake.test/frames", page);
  TBrowserTabSheet* tab = world.Open("http://fake.test/frames");
  ASSERT_NE(tab, nullptr);
  // The frameset and its two children make three frames. Mailing sooner could miss a frame that is
  // still loading.
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->Browser()->Host().Frames().size() == 3; }));

  // Never shown; only its address is needed, as the parent window of the mail.
  QWidget window;
  TViewerPageEmailPort port(*world.Frame, window);
  TPageEmail email(port, hub.Hub);
  email.EmailPage();
  // The real port gets its documents from the engine later, so the test waits for the mail instead
  // of calling Deliver.
  ASSERT_TRUE(ViewerWaitUntil([&] { return !hub.Mails.empty(); }));
  const TSendFileParams& mail = *hub.Mails[0].second;
  EXPECT_EQ(mail.Subject, "Framed");
  EXPECT_EQ(mail.ParentWindow, reinterpret_cast<uintptr_t>(&window));
  ASSERT_EQ(mail.Attachments().size(), 3u);
  EXPECT_EQ(mail.Attachments()[0].DisplayName, "Framed.htm");
  // The colon becomes a blank next to the one already there, hence two blanks in the name.
  EXPECT_EQ(mail.Attachments()[1].DisplayName, "Left  menu.htm");
  // An untitled frame goes by its URL, made into one safe name.
  EXPECT_EQ(mail.Attachments()[2].DisplayName.find('/'), std::string::npos);
  // The second attachment must hold the left frame's own text, not the frameset's.
  EXPECT_NE(MailFileText(mail.Attachments()[1].Path).find("menu text"), std::string::npos);
}

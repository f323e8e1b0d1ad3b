// "&Email..." and the window's side of hub 219: the empty mail posted with
// the text "email", and the sender, the copy to the sender and the
// signature filled in from the user.
#include <gtest/gtest.h>

#include "browser/viewer/SendEmail.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"

TEST(SendEmail, TheCommandPostsAnEmptyMailAndTheWindowCompletesTheSender) {
  THooks hub(MainHubFirst, MainHubLast);
  TEnumUser user;
  user.FullName = "Ann Smith";
  user.Email = "ann@127.0.0.1";
  user.SignatureFile = "/home/ann/sig.txt";
  std::vector<TSendFileParams> completed;
  std::vector<std::string> texts;
  static const char kTag = 0;
  hub.AddHook(hkSendEmail, MakeHookFn(&completed, &kTag, [&](int32_t code, intptr_t data, const std::string& text) {
                texts.push_back(text);
                TSendFileParams params;
                if (CompleteSender(code, data, user, params)) completed.push_back(std::move(params));
              }));

  // The copy follows the user flag the Configuration dialog sets; the
  // options word's bit of the same value is another setting.
  const struct {
    uint16_t Flags;
    uint32_t Options;
    bool Copy;
  } cases[] = {{0, 0, false},
               {ufBuiltInMailto, uoShowStickyNotes, false},
               {0, 0x100, false},
               {ufBlindCopyToSelf, 0, true},
               {ufBlindCopyToSelf | ufBuiltInMailto, uoShowStickyNotes, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.Flags << " options " << c.Options);
    completed.clear();
    user.Flags = c.Flags;
    user.Options = c.Options;
    miSendEmailClick(hub);
    ASSERT_EQ(completed.size(), 1u);
    const TSendFileParams& mail = completed[0];
    EXPECT_EQ(mail.From().Name, "Ann Smith");
    EXPECT_EQ(mail.From().Address, "ann@127.0.0.1");
    EXPECT_EQ(mail.SignatureFile, "/home/ann/sig.txt");
    const std::vector<TSendFilePerson> copy = {{"Ann Smith", "ann@127.0.0.1"}};
    EXPECT_EQ(mail.BCC(), c.Copy ? copy : decltype(copy){});
    EXPECT_TRUE(mail.To().empty());
  }
  EXPECT_EQ(texts.back(), "email");

  // A mailto job from a page keeps its recipients; the sender is added.
  TMailtoJob link;
  link.Recipients = {{TMailRecipientKind::Cc, "cy@127.0.0.1"}, {TMailRecipientKind::To, "bob@127.0.0.1"}};
  link.Subject = "Lens";
  link.Body = "See the drawing.";
  TSendFileParams job = MailOfMailtoJob(link);
  TSendFileParams mail;
  user.Flags = ufBlindCopyToSelf;
  user.Options = 0;
  ASSERT_TRUE(CompleteSender(hkSendEmail, reinterpret_cast<intptr_t>(&job), user, mail));
  EXPECT_EQ(mail.Subject, "Lens");
  EXPECT_EQ(mail.Text, "See the drawing.");
  ASSERT_EQ(mail.To().size(), 1u);
  EXPECT_EQ(mail.To()[0].Address, "bob@127.0.0.1");
  ASSERT_EQ(mail.CC().size(), 1u);
  EXPECT_EQ(mail.CC()[0].Address, "cy@127.0.0.1");
  ASSERT_EQ(mail.BCC().size(), 1u);
  EXPECT_EQ(mail.BCC()[0].Address, "ann@127.0.0.1");
  // Only sub-code 0 and a job.
  EXPECT_FALSE(CompleteSender(hkSendEmail | 0x100, reinterpret_cast<intptr_t>(&job), user, mail));
  EXPECT_FALSE(CompleteSender(hkSendEmail, 0, user, mail));
}

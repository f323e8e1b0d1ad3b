// The options dialog outside new-account mode, on a client whose requests
// stay in memory: the Preferences and Setup pages' fields as the user and
// server records fill them, the OK checks of every page in order (typed
// through the keyboard), and what OK sends and stores: the user record
// without a password, the server configuration only from an administrator
// and only when it changed, the installation's settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../documents/OnDisplayShots.h"
#include "ConfigFormRun.h"
#include "collab/FConfig.h"
#include "core/OSettings.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "core/records/ServerConfig.h"
#include "rpc/PacketCapturingClient.h"
#include "rpc/RemoteOperations.h"
#include "ui/controls/CPassEdit.h"
#include "ui/forms/FBase.h"

namespace {

constexpr int32_t kMe = 5;
constexpr int32_t kOther = 6;
// The server and cache limits are held in bytes but shown in whole megabytes of this size, so 10 *
// kMB appears in its field as 10.
constexpr uint32_t kMB = 1048576;

// Clicks a check box on its box (a wide one is clicked nowhere near its text otherwise).
void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

// Types into a field as the user does: everything selected, then the keys.
void TypeInto(QLineEdit* edit, const std::string& text) {
  // Real key events are used because setText() goes past a field's input filter: "1a2" ends as
  // "12" in a digits-only field only when it is typed.
  edit->setFocus();
  // Selecting and deleting everything first also removes a prompt or a loaded value. With an empty
  // text no further key is sent and the field stays empty.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

// Logs on a plain user, "ada", beside a second one, "bob", on a client that collects its packets
// in Sent instead of sending them. A test changes the records, makes a form, presses OK, and then
// reads what was sent or stored in Settings.
class ConfigOptions : public testing::Test {
 protected:
  ConfigOptions() {
    SetMainHub(&Hub);
    Client.User.Id = kMe;
    Client.ServerInfo.FormatVersion = kRecordVersion;
    // This only makes the group known. "ada" does not belong to it until a test calls
    // MakeAdministrator().
    Client.Groups.Merge({kAdministrationGroup, "Administration", 0, ""});
    TEnumUser me;
    me.Id = kMe;
    me.UserName = "ada";
    me.FullName = "Ada Fairweather";
    me.Description = "Research";
    me.Email = "ada@127.0.0.1";
    // The record holds the flag for resuming, while the dialog's box says "Disable Project
    // Resume"; with the flag set the box is therefore not ticked.
    me.Flags = ufResumeProject;
    AddUser(me);
    TEnumUser other;
    other.Id = kOther;
    other.UserName = "bob";
    other.FullName = "Bob Baker";
    AddUser(other);
    // A configuration as saving it from this dialog leaves it.
    TServerConfig& config = Client.ServerConfig;
    config.BillingUnitMinutes = 15;
    config.CurrencySymbol = "$";
    config.BillingDecimals = 2;
    // In order: limits switched on, history entries, resource bytes, snippet bytes. The sizes are
    // whole megabytes, so reading them back from the fields gives the same numbers and an
    // untouched dialog finds no change to send.
    config.Limits = {1, 10000, 10 * kMB, 5 * kMB};
    // An administrator's OK is refused while the mail server is empty, so a value is needed even
    // by tests that have nothing to do with mail.
    Settings.SMTPServer = "127.0.0.1";
  }
  ~ConfigOptions() override {
    EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused";
    // Hub is a member of the fixture, so the global pointer to it has to be taken back before it
    // is destroyed.
    SetMainHub(nullptr);
  }

  // The logged-on user is held twice, in the list and as Client.User, and both have to agree. A
  // test can copy Client.User, change the copy and hand it back here.
  void AddUser(const TEnumUser& user) {
    Client.Users.Merge(std::make_unique<TEnumUser>(user));
    if (user.Id == kMe) Client.User = user;
  }
  // The membership is the user's id with a byte string of group ids, four bytes each. An empty
  // string takes the user out of the group again, which a loop needs after a row that made him
  // administrator.
  void MakeAdministrator(bool member = true) {
    TMemoryStream ids;
    if (member) WriteI32(ids, kAdministrationGroup);
    Client.Memberships.Merge({kMe, ids.TakeData()});
  }
  // Unlike the new-account form, this one gets no user list of its own: the users, the groups and
  // the server configuration come with the client.
  std::unique_ptr<TConfigForm> Form(bool local = false) {
    auto form = std::make_unique<TConfigForm>();
    form->SetSettings(&Settings);
    form->SetClient(&Client);
    form->SetConnectedToLocalServer(local);
    return form;
  }

  using TOutcome = TConfigOkOutcome;
  static TOutcome PressOk(TConfigForm& form, const std::function<void(TConfigForm&)>& fill) {
    return PressConfigOk(form, fill);
  }

  // The pointers lead into the packets held by Client.Sent and are good only until a test clears
  // it.
  std::vector<TRPCData*> SentOf(uint16_t function) {
    std::vector<TRPCData*> out;
    for (auto& packet : Client.Sent)
      if (packet->Function() == function) out.push_back(packet.get());
    return out;
  }
  // The user records sent, with the password each carried.
  std::vector<std::pair<TEnumUser, std::string>> UserUpdates() {
    std::vector<std::pair<TEnumUser, std::string>> out;
    for (TRPCData* packet : SentOf(opUserUpdate)) {
      TEnumUser user;
      EXPECT_TRUE(LoadBlockFromStr(packet->GetStr(), TEnumUser::Tag,
                                   [&user](TStream& s, uint16_t v) { user.ReadFromStream(s, v); }));
      // A packet's strings are read in the order they were written: first the record, here the
      // password. Reading moves on through the packet, so a test keeps the result instead of
      // asking a second time.
      out.emplace_back(user, packet->GetStr());
    }
    return out;
  }
  std::vector<TServerConfig> ConfigUpdates() {
    std::vector<TServerConfig> out;
    for (TRPCData* packet : SentOf(opServerConfigUpdate)) {
      TServerConfig config;
      // The block is read under the record's own tag, so a packet holding some other record fails
      // here and does not yield a half-filled configuration.
      EXPECT_TRUE(LoadBlockFromStr(packet->GetStr(), TServerConfig::Tag,
                                   [&config](TStream& s, uint16_t v) { config.ReadFromStream(s, v); }));
      out.push_back(config);
    }
    return out;
  }
  static bool TabShown(const TConfigForm& form, QWidget* page) {
    return form.pcConfig->isTabVisible(form.pcConfig->indexOf(page));
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TPacketCapturingClient Client;
  TSettings Settings;
};

TEST_F(ConfigOptions, FieldsShowTheUserRecordTheSettingsAndTheServerConfiguration) {
  TEnumUser me = Client.User;
  me.Flags = ufBlindCopyToSelf | ufCheckDefaultBrowser;  // no resume: "Disable Project Resume" ticked
  // These two are stored counting from 1: the second entry of the tab list is saved as 2. 0
  // therefore names no entry, and the boxes fall back to "Start+Explore Page" and "Medium".
  me.OpeningTab = 0;
  me.TabFontSize = 0;
  me.IdleMinutes = 25;
  me.SignatureFile = "/home/ada/ada.sig";
  AddUser(me);
  // Both mail choices are stored from 1 as well, so 1 is the first encoding and 2 the second
  // character set.
  Settings.EncodeType = 1;
  Settings.CharSet = 2;
  // 25 * 1048576 bytes, which the field shows as 25.
  Settings.CacheLimit = 26214400;
  Settings.AutoLogin = true;
  Client.ServerConfig.Limits = {0, 0, 0, 0};  // off: the built-in limits show
  // No minutes and no currency symbol stand for a server that has not been set up; the fields then
  // offer 15 and "$".
  Client.ServerConfig.BillingUnitMinutes = 0;
  Client.ServerConfig.CurrencySymbol.clear();
  Client.ServerConfig.Flags = scfLocalOnly;
  // "ada" is no administrator here, so the server's fields are filled although she cannot see
  // them. text() and isChecked() can be read from hidden fields.
  auto form = Form(true);
  form->show();
  EXPECT_EQ(form->edtName->text().toStdString(), "Ada Fairweather");
  EXPECT_EQ(TConfigForm::InputMark(form->edtName), 1);
  EXPECT_EQ(form->edtUserName->text().toStdString(), "ada");
  EXPECT_EQ(form->cboOpeningTab->currentText().toStdString(), "Start+Explore Page");
  EXPECT_EQ(form->cboTabFontSize->currentText().toStdString(), "Medium");
  EXPECT_TRUE(form->chkDisableAutoResume->isChecked());
  EXPECT_TRUE(form->chkEmailBCCToSelf->isChecked());
  EXPECT_FALSE(form->chkInternalEmail->isChecked());
  EXPECT_TRUE(form->chkDefBrowser->isChecked());
  EXPECT_FALSE(form->chkTightFocus->isChecked());
  EXPECT_EQ(form->edtSigFile->text().toStdString(), "/home/ada/ada.sig");
  EXPECT_EQ(form->edtInactivityTimeout->text().toStdString(), "25");
  EXPECT_EQ(form->edtCacheSize->text().toStdString(), "25");
  EXPECT_EQ(form->edtSMTPServer->text().toStdString(), "127.0.0.1");
  EXPECT_EQ(form->cboEncodeType->currentText().toStdString(), "UUEncode");
  EXPECT_EQ(form->cboCharSet->currentText().toStdString(), "ISO 8859");
  EXPECT_TRUE(form->chkAutoLogin->isChecked());
  EXPECT_EQ(form->editBillingUnitTime->text().toStdString(), "15");
  EXPECT_EQ(form->editCurrencySymbol->text().toStdString(), "$");
  EXPECT_EQ(form->cbDigitsAfterDec->currentText().toStdString(), "2");
  EXPECT_EQ(form->edtNavHistoryLimit->text().toStdString(), "10000");
  // 10000000 / 1048576 is about 9.54, so cutting off the fraction would show 9.
  EXPECT_EQ(form->edtResourcesLimit->text().toStdString(), "10");  // 10,000,000 bytes, rounded
  EXPECT_EQ(form->edtSnippetsLimit->text().toStdString(), "5");
  EXPECT_TRUE(form->chkLockoutRemote->isChecked());
  // No account of its own to make: neither passwords nor the charge show.
  EXPECT_FALSE(form->edtPassword->isVisible());
  EXPECT_FALSE(form->editBillingUnitCost->isVisible());
  // The digits-only fields take no letters.
  form->edtInactivityTimeout->clear();
  QTest::keyClicks(form->edtInactivityTimeout, "1a2");
  EXPECT_EQ(form->edtInactivityTimeout->text().toStdString(), "12");
  form->hide();

  // An empty mail server shows its prompt, which entering the field clears.
  Settings.SMTPServer.clear();
  // Showing the form again fills it from Settings anew. The form keeps a pointer to the object, so
  // the change made while it was hidden is picked up.
  form->show();
  EXPECT_EQ(form->edtSMTPServer->text().toStdString(), TConfigForm::kSmtpPrompt);
  // A field on a page that is not the current one is hidden and cannot take the focus.
  form->SelectPage(cpSetup);
  form->edtSMTPServer->setFocus();
  QApplication::processEvents();
  // Whether the focus really arrives depends on the window becoming active, which not every test
  // platform grants, so the check is made only when it did.
  if (form->edtSMTPServer->hasFocus()) EXPECT_TRUE(form->edtSMTPServer->text().isEmpty());
  form->hide();
}

TEST_F(ConfigOptions, WhatEachUserSeesOfTheSetupAndBlockedUrlPages) {
  struct TCase {
    const char* Label;
    bool Administrator;
    bool Local;
    bool Lockout, Billing, ServerStatus, BlockedUrls;
  };
  // The lockout box needs both an administrator and the local server. Billing, limits, server
  // status and the blocked pages need only the administrator, and being on the local server gives
  // a plain user none of them.
  const TCase cases[] = {
      {"administrator on the local server", true, true, true, true, true, true},
      {"administrator on another server", true, false, false, true, true, true},
      {"plain user on the local server", false, true, false, false, false, false},
  };
  for (const TCase& c : cases) {
    // The rows share one client, so the last one has to take back the membership the first two
    // gave.
    MakeAdministrator(c.Administrator);
    auto form = Form(c.Local);
    form->show();
    // The page has to be the current one, or isVisible() would be false for all its controls,
    // whatever the user's rights.
    form->SelectPage(cpSetup);
    EXPECT_TRUE(TabShown(*form, form->tsSetup)) << c.Label;
    EXPECT_TRUE(TabShown(*form, form->tsPreferences)) << c.Label;
    EXPECT_EQ(form->chkLockoutRemote->isVisible(), c.Lockout) << c.Label;
    EXPECT_EQ(form->gbBilling->isVisible(), c.Billing) << c.Label;
    EXPECT_EQ(form->gbLimits->isVisible(), c.Billing) << c.Label;
    EXPECT_EQ(form->btnServer->isVisible(), c.ServerStatus) << c.Label;
    EXPECT_TRUE(form->chkAutoLogin->isVisible()) << c.Label;
    EXPECT_EQ(TabShown(*form, form->tsBlockedUrls), c.BlockedUrls) << c.Label;
    EXPECT_FALSE(TabShown(*form, form->tsWebSearch)) << "shown only with an engine table";
    form->hide();
  }
}

TEST_F(ConfigOptions, TheChecksOfEveryPageInTheirOrder) {
  struct TCase {
    const char* Label;
    std::function<void(TConfigForm&)> Change;
    std::string Message;  // "" = accepted
    const char* Focus;    // "field/page"
  };
  // The field is named by a pointer to member because the table is built before any form exists.
  // Only the text's address is kept, which is enough for literals and the static prompt.
  auto type = [](QLineEdit* TConfigForm::*field, const char* text) {
    return [field, text](TConfigForm& f) { TypeInto(f.*field, text); };
  };
  const std::string nav = "Navigation History limit - valid range is 1000 to 50000";
  const std::string resources = "Resource limit - valid range is 1 to 1000";
  const std::string snippets = "Snippets limit - valid range is 1 to 100";
  const std::string cache = "Invalid project cache size - valid range is 1 to 99 MB";
  const std::string timeout = "Invalid inactivity timeout - valid range is 1 to 9999";
  // Rows just inside and just outside each range fix its ends: 999 and 50001 are refused for the
  // history, 1000 and 50000 pass. "2e3" is refused there although it could be read as 2000, since
  // only digits count. The prompt typed out by hand is still no mail server. A billing time of 0
  // passes, but an empty one does not.
  const TCase cases[] = {
      {"as loaded", {}, "", ""},
      {"account before preferences",
       [](TConfigForm& f) {
         // Faults on two pages at once: the message about the first page shows that the account is
         // checked before the preferences.
         TypeInto(f.edtDesc, "");
         TypeInto(f.edtCacheSize, "0");
       },
       "Enter your user description e.g. your department or job title", "edtDesc/tsUser"},
      {"timeout empty", type(&TConfigForm::edtInactivityTimeout, ""), timeout, "edtInactivityTimeout/tsPreferences"},
      {"timeout 0", type(&TConfigForm::edtInactivityTimeout, "0"), timeout, "edtInactivityTimeout/tsPreferences"},
      {"timeout 9999", type(&TConfigForm::edtInactivityTimeout, "9999"), "", ""},
      {"cache 0", type(&TConfigForm::edtCacheSize, "0"), cache, "edtCacheSize/tsPreferences"},
      {"cache empty", type(&TConfigForm::edtCacheSize, ""), cache, "edtCacheSize/tsPreferences"},
      {"preferences before setup",
       [](TConfigForm& f) {
         // The same between the next two pages: the cache size is reported, and the history limit
         // on the Setup page is not reached.
         TypeInto(f.edtCacheSize, "0");
         TypeInto(f.edtNavHistoryLimit, "1");
       },
       cache, "edtCacheSize/tsPreferences"},
      {"no mail server", type(&TConfigForm::edtSMTPServer, "  "), "Enter an Outgoing (SMTP) Mail Server",
       "edtSMTPServer/tsSetup"},
      {"the mail server's prompt", type(&TConfigForm::edtSMTPServer, TConfigForm::kSmtpPrompt),
       "Enter an Outgoing (SMTP) Mail Server", "edtSMTPServer/tsSetup"},
      {"history 999", type(&TConfigForm::edtNavHistoryLimit, "999"), nav, "edtNavHistoryLimit/tsSetup"},
      {"history 50001", type(&TConfigForm::edtNavHistoryLimit, "50001"), nav, "edtNavHistoryLimit/tsSetup"},
      {"history no number", type(&TConfigForm::edtNavHistoryLimit, "2e3"), nav, "edtNavHistoryLimit/tsSetup"},
      {"history 1000", type(&TConfigForm::edtNavHistoryLimit, "1000"), "", ""},
      {"history 50000", type(&TConfigForm::edtNavHistoryLimit, "50000"), "", ""},
      {"resources 0", type(&TConfigForm::edtResourcesLimit, "0"), resources, "edtResourcesLimit/tsSetup"},
      {"resources 1001", type(&TConfigForm::edtResourcesLimit, "1001"), resources, "edtResourcesLimit/tsSetup"},
      {"resources 1000", type(&TConfigForm::edtResourcesLimit, "1000"), "", ""},
      {"snippets 0", type(&TConfigForm::edtSnippetsLimit, "0"), snippets, "edtSnippetsLimit/tsSetup"},
      {"snippets 101", type(&TConfigForm::edtSnippetsLimit, "101"), snippets, "edtSnippetsLimit/tsSetup"},
      {"snippets empty", type(&TConfigForm::edtSnippetsLimit, ""), snippets, "edtSnippetsLimit/tsSetup"},
      {"billing unit empty", type(&TConfigForm::editBillingUnitTime, ""), "Enter a Billing Unit Time",
       "editBillingUnitTime/tsSetup"},
      {"billing unit not a number", type(&TConfigForm::editBillingUnitTime, "x"),
       "Billing Unit Time must be within range 0..9999", "editBillingUnitTime/tsSetup"},
      {"billing unit negative", type(&TConfigForm::editBillingUnitTime, "-1"),
       "Billing Unit Time must be within range 0..9999", "editBillingUnitTime/tsSetup"},
      {"billing unit 0", type(&TConfigForm::editBillingUnitTime, "0"), "", ""},
      {"no currency", type(&TConfigForm::editCurrencySymbol, " "), "Enter a currency symbol",
       "editCurrencySymbol/tsSetup"},
      {"limits before billing",
       [](TConfigForm& f) {
         // The currency is spoiled first and the snippets limit second, yet the limit is reported:
         // the order is that of the checks and not that of typing.
         TypeInto(f.editCurrencySymbol, "");
         TypeInto(f.edtSnippetsLimit, "0");
       },
       snippets, "edtSnippetsLimit/tsSetup"},
  };
  // The rows for the Setup page need an administrator, as a plain user is not checked on the
  // server's settings.
  MakeAdministrator();
  for (const TCase& c : cases) {
    // The client is shared by all rows, so without this the counts below would include packets of
    // earlier ones.
    Client.Sent.clear();
    auto form = Form();
    const TOutcome outcome = PressOk(*form, [&c](TConfigForm& f) {
      if (c.Change) c.Change(f);
    });
    EXPECT_EQ(outcome.Accepted, c.Message.empty()) << c.Label;
    if (c.Message.empty()) {
      EXPECT_TRUE(outcome.Messages.empty()) << c.Label;
      // An accepted OK sends the user record exactly once, also for the "as loaded" row, where
      // nothing was changed.
      EXPECT_EQ(SentOf(opUserUpdate).size(), 1u) << c.Label;
      continue;
    }
    EXPECT_EQ(outcome.Messages, std::vector<std::string>{c.Message}) << c.Label;
    EXPECT_EQ(outcome.Focused, c.Focus) << c.Label;
    EXPECT_TRUE(Client.Sent.empty()) << c.Label << ": a refusal sends nothing";
  }
}

TEST_F(ConfigOptions, APlainUserIsNotCheckedOnTheServersSettings) {
  // Hidden from him, and never sent: whatever they hold passes.
  Settings.SMTPServer.clear();
  // A history limit of 5 and sizes of 0 lie below their ranges, and with the empty mail server
  // each would stop an administrator's OK.
  Client.ServerConfig.Limits = {1, 5, 0, 0};
  // Made for the local server on purpose: without the administrator's rights that changes nothing.
  auto form = Form(true);
  EXPECT_TRUE(PressOk(*form, [](TConfigForm& f) { TypeInto(f.edtName, "Ada F. Fairweather"); }).Accepted);
  EXPECT_TRUE(ConfigUpdates().empty());
  const auto users = UserUpdates();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].first.FullName, "Ada F. Fairweather");
  EXPECT_EQ(users[0].second, "") << "a record change carries no password";
  EXPECT_EQ(Settings.SMTPServer, "") << "the prompt is no server";
}

TEST_F(ConfigOptions, TheServerConfigurationIsSentOnlyWhenAValueChanged) {
  MakeAdministrator();
  // Unchanged: nothing to send.
  auto form = Form();
  ASSERT_TRUE(PressOk(*form, [](TConfigForm&) {}).Accepted);
  EXPECT_TRUE(ConfigUpdates().empty());
  // The limits typed; saving switches the limits on.
  Client.ServerConfig.Limits.LimitsOn = 0;
  form = Form();
  ASSERT_TRUE(PressOk(*form, [](TConfigForm& f) {
                TypeInto(f.edtNavHistoryLimit, "2000");
                TypeInto(f.edtResourcesLimit, "1000");
                TypeInto(f.edtSnippetsLimit, "1");
                TypeInto(f.editBillingUnitTime, "30");
                TypeInto(f.editCurrencySymbol, "EUR");
                // The list starts at no decimals, so index 0 is saved as 0.
                f.cbDigitsAfterDec->setCurrentIndex(0);
              }).Accepted);
  auto sent = ConfigUpdates();
  // The first OK sent no configuration, so Sent did not have to be cleared for this count to be
  // right.
  ASSERT_EQ(sent.size(), 1u);
  // The megabytes typed are turned back into bytes; the largest size allowed, 1000 * 1048576 =
  // 1048576000, still fits into 32 bits.
  EXPECT_EQ(sent[0].Limits, (TServerLimits{1, 2000, 1000 * kMB, 1 * kMB}));
  EXPECT_EQ(sent[0].BillingUnitMinutes, 30u);
  EXPECT_EQ(sent[0].CurrencySymbol, "EUR");
  EXPECT_EQ(sent[0].BillingDecimals, 0u);
  // Another server: its mail settings and lockout are not this computer's to set.
  EXPECT_EQ(sent[0].SmtpServer, "");
  EXPECT_EQ(sent[0].Flags, 0u);
}

TEST_F(ConfigOptions, OnTheLocalServerTheMailSettingsAndLockoutGoToTheServerToo) {
  MakeAdministrator();
  for (const bool lockout : {true, false}) {
    Client.Sent.clear();
    // Each round starts with the lockout the opposite of what it is to become, so the box has to
    // be clicked both ways. scfAllowGuests is a bit this page does not edit and has to come
    // through unchanged.
    Client.ServerConfig.Flags = lockout ? scfAllowGuests : scfAllowGuests | scfLocalOnly;
    auto form = Form(true);
    ASSERT_TRUE(PressOk(*form, [lockout](TConfigForm& f) {
                  // A mouse click reaches the lockout box only while its page is shown.
                  f.SelectPage(cpSetup);
                  TypeInto(f.edtSMTPServer, " 127.0.0.1 ");
                  // The list index is saved plus one: 0 becomes 1 for the encoding, and 1 becomes
                  // 2 for the character set.
                  f.cboEncodeType->setCurrentIndex(0);
                  f.cboCharSet->setCurrentIndex(1);
                  // A click toggles, so it is made only when the box differs from the wanted
                  // state.
                  if (f.chkLockoutRemote->isChecked() != lockout) Click(f.chkLockoutRemote);
                }).Accepted);
    const auto sent = ConfigUpdates();
    ASSERT_EQ(sent.size(), 1u) << lockout;
    EXPECT_EQ(sent[0].Flags, lockout ? scfAllowGuests | scfLocalOnly : scfAllowGuests) << "other bits kept";
    // The blanks typed around the name are gone.
    EXPECT_EQ(sent[0].SmtpServer, "127.0.0.1");
    EXPECT_EQ(sent[0].EncodeType, 1);
    EXPECT_EQ(sent[0].CharSet, 2);
    // On the local server the same mail choices go both to the server and into this installation's
    // settings.
    EXPECT_EQ(Settings.EncodeType, 1);
    EXPECT_EQ(Settings.CharSet, 2);
  }
}

TEST_F(ConfigOptions, TheCacheLimitIsStoredInBytes) {
  struct TCase {
    const char* Typed;
    int32_t Stored;  // 0: refused
  };
  // "99" is stored as 99 * 1048576 = 103809024. "100" ends as "10" in the field and is stored as
  // 10485760, so it is accepted and not refused as out of range.
  const TCase cases[] = {{"1", 1 * kMB}, {"99", 99 * kMB}, {"0", 0}, {"100", 10 * kMB}};  // a third digit is not taken
  for (const TCase& c : cases) {
    // 7 is no whole number of megabytes and cannot come out of the field, so finding it afterwards
    // proves that a refused OK stored nothing.
    Settings.CacheLimit = 7;
    auto form = Form();
    const TOutcome outcome = PressOk(*form, [&c](TConfigForm& f) { TypeInto(f.edtCacheSize, c.Typed); });
    EXPECT_EQ(outcome.Accepted, c.Stored != 0) << c.Typed;
    EXPECT_EQ(Settings.CacheLimit, c.Stored != 0 ? c.Stored : 7) << c.Typed;
  }
}

TEST_F(ConfigOptions, TheUserRecordGetsThePreferencesAndKeepsWhatTheAdministratorForced) {
  TEnumUser me = Client.User;
  // Two forced settings, one with the user's own flag set and one without, and ufDisabled as a
  // flag the dialog has no box for. ufResumeProject is absent, so "Disable Project Resume" starts
  // ticked.
  me.Flags = ufForcedTightFocus | ufTightFocus | ufForcedDefaultBrowserCheck | ufDisabled;
  me.LogonCount = 12;
  AddUser(me);
  auto form = Form();
  form->show();
  EXPECT_TRUE(form->chkTightFocus->isChecked());
  EXPECT_FALSE(form->chkTightFocus->isEnabled());
  EXPECT_TRUE(form->chkDefBrowser->isChecked()) << "forced on though the user's own flag is off";
  EXPECT_FALSE(form->chkDefBrowser->isEnabled());
  form->hide();
  ASSERT_TRUE(PressOk(*form, [](TConfigForm& f) {
                f.SelectPage(cpPreferences);
                Click(f.chkTightFocus);  // disabled: nothing changes
                f.cboOpeningTab->setCurrentIndex(1);
                f.cboTabFontSize->setCurrentIndex(2);
                Click(f.chkInternalEmail);
                // Unticks the box, which sets ufResumeProject in the saved record.
                Click(f.chkDisableAutoResume);
                TypeInto(f.edtInactivityTimeout, "45");
                TypeInto(f.edtSigFile, "/home/ada/short.sig");
              }).Accepted);
  const auto users = UserUpdates();
  ASSERT_EQ(users.size(), 1u);
  const TEnumUser& saved = users[0].first;
  // Starting from the four flags above, three are added: ufCheckDefaultBrowser, because the forced
  // tick is saved as the user's own choice, ufBuiltInMailto from the box clicked, and
  // ufResumeProject from the one unticked. ufTightFocus stays, as the click on the disabled box
  // had no effect.
  EXPECT_EQ(saved.Flags, ufForcedTightFocus | ufTightFocus | ufForcedDefaultBrowserCheck | ufCheckDefaultBrowser |
                             ufDisabled | ufBuiltInMailto | ufResumeProject)
      << "resume on (unticked), flags it does not edit kept";
  // The list index plus one again: 1 is saved as 2, and the font size index 2 as 3.
  EXPECT_EQ(saved.OpeningTab, 2);
  EXPECT_EQ(saved.TabFontSize, 3);
  EXPECT_EQ(saved.IdleMinutes, 45);
  EXPECT_EQ(saved.SignatureFile, "/home/ada/short.sig");
  EXPECT_EQ(saved.LogonCount, 12) << "the rest of the record as the list holds it";
  EXPECT_EQ(saved.UserName, "ada");
  EXPECT_EQ(users[0].second, "");
}

TEST_F(ConfigOptions, APromptIsNeverTakenForInput) {
  TEnumUser me = Client.User;
  // An empty description makes its field show the prompt, which must then be refused just like an
  // empty field.
  me.Description.clear();
  AddUser(me);
  auto form = Form();
  form->show();
  EXPECT_EQ(form->edtDesc->text().toStdString(), "< Your job title and department >");
  EXPECT_EQ(TConfigForm::InputMark(form->edtDesc), 0);
  form->hide();
  const TOutcome outcome = PressOk(*form, [](TConfigForm&) {});
  EXPECT_EQ(outcome.Messages, std::vector<std::string>{"Enter your user description e.g. your department or job title"});
  // Another user's login name is refused, one's own accepted.
  const TOutcome taken = PressOk(*form, [](TConfigForm& f) {
    TypeInto(f.edtDesc, "Optics");
    // "bob" is the other user, so the comparison ignores case here too. The description has to be
    // valid in this step, or its message could come instead.
    TypeInto(f.edtUserName, "BOB");
  });
  EXPECT_EQ(taken.Messages, std::vector<std::string>{"Specified user login name is unavailable - please choose another"});
  // Only the description is typed, yet the "BOB" of the previous try does no harm: opening the
  // form again fills it from the user record, which brings back "ada" and also empties the
  // description.
  EXPECT_TRUE(PressOk(*form, [](TConfigForm& f) { TypeInto(f.edtDesc, "Optics"); }).Accepted);
}

TEST_F(ConfigOptions, ServerStatusAsksTheOpenerEachTime) {
  MakeAdministrator();
  auto form = Form();
  int asked = 0;
  // The dialog opens no status window itself; it calls this function, and the count shows that the
  // button still works after its first use.
  form->OnServerStatus = [&asked] { ++asked; };
  form->show();
  form->SelectPage(cpSetup);
  QTest::mouseClick(form->btnServer, Qt::LeftButton);
  QTest::mouseClick(form->btnServer, Qt::LeftButton);
  EXPECT_EQ(asked, 2);
  form->hide();
}

TEST_F(ConfigOptions, ResetClearsTheCacheOnlyWhenTheUserSaysYes) {
  // The client gives the path, so the file lies where the dialog will look when it clears the
  // cache.
  const std::string file = Client.GetCacheFileName(7, "bmark");
  auto form = Form();
  form->show();
  form->SelectPage(cpPreferences);
  // "No" comes first and must leave the file alone, then "Yes" must remove it. The file is written
  // anew in each round, so the second result does not depend on the first.
  for (const auto [answer, kept] : {std::pair{QMessageBox::No, true}, std::pair{QMessageBox::Yes, false}}) {
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the button is clicked.
    std::ofstream(file) << "cached";
    std::string asked;
    // The answer has to be waiting before the click, because the click does not return until the
    // modal question is closed. The capture copies answer under its own name, as C++17 does not
    // let a lambda capture a structured binding directly.
    AnswerNextModal([&asked, answer = answer](QDialog& box) {
      asked = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(answer);
    });
    QTest::mouseClick(form->btnClearCache, Qt::LeftButton);
    EXPECT_EQ(asked, "Clear cache folder?");
    EXPECT_EQ(std::filesystem::exists(file), kept) << (kept ? "No" : "Yes");
  }
  form->hide();
}

TEST_F(ConfigOptions, ANewServerConfigurationReloadsTheSetupPage) {
  MakeAdministrator();
  auto form = Form();
  form->show();
  // A changed copy, so Client.ServerConfig keeps its old values and the new ones can reach the
  // form only through the record fired below.
  TServerConfig config = Client.ServerConfig;
  config.Limits.NavHistoryLimit = 4321;
  config.CurrencySymbol = "CHF";
  std::string record;
  // Packs the configuration with its tag and version into a string, the form in which the hook's
  // handler receives it.
  ASSERT_TRUE(SaveBlockToStr(kRecordVersion, TServerConfig::Tag,
                             [&config](TStream& s, uint16_t v) { config.WriteToStream(s, v); }, record));
  // The fields are checked on the next lines without running the event loop, so the form must have
  // reloaded by the time Fire() returns.
  Hub.Fire(chServerConfig, 0, record);
  EXPECT_EQ(form->edtNavHistoryLimit->text().toStdString(), "4321");
  EXPECT_EQ(form->editCurrencySymbol->text().toStdString(), "CHF");
  // A damaged record changes nothing.
  Hub.Fire(chServerConfig, 0, record.substr(0, 5));
  EXPECT_EQ(form->editCurrencySymbol->text().toStdString(), "CHF");
  form->hide();
}

}  // namespace

namespace {

// The Setup page of an administrator on this program's own server, on a
// real display, captured into test-artefacts (CTest label xvfb).
class ConfigOptionsOnDisplay : public ConfigOptions {};

TEST_F(ConfigOptionsOnDisplay, TheSetupPage) {
  // Without a real display there is nothing to capture, so the test is skipped and does not count
  // as failed.
  if (!ondisplay::OnDisplay()) GTEST_SKIP() << "needs CV_ON_DISPLAY and an X display";
  MakeAdministrator();
  Client.ServerConfig.Flags = scfLocalOnly;
  // An administrator on the local server is the one combination that sees the lockout box, so all
  // the fields listed below are on the page.
  auto form = Form(true);
  form->show();
  form->SelectPage(cpSetup);
  form->activateWindow();
  // Capturing before the window system has shown the window could give an empty picture, so a
  // timeout here ends the test.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QImage shot = ondisplay::Capture(*form);
  ondisplay::SaveArtefact(shot, "options-setup.png");
  // Every field of the page lies inside the dialog, with its text drawn.
  for (QWidget* field : std::initializer_list<QWidget*>{
           form->edtSMTPServer, form->cboEncodeType, form->cboCharSet, form->btnSMTPTest, form->editBillingUnitTime,
           form->editCurrencySymbol, form->cbDigitsAfterDec, form->edtNavHistoryLimit, form->edtResourcesLimit,
           form->edtSnippetsLimit, form->chkAutoLogin, form->chkLockoutRemote, form->btnServer}) {
    // A field's own position is relative to its parent, which may be a group box or page. Mapping
    // it to the dialog gives the coordinates that both the frame check and the picture use.
    const QRect area(field->mapTo(form.get(), QPoint(0, 0)), field->size());
    EXPECT_TRUE(form->rect().contains(area)) << field->objectName().toStdString();
    // Counts pixels with a grey value under 100 of 255 inside the field. A blank, light area has
    // none, so more than ten of them are taken as drawn text.
    const int dark = ondisplay::CountPixels(shot, area, [](QRgb p) { return qGray(p) < 100; });
    EXPECT_GT(dark, 10) << field->objectName().toStdString() << " shows its text";
  }
  EXPECT_TRUE(form->chkLockoutRemote->isChecked());
  form->hide();
}

}  // namespace

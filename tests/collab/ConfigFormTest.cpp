// The options dialog in its new-account mode: its page, fields, limits and
// prompts, the name the installation registered, the account checks with
// their messages in order (answered through the scripted answerer), and the
// fields it writes into a new account.
#include "ConfigFormRun.h"
#include "collab/FConfig.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <functional>
#include <string>

#include "core/OSettings.h"
#include "core/RegistryLists.h"
#include "core/records/EnumUser.h"
#include "core/records/ServerConfig.h"
#include "platform/Registry.h"
#include "ui/controls/CPassEdit.h"

namespace {

// The event goes straight to the field, so no window has to be active and the application's real
// focus does not move. sendEvent() returns after the field has handled the event, so its effect
// can be checked on the next line, and the event can live on the stack.
void Focus(QLineEdit* edit, QEvent::Type type) {
  QFocusEvent event(type, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit, &event);
}

// Types the text into the field as a user would: enter, type, leave.
void Type(QLineEdit* edit, const char* text) {
  // Entering must come before the text is set: it takes the prompt out of the field and, for a
  // password, switches to hidden echo, so that what follows counts as input.
  Focus(edit, QEvent::FocusIn);
  edit->setText(text);
  // Leaving an empty field brings its prompt back. Type(edit, "") therefore ends with the prompt
  // on show and no input, which is the state the "no name" and similar cases need.
  Focus(edit, QEvent::FocusOut);
}

// Starts each test with a fresh user list and settings object and no registered settings. Forms
// are handed the addresses of Settings and Users, so the tests keep them as locals, which are gone
// before the fixture is.
class ConfigForm : public ::testing::Test {
 protected:
  void SetUp() override {
    TRegistry reg(HKEY_CURRENT_USER);
    // The form's constructor offers a name found under this key, so a value left by an earlier
    // test would stand where the tests expect an empty name field with its prompt.
    reg.DeleteKey(std::string("\\") + kSettingsKey);
    auto add = [this](int32_t id, const char* name, uint16_t flags) {
      TEnumUser* user = Users.AddNew();
      user->Id = id;
      user->UserName = name;
      user->Flags = flags;
    };
    // One live and one deleted account: the login check must refuse the first name and let the
    // second be used again.
    add(3, "taken", 0);
    add(4, "gone", ufDeleted);
  }
  // A leftover answer means that a message box the test counted on never opened. Clearing the
  // answers here also keeps one from being given to a box in the next test.
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  // A new-account form (the first administrator unless told otherwise).
  std::unique_ptr<TConfigForm> NewAccountForm(bool administrator = true, int32_t editedId = 0) {
    auto form = std::make_unique<TConfigForm>();
    form->SetSettings(&Settings);
    // editedId names the account whose own login name does not count as taken. With 0, which is
    // neither of the fixture's users, "taken" is refused.
    form->SetUsers(&Users, editedId);
    form->SetAdministrationAccount(administrator);
    form->SetNewAccountMode(true);
    return form;
  }
  // Gives each field a value that passes, so that a case can spoil one field afterwards and the
  // message it gets can only come from that change.
  static void FillValid(TConfigForm& form) {
    Type(form.edtName, "Ada Fairweather");
    Type(form.edtUserName, "ada");
    Type(form.edtDesc, "Research");
    // The shortest address the check accepts has one character on each side of the "@"; "@b" and
    // "a@" are both refused.
    Type(form.edtEmail, "a@b");
    // This field starts at "0.00" instead of a prompt, so it is set directly, without the focus
    // events.
    form.editBillingUnitCost->setText("12.50");
    Type(form.edtPassword, "pw1");
    Type(form.edtRetypePassword, "pw1");
  }

  using TOutcome = TConfigOkOutcome;
  // The callback works on the open form before OK is pressed. The outcome holds whether the dialog
  // accepted, the messages it showed, and the focused field with its page as "field/page".
  static TOutcome PressOk(TConfigForm& form, const std::function<void(TConfigForm&)>& fill) {
    return PressConfigOk(form, fill);
  }

  TSettings Settings;
  TEnumUsers Users;
};

TEST_F(ConfigForm, NewAccountModeShowsTheUserPageOnly) {
  auto form = NewAccountForm();
  EXPECT_EQ(form->windowTitle().toStdString(), "Configuration");
  EXPECT_EQ(form->HelpContext(), TConfigForm::kHelpContext + 5);
  form->SetNewAccountMode(true);  // again: the help context grows once
  EXPECT_EQ(form->HelpContext(), TConfigForm::kHelpContext + 5);
  // isVisible() is true only while the window and all parents are shown. Without this call the
  // checks for hidden fields would pass for the wrong reason and those for visible ones would
  // fail.
  form->show();
  QTabWidget& pages = *form->pcConfig;
  EXPECT_TRUE(pages.isTabVisible(pages.indexOf(form->tsUser)));
  // The tab is asked, not the page widget: a page that is not the current one is hidden even when
  // its tab can be clicked.
  for (QWidget* page : {form->tsPreferences, form->tsSetup, form->tsBlockedUrls, form->tsWebSearch})
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(page))) << page->objectName().toStdString();
  EXPECT_EQ(pages.tabText(pages.indexOf(form->tsUser)).toStdString(), "User");
  EXPECT_EQ(form->tsUser->toolTip().toStdString(), "Specify your login settings");
  EXPECT_FALSE(form->chkAutoLogin->isVisible());
  EXPECT_FALSE(form->chkAutoLogin->isChecked());
  for (QWidget* w : std::initializer_list<QWidget*>{form->edtPassword, form->edtRetypePassword, form->lblPassword,
                                                    form->lblRetypePassword, form->editBillingUnitCost,
                                                    form->lblBillingUnit})
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_EQ(form->lblBillingUnit->text().toStdString(), "$ per 15 minute(s)");
  // Until a server configuration is loaded the label reads "$" and 15 minutes. Loading one into a
  // form that is already open must rewrite the label at once.
  TServerConfig config;
  config.BillingUnitMinutes = 30;
  config.CurrencySymbol = "EUR";
  form->LoadServerConfig(config);
  EXPECT_EQ(form->lblBillingUnit->text().toStdString(), "EUR per 30 minute(s)");
  form->hide();

  // A guest gives no billing charge; outside new-account mode no passwords.
  auto guest = NewAccountForm(false);
  guest->show();
  EXPECT_FALSE(guest->editBillingUnitCost->isVisible());
  EXPECT_FALSE(guest->lblBillingUnit->isVisible());
  EXPECT_TRUE(guest->edtPassword->isVisible());
  guest->hide();
  // A form that was given no settings, users or mode must still open, with the base help context
  // and without the account-only fields.
  TConfigForm options;
  options.show();
  EXPECT_EQ(options.HelpContext(), TConfigForm::kHelpContext);
  EXPECT_FALSE(options.edtPassword->isVisible());
  EXPECT_FALSE(options.editBillingUnitCost->isVisible());
  EXPECT_TRUE(options.pcConfig->isTabVisible(options.pcConfig->indexOf(options.tsSetup)));
  options.hide();
}

TEST_F(ConfigForm, FieldsKeepTheirLimitsHintsAndPrompts) {
  auto form = NewAccountForm();
  form->show();
  struct TField {
    QLineEdit* Edit;
    int Limit;
    const char* Prompt;
    const char* Hint;
  };
  // A nullptr skips that comparison. The e-mail prompt is then only required to be non-empty, and
  // the tool tip of the name is checked by its beginning after the loop.
  const TField fields[] = {
      {form->edtName, 25, "< Your full name (given and surname) >", nullptr},
      {form->edtUserName, 10, "< Your user login name >",
       "Specify your user name for login purposes (e.g. an abbreviation of your full name)"},
      {form->edtDesc, 64, "< Your job title and department >", "Specify your job title and/or department"},
      {form->edtEmail, 80, nullptr, "Type your email address, for notification and lost password purposes"},
      {form->edtPassword, 16, "< Choose password >", "Type your login password (case sensitive, up to 12 characters)"},
      {form->edtRetypePassword, 16, "< Re-type password >", "Retype your login password here to verify"},
  };
  for (const TField& f : fields) {
    const std::string name = f.Edit->objectName().toStdString();
    // Shown while empty, and never as input; a password prompt is plain text.
    if (f.Prompt) EXPECT_EQ(f.Edit->text().toStdString(), f.Prompt) << name;
    EXPECT_FALSE(f.Edit->text().isEmpty()) << name;
    // The mark is what tells a prompt from input, since both sit in the field's text: 0 while the
    // prompt shows or the field is empty, 1 once something has been entered.
    EXPECT_EQ(TConfigForm::InputMark(f.Edit), 0) << name;
    EXPECT_EQ(f.Edit->echoMode(), QLineEdit::Normal) << name;
    if (f.Hint) EXPECT_EQ(f.Edit->toolTip().toStdString(), f.Hint) << name;
    // Entering empties it; typing is limited; leaving it blank shows the prompt again.
    Focus(f.Edit, QEvent::FocusIn);
    EXPECT_TRUE(f.Edit->text().isEmpty()) << name;
    // The limit is read after entering because a prompt may be longer than it: "< Your user login
    // name >" has 24 characters in a field limited to 10, and setText() cuts at maxLength().
    EXPECT_EQ(f.Edit->maxLength(), f.Limit) << name;
    const bool password = f.Edit == form->edtPassword || f.Edit == form->edtRetypePassword;
    EXPECT_EQ(f.Edit->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal) << name;
    // 100 is more than the largest limit in the table (80), so each field has to cut it; the login
    // name, for example, keeps 10 characters.
    f.Edit->setText(QString(100, 'x'));
    EXPECT_EQ(f.Edit->text().size(), f.Limit) << name;
    EXPECT_EQ(TConfigForm::InputMark(f.Edit), 1) << name;
    Focus(f.Edit, QEvent::FocusOut);
    EXPECT_EQ(f.Edit->text().size(), f.Limit) << name;  // input stays
    // Entering a second time must not empty the field as the first time did, because it now holds
    // input. Only the clear() below takes the text out, and leaving then brings the prompt back.
    Focus(f.Edit, QEvent::FocusIn);
    f.Edit->clear();
    EXPECT_EQ(TConfigForm::InputMark(f.Edit), 0) << name;
    Focus(f.Edit, QEvent::FocusOut);
    if (f.Prompt) EXPECT_EQ(f.Edit->text().toStdString(), f.Prompt) << name;
  }
  EXPECT_TRUE(form->edtName->toolTip().startsWith("Type your given name and surname"));
  // Six characters hold 999999 but not 1000000, so plain digits cannot pass the upper bound of the
  // charge. The account checks reach it with "1e7", which is read as 10000000.
  EXPECT_EQ(form->editBillingUnitCost->maxLength(), 6);
  EXPECT_EQ(form->editBillingUnitCost->text().toStdString(), "0.00");
  EXPECT_EQ(form->editBillingUnitCost->toolTip().toStdString(),
            "Specify the charge per billing unit for project session time accrued by you");
  form->hide();
}

// The name is trimmed at its ends only. The login name takes the first letter of each
// blank-separated word in upper case: "ada de la fairweather" gives A, D, L, F. Two blanks in a
// row, as in "x-ray  bob", add no empty word, so the result is XB.
TEST_F(ConfigForm, TheRegisteredNameIsOfferedWithItsInitialsAsLoginName) {
  struct TCase {
    const char* Registered;
    const char* Name;
    const char* Login;
  };
  // The third row is UTF-8 and shows that letters outside ASCII are turned to upper case too. Its
  // literal is split before the "d" because a hex escape takes every hex digit that follows, and
  // "\xB6d" would be read as one number.
  const TCase cases[] = {
      {"  ada de la fairweather ", "ada de la fairweather", "ADLF"},
      {"x-ray  bob", "x-ray  bob", "XB"},      // a letter after "-" starts no word
      {"\xC3\xA9va \xC3\xB6" "d\xC3\xB6n", "\xC3\xA9va \xC3\xB6" "d\xC3\xB6n", "\xC3\x89\xC3\x96"},
      {"   ", "", ""},
  };
  for (const TCase& c : cases) {
    // The value has to be stored before the form is made, since the constructor reads it; no
    // setter is called on this form.
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, kSettingsKey, "Name", c.Registered));
    TConfigForm form;
    EXPECT_EQ(form.edtName->text().toStdString(), c.Name) << c.Registered;
    EXPECT_EQ(form.edtUserName->text().toStdString(), c.Login) << c.Registered;
    // An offered name counts as input, so the user can accept it without retyping. A registered
    // name of blanks leaves the field empty and unmarked.
    EXPECT_EQ(TConfigForm::InputMark(form.edtName), *c.Name ? 1 : 0) << c.Registered;
  }
}

TEST_F(ConfigForm, TheAccountChecksAndTheirMessagesInOrder) {
  // The tail that follows the refused address. A row puts a quote and the address in front, so
  // "@b" gives the full text beginning "@b" is an invalid email address.
  const std::string badEmail = "\" is an invalid email address - correct format is \"username@hostserver\"";
  struct TCase {
    const char* Label;
    std::function<void(TConfigForm&)> Change;
    std::string Message;  // "" = accepted
    // The field's name alone; the check appends "/tsUser", as all account fields are on that page.
    const char* Focus;
  };
  // Rows run in the order of the checks. " TAKEN " matches "taken", so the login name is compared
  // trimmed and without regard to case. The two password entries are compared as typed: "pw1 "
  // does not match "pw1", although blanks are dropped when the password is stored. On a mismatch
  // the focus goes back to the first password field, not to the second.
  const TCase cases[] = {
      {"valid", {}, "", ""},
      {"no name", [](TConfigForm& f) { Type(f.edtName, ""); }, "Enter your full name", "edtName"},
      {"blank name", [](TConfigForm& f) { Type(f.edtName, "   "); }, "Enter your full name", "edtName"},
      {"all empty, first only",
       [](TConfigForm& f) {
         // With four fields empty at once, a single message about the first one shows that
         // checking stops at the first failure.
         for (QLineEdit* e : {f.edtName, f.edtUserName, f.edtDesc, f.edtEmail}) Type(e, "");
       },
       "Enter your full name", "edtName"},
      {"no login", [](TConfigForm& f) { Type(f.edtUserName, " "); }, "Enter your user login name", "edtUserName"},
      {"login taken", [](TConfigForm& f) { Type(f.edtUserName, "taken"); },
       "Specified user login name is unavailable - please choose another", "edtUserName"},
      {"login taken, other case", [](TConfigForm& f) { Type(f.edtUserName, " TAKEN "); },
       "Specified user login name is unavailable - please choose another", "edtUserName"},
      {"login of a deleted user", [](TConfigForm& f) { Type(f.edtUserName, "gone"); }, "", ""},
      {"no description", [](TConfigForm& f) { Type(f.edtDesc, ""); },
       "Enter your user description e.g. your department or job title", "edtDesc"},
      {"no e-mail", [](TConfigForm& f) { Type(f.edtEmail, ""); },
       "Enter your email address for system notification and lost password purposes", "edtEmail"},
      {"@ first", [](TConfigForm& f) { Type(f.edtEmail, "@b"); }, "\"@b" + badEmail, "edtEmail"},
      {"@ last", [](TConfigForm& f) { Type(f.edtEmail, "a@"); }, "\"a@" + badEmail, "edtEmail"},
      {"no @", [](TConfigForm& f) { Type(f.edtEmail, "ab"); }, "\"ab" + badEmail, "edtEmail"},
      {"charge not a number", [](TConfigForm& f) { f.editBillingUnitCost->setText("x"); },
       "Enter a valid billing unit charge", "editBillingUnitCost"},
      {"charge empty", [](TConfigForm& f) { f.editBillingUnitCost->setText(""); }, "Enter a valid billing unit charge",
       "editBillingUnitCost"},
      {"charge below 0", [](TConfigForm& f) { f.editBillingUnitCost->setText("-1"); },
       "Billing unit charge must be between 0 and 1000000", "editBillingUnitCost"},
      {"charge above the limit", [](TConfigForm& f) { f.editBillingUnitCost->setText("1e7"); },
       "Billing unit charge must be between 0 and 1000000", "editBillingUnitCost"},
      {"charge 0", [](TConfigForm& f) { f.editBillingUnitCost->setText("0"); }, "", ""},
      {"charge 999999", [](TConfigForm& f) { f.editBillingUnitCost->setText("999999"); }, "", ""},
      {"no password", [](TConfigForm& f) { Type(f.edtPassword, ""); }, "Type a login password", "edtPassword"},
      {"blank password", [](TConfigForm& f) { Type(f.edtPassword, "  "); }, "Type a login password", "edtPassword"},
      {"not retyped", [](TConfigForm& f) { Type(f.edtRetypePassword, ""); }, "Retype your password to confirm",
       "edtRetypePassword"},
      {"retyped otherwise", [](TConfigForm& f) { Type(f.edtRetypePassword, "pw2"); },
       "Specified password entries do not match - please re-enter", "edtPassword"},
      {"retyped with a trailing blank", [](TConfigForm& f) { Type(f.edtRetypePassword, "pw1 "); },
       "Specified password entries do not match - please re-enter", "edtPassword"},
  };
  for (const TCase& c : cases) {
    // Each row gets its own form, so text or focus left by a refusal cannot reach the next row.
    auto form = NewAccountForm();
    const TOutcome outcome = PressOk(*form, [&c](TConfigForm& f) {
      FillValid(f);
      // Applied after the valid values, which would otherwise overwrite it. The "valid" row has no
      // change, and calling an empty std::function would throw.
      if (c.Change) c.Change(f);
    });
    EXPECT_EQ(outcome.Accepted, c.Message.empty()) << c.Label;
    if (c.Message.empty()) {
      EXPECT_TRUE(outcome.Messages.empty()) << c.Label;
      continue;
    }
    // The whole list is compared, so a second message after the expected one fails the row too.
    EXPECT_EQ(outcome.Messages, std::vector<std::string>{c.Message}) << c.Label;
    EXPECT_EQ(outcome.Focused, std::string(c.Focus) + "/tsUser") << c.Label;
  }
}

TEST_F(ConfigForm, APromptIsNeverTakenForInput) {
  auto form = NewAccountForm();
  const TOutcome outcome = PressOk(*form, [](TConfigForm&) {});  // nothing typed: every field shows its prompt
  EXPECT_FALSE(outcome.Accepted);
  EXPECT_EQ(outcome.Messages, std::vector<std::string>{"Enter your full name"});
  TEnumUser user;
  // Called in spite of the refusal, because the writing has to leave prompts out by itself and not
  // rely on the checks before it. The fields come out empty, not with text such as "< Your full
  // name (given and surname) >".
  form->ApplyUserFields(user);
  EXPECT_EQ(user.FullName, "");
  EXPECT_EQ(user.Description, "");
  EXPECT_EQ(user.Password, "");
}

TEST_F(ConfigForm, ABillingChargeIsCheckedOnlyWhileItIsShown) {
  auto guest = NewAccountForm(false);
  const TOutcome outcome = PressOk(*guest, [](TConfigForm& f) {
    FillValid(f);
    // No number, and refused for an administrator. A guest does not see the field, so it must
    // neither block OK nor reach the record, whose charge stays 0.
    f.editBillingUnitCost->setText("x");
  });
  EXPECT_TRUE(outcome.Accepted);
  TEnumUser user;
  guest->ApplyUserFields(user);
  EXPECT_EQ(user.BillingUnitCost, 0.0f);
}

TEST_F(ConfigForm, TheEditedUsersOwnLoginNameIsAccepted) {
  // 3 is the id of the user "taken". Without this exception an existing account could not be saved
  // under its own login name.
  auto form = NewAccountForm(true, 3);
  EXPECT_TRUE(PressOk(*form, [](TConfigForm& f) {
                FillValid(f);
                Type(f.edtUserName, "taken");
              }).Accepted);
}

TEST_F(ConfigForm, ApplyUserFieldsWritesTheAccountAsTyped) {
  auto form = NewAccountForm(true, 0);
  form->show();
  Type(form->edtName, "  Ada Fairweather ");
  Type(form->edtUserName, " ada ");
  Type(form->edtDesc, " Research ");
  Type(form->edtEmail, " a@b ");
  form->editBillingUnitCost->setText("12.5");
  Type(form->edtPassword, " pw1 ");
  Type(form->edtRetypePassword, " pw1 ");
  TEnumUser user;
  // Id and flags get values beforehand to show which of them is overwritten: the id becomes the 0
  // the form was made with, the flags stay.
  user.Id = 99;
  user.Flags = ufTightFocus;
  form->ApplyUserFields(user);
  EXPECT_EQ(user.Id, 0);
  // Blanks around the full name and the login name are dropped, while the description and the
  // e-mail address keep theirs.
  EXPECT_EQ(user.FullName, "Ada Fairweather");
  EXPECT_EQ(user.UserName, "ada");
  EXPECT_EQ(user.Description, " Research ");
  EXPECT_EQ(user.Email, " a@b ");
  EXPECT_FLOAT_EQ(user.BillingUnitCost, 12.5f);
  EXPECT_EQ(user.Password, "pw1");     // as the logon dialog will send it
  EXPECT_EQ(user.Flags, ufTightFocus);  // nothing more in new-account mode
  form->hide();
}

}  // namespace

/*
 * Checks the browser security settings as a dialog form, as a stored byte record and as a command
 * run against a host. SetSecurityManager loads the form's items from a settings object, and accept
 * writes them back into that same object, so the form tests read the result straight from their
 * local variable. The command test uses a recording host and queues the answer to the modal dialog
 * first, because ShowSecuritySettings returns only once the dialog has been answered.
 */
#include "browser/viewer/FSecuritySettings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <vector>

#include "browser/viewer/SecuritySettingsCommand.h"
#include "core/records/UserGUI.h"

namespace {

// SecurityManager and UserGui hand out references, so what the command changes is read afterwards
// from the public fields. Applied keeps a copy per call, which shows both how often settings were
// applied and with which values.
class TSecurityHostRecorder : public ISecuritySettingsHost {
 public:
  TSecuritySettings& SecurityManager() override { return Settings; }
  TUserGUI& UserGui() override { return Gui; }
  void ApplyEngineSettings(const TSecuritySettings& settings) override { Applied.push_back(settings); }
  void RepaintStatusBar() override { ++Repaints; }

  TSecuritySettings Settings;
  TUserGUI Gui;
  std::vector<TSecuritySettings> Applied;
  int Repaints = 0;
};

}  // namespace

// "Ask" has no item: both scripting items stay clear, and OK then writes
// "refused" rather than keeping a value the user never saw.
TEST(SecuritySettings, ScriptingAskLoadsUncheckedAndSavesRefused) {
  TSecuritySettings settings;
  settings.UseIESettings = false;
  settings.Scripting = kUrlActionAsk;
  settings.ShowBlockedMessages = false;
  settings.Java = jpMedium;
  settings.ActiveX = kUrlActionDisallow;
  TSecuritySettingsForm form;
  form.SetSecurityManager(&settings);
  EXPECT_FALSE(form.Checked(snScriptingEnable));
  EXPECT_FALSE(form.Checked(snScriptingDisable));
  // The item states the opposite of the field: ShowBlockedMessages = false ticks the "silent"
  // item.
  EXPECT_TRUE(form.Checked(snBlockedSilent));
  EXPECT_TRUE(form.Checked(snJavaMedium));
  EXPECT_TRUE(form.Checked(snActiveXDisable));
  form.accept();
  EXPECT_EQ(settings.Scripting, kUrlActionDisallow);
  EXPECT_FALSE(settings.ShowBlockedMessages);
  EXPECT_EQ(settings.Java, jpMedium);
  EXPECT_EQ(settings.ActiveX, kUrlActionDisallow);
}

TEST(SecuritySettings, EveryJavaValueAndRadioItemsExcludeEachOther) {
  for (int32_t java : {jpProhibit, jpHigh, jpMedium, jpLow, jpCustom}) {
    TSecuritySettings settings;
    settings.Java = java;
    TSecuritySettingsForm form;
    form.SetSecurityManager(&settings);
    form.accept();
    EXPECT_EQ(settings.Java, java);
  }
  TSecuritySettings settings;
  TSecuritySettingsForm form;
  form.SetSecurityManager(&settings);
  // Default settings leave the outline disabled, yet an item set from code still takes effect and
  // is saved by accept.
  form.SetChecked(snScriptingDisable, true);
  EXPECT_FALSE(form.Checked(snScriptingEnable));
  form.SetChecked(snPopupsDisable, true);
  form.accept();
  EXPECT_EQ(settings.Scripting, kUrlActionDisallow);
  EXPECT_TRUE(settings.BlockPopups);
}

TEST(SecuritySettings, TickedBoxDisablesOutlineInButtonFace) {
  TSecuritySettings settings;  // the engine's defaults
  TSecuritySettingsForm form;
  form.SetSecurityManager(&settings);
  EXPECT_EQ(form.UseDefaultBox()->text().toStdString(), "Use the browser engine's default security settings");
  EXPECT_EQ(form.UseDefaultBox()->toolTip().toStdString(),
            "Tick to use the browser engine's default settings, untick to use settings below");
  const QColor face = QPalette().color(QPalette::Button);
  const QColor window = QPalette().color(QPalette::Base);
  // If the theme gave both roles one colour, the palette checks below could not tell the disabled
  // outline from the enabled one.
  ASSERT_NE(face, window);
  EXPECT_FALSE(form.Outline()->isEnabled());
  EXPECT_EQ(form.Outline()->palette().color(QPalette::Base), face);
  form.UseDefaultBox()->setChecked(false);
  EXPECT_TRUE(form.Outline()->isEnabled());
  EXPECT_EQ(form.Outline()->palette().color(QPalette::Base), window);
  // The engine has no ActiveX or Java: shown, but not to be changed.
  EXPECT_TRUE(form.Node(snActiveX)->isDisabled());
  EXPECT_TRUE(form.Node(snJava)->isDisabled());
  EXPECT_FALSE(form.Node(snScripting)->isDisabled());
  form.accept();
  EXPECT_FALSE(settings.UseIESettings);
}

TEST(SecuritySettings, RecordRoundTripsAndBrokenOneChangesNothing) {
  TSecuritySettings settings{false, false, kUrlActionDisallow, kUrlActionAsk, jpCustom, true};
  std::string record;
  ASSERT_TRUE(SaveSecuritySettings(settings, record));
  // Envelope (8 bytes) then u8, u8, i32, i32, i32, u8.
  ASSERT_EQ(record.size(), 8u + 15u);
  // Integers are stored low byte first, and the differing values 2, 1 and 4 would expose swapped
  // fields. The length 15 is required: the literal starts with a zero byte and would otherwise
  // give an empty string.
  EXPECT_EQ(record.substr(8), std::string("\0\0\2\0\0\0\1\0\0\0\4\0\0\0\1", 15));
  TSecuritySettings read;
  ASSERT_TRUE(LoadSecuritySettings(record, read));
  EXPECT_EQ(read, settings);
  TSecuritySettings kept;
  // Cutting 3 of the 15 data bytes removes the last flag and half of the third integer. The four
  // fields before them are still complete, but none may reach `kept`: a load takes over everything
  // or nothing.
  EXPECT_FALSE(LoadSecuritySettings(record.substr(0, record.size() - 3), kept));
  EXPECT_EQ(kept, TSecuritySettings());
  EXPECT_TRUE(LoadSecuritySettings("", kept));
}

TEST(SecuritySettings, OkStoresRecordInGuiAndAppliesCancelOnlyRepaints) {
  TSecurityHostRecorder host;
  host.Settings.UseIESettings = false;
  AnswerNextModal(QDialog::Rejected);
  EXPECT_FALSE(ShowSecuritySettings(host));
  EXPECT_TRUE(host.Gui.SecuritySettings().empty());
  EXPECT_TRUE(host.Applied.empty());
  EXPECT_EQ(host.Repaints, 1);

  AnswerNextModal([](QDialog& form) {
    // The cast is unchecked, so this answer must meet the security dialog and no other; queued
    // answers are used in order.
    auto& dialog = static_cast<TSecuritySettingsForm&>(form);
    dialog.SetChecked(snPopupsDisable, true);
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_TRUE(ShowSecuritySettings(host));
  EXPECT_EQ(host.Repaints, 2);
  ASSERT_EQ(host.Applied.size(), 1u);
  EXPECT_TRUE(host.Applied[0].BlockPopups);
  TSecuritySettings stored;
  ASSERT_TRUE(LoadSecuritySettings(host.Gui.SecuritySettings(), stored));
  EXPECT_EQ(stored, host.Settings);
  EXPECT_TRUE(stored.BlockPopups);
  // Zero answers left over means both queued ones were used, one dialog per call.
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST(SecuritySettings, HelpShowsTheDialogsOwnHelpPage) {
  TSecuritySettingsForm form;
  std::vector<int> asked;
  // Comparing the whole list below also catches a second help call from a single click.
  form.OnHelp = [&](int context) { asked.push_back(context); };
  ASSERT_NE(form.HelpButton(), nullptr);
  form.HelpButton()->click();
  EXPECT_EQ(asked, std::vector<int>{30400});
  EXPECT_FALSE(form.isVisible()) << "help leaves the dialog as it was";
}

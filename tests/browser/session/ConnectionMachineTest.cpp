/*
 * Drives a TConnectionMachine on fake ports and checks, input by input, what it asks of the
 * outside world and which state it ends in. A test brings the machine into a state with Reach,
 * sends inputs with Feed, and then reads the logs in the shared fake: the calls made, the states
 * announced, the hub messages and the steps posted. A posted step is only recorded, so a test that
 * wants it to run feeds ciStep itself. The fake's hooks feed further inputs while a dialog or
 * question is open, which is how the re-entrancy tests work. Settings, command line and fake
 * answers must be in place before the step that uses them.
 */
#include "browser/session/ConnectionMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fmt/ranges.h>
#include <memory>

#include "FakeConnectionPorts.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/VersionedRecord.h"

namespace {

using connection_fakes::TFakePorts;
using Calls = std::vector<std::string>;

// Packs an error the way the machine receives it as input text. Tests compare the result by code
// and message, as in "Report(2103:)" for code 2103 with an empty message; the middle field stays
// 0.
std::string ErrorText(uint16_t code, const std::string& text) { return ErrorRecToStr({code, 0, text}); }

// Builds the text for ciServerInfo. The build number decides whether the machine accepts the
// server (15 is refused, 16 taken) and the session number is what SetSessionHandle must receive.
// The version text matters when the server is refused, because the report quotes it.
std::string ServerInfoText(uint16_t build, uint32_t session, const std::string& version = "7.1") {
  TRPCServerInfo info;
  info.Build = build;
  info.Session = session;
  info.VersionText = version;
  std::string out;
  // The record writes its own body through the callback, in the version handed to it, and
  // SaveBlockToStr wraps that body with the tag. The text therefore takes the form of a saved
  // block and not of bare fields.
  SaveBlockToStr(kRecordVersion, TRPCServerInfo::Tag, [&info](TStream& s, uint16_t v) { info.WriteToStream(s, v); },
                 out);
  return out;
}

// A machine on fake ports, with stored credentials for "srv", and the inputs
// that bring it into each state.
class ConnectionMachineF : public testing::Test {
 protected:
  // With a server, user name, password and automatic logon all set, the machine connects and logs
  // on without a dialog. Tests that want the dialog take one of these away, most often the
  // password. The dialog answers repeat the same values, so a dialog that does appear on the way
  // to a state changes nothing.
  ConnectionMachineF() {
    settings.RemoteServer = "srv";
    settings.UseLocalServer = false;
    settings.Username = "ann";
    settings.Password = "pw";
    settings.AutoLogin = true;
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    fake.FirstUserAnswer = {"rec", "root", "pw2"};
  }
  // Builds the machine on first use, so a test can still change settings, arguments and fake
  // answers beforehand. After machine.reset() the next call builds a fresh one in the start state
  // and points the fake at it again.
  TConnectionMachine& Machine() {
    if (!machine) {
      machine = std::make_unique<TConnectionMachine>(fake.Ports(), settings, cmdLine);
      fake.Machine = machine.get();
    }
    return *machine;
  }
  // Sends one input straight into the machine and builds the machine if there is none yet. The
  // hooks call it too, from inside a step that is still running, so it has to work when nested.
  void Feed(int32_t code, const std::string& text = {}, intptr_t data = 0) {
    Machine().ConnectionStep(code, data, text);
  }
  // Brings the machine into `state` by the inputs that lead there.
  void Reach(int state) {
    // States are reached through one another, so a fault in an early transition makes the later
    // ones fail as well. For example csReconnecting goes through start, connecting, connected,
    // logging on, logged on and switching server, and then gets ciLoggedOff.
    switch (state) {
      case csStart: Machine(); break;
      case csNeedLogon:
        // With no remote server set, the start step has nothing to connect to and moves on to ask
        // for a logon. The name is put back afterwards so that later steps and later passes of a
        // loop find the usual settings.
        settings.RemoteServer.clear();
        Feed(ciStep);
        settings.RemoteServer = "srv";
        break;
      case csConnecting: Feed(ciStep); break;
      case csConnected:
        Reach(csConnecting);
        Feed(ciConnected, "connected");
        break;
      case csLoggingOn:
        Reach(csConnected);
        Feed(ciLogonPlease);
        break;
      case csLoggedOn:
        Reach(csLoggingOn);
        Feed(ciLoggedOn, "user", 7);
        break;
      case csRelogging:
        Reach(csLoggedOn);
        Feed(crChangeLogon);
        break;
      case csSwitchingServer:
        Reach(csLoggedOn);
        // A server name that differs from the current one turns the change of logon into a change
        // of server. The answer stays in the fake, which is why the rows for states 8 and 10
        // expect Connect(other), and why loops set the dialog answer anew on each pass.
        fake.DialogAnswer.ServerName = "other";
        Feed(crChangeLogon);
        break;
      case csLoggingOffToClose:
        Reach(csLoggedOn);
        Feed(crLogoffAndClose);
        break;
      case csReconnecting:
        Reach(csSwitchingServer);
        Feed(ciLoggedOff);
        break;
      case csDisconnectingToClose:
        Reach(csLoggingOffToClose);
        Feed(ciLoggedOff);
        break;
      case csDisconnectingToLogon:
        // Cancel on an open connection disconnects and leads back to the logon, while the close
        // request used for csLoggingOffToClose leads to the end of the program.
        Reach(csConnected);
        Feed(crCancel);
        break;
      case csClosing:
        Reach(csNeedLogon);
        Feed(crLogoffAndClose);
        break;
    }
    // A failed ASSERT leaves this function but not the calling test, which then goes on from the
    // wrong state. When Reach reports a failure, later failures in the same test may simply follow
    // from it.
    ASSERT_EQ(machine->State(), state);
    // Drops what was logged on the way here, so that a test sees just the effects of its own
    // inputs. The fake's answers and the status window stay as they are, which is why many
    // expectations begin with StatusOff.
    fake.ClearLogs();
  }

  // The machine is built from the three members above it and is declared last, so it is destroyed
  // first, while they still exist.
  TSettingsValues settings;
  TCmdLine cmdLine{std::vector<std::string>{}};
  TFakePorts fake;
  std::unique_ptr<TConnectionMachine> machine;
};

// An error record with an empty message: Report stays silent, Report! shows it.
const std::string kQuietError = ErrorText(2103, "");
// Build 16 is accepted, and 77 comes back in the table as SetSessionHandle(77).
const std::string kInfo16 = ServerInfoText(16, 77);

// One transition: in State, Input with Text must produce exactly the calls in Expected, in that
// order, and leave the machine in Next.
struct TRow {
  int State;
  int32_t Input;
  std::string Text;
  Calls Expected;
  int Next;
  // Fires means the new state is announced once and no step is posted. FiresAndSteps adds one
  // posted step. Quiet means neither, as for a start step that goes straight into connecting.
  enum { Fires, FiresAndSteps, Quiet } End;
};

// These texts contain the fixture's names: srv and ann from the settings, root from the first-user
// answer. A change to those values has to be made here too.
const char kStarting[] = "Status(Corvallumen Browser starting)";
const char kLoggingInto[] = "Status(Logging into srv server as ann)";
const char kCreating[] = "Status(Creating new user root on srv server)";
const char kLoggingOff[] = "Status(Logging off from server (storing unsaved data...))";

// States are written as numbers: 1 asks for a logon, 3 is connected, 5 is logging on, 6 is logged
// on and 13 is closing. State 4 has no rows. As an example, state 6 with crChangeLogon shows the
// dialog; its answer names the same server, so the session asks CanLogoff, logs off, shows the
// status again and waits in state 7 for ciLoggedOff before logging on anew.
const std::vector<TRow>& TableRows() {
  // StatusOn or StatusOff appears in a row only where the window really changes. State 3 is
  // reached with the window up, so a direct logon just changes its text, while a dialog takes it
  // down first and a new text brings it back. Closes that were asked for, in states 10 to 12,
  // leave the window alone; an unexpected close in states 7 to 9 takes it down.
  static const std::vector<TRow> rows = {
      {0, ciStep, "", {"StatusOn", kStarting, "Connect(srv)"}, 2, TRow::Quiet},
      {0, ciProgress, "dialling", {"StatusOn", "Status(dialling)"}, 0, TRow::Fires},
      {1, ciStep, "", {"StatusOff", "ShowLogonDialog", "Connect(srv)"}, 2, TRow::Fires},
      {1, crLogoffAndClose, "", {}, 13, TRow::FiresAndSteps},
      {2, ciClosed, kQuietError, {"StatusOff", "AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {2, ciProgress, "dialling", {"Status(dialling)"}, 2, TRow::Fires},
      {2, ciConnected, "up", {"Status(up)", "AfterConnect"}, 3, TRow::Fires},
      {2, crLogoffAndClose, "", {"Disconnect"}, 11, TRow::Fires},
      {2, crCancel, "", {"Disconnect"}, 12, TRow::Fires},
      {3, ciServerInfo, kInfo16, {"SetSessionHandle(77)", "218"}, 3, TRow::Fires},
      {3, ciRefused, kQuietError, {"StatusOff", "Report(2103:)", "Disconnect"}, 12, TRow::Fires},
      {3, ciLogonPlease, "", {"Logon(ann,pw,)", kLoggingInto}, 5, TRow::Quiet},
      {3, ciCreateAdministrator, "", {"StatusOff", "CreateFirstUser(0)", "LogonNewUser(rec,pw2,0)", "StatusOn", kCreating}, 5, TRow::Fires},
      {3, ciClosed, kQuietError, {"StatusOff", "AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {3, crLogoffAndClose, "", {"Disconnect"}, 11, TRow::Fires},
      {3, crCancel, "", {"Disconnect"}, 12, TRow::Fires},
      {5, ciLoggedOn, "user", {"AfterLogon(0,user)", "StatusOff"}, 6, TRow::Fires},
      {5, ciLogonPlease, kQuietError, {"StatusOff", "Report(2103:)", "ShowLogonDialog", "Logon(ann,pw,)", "StatusOn", kLoggingInto}, 5, TRow::Fires},
      {5, ciCreateAdministrator, kQuietError, {"StatusOff", "Report(2103:)", "CreateFirstUser(0)", "LogonNewUser(rec,pw2,0)", "StatusOn", kCreating}, 5, TRow::Fires},
      {5, ciCreateGuest, kQuietError, {"StatusOff", "Report(2103:)", "CreateFirstUser(2)", "LogonNewUser(rec,pw2,2)", "StatusOn", kCreating}, 5, TRow::Fires},
      // The refusal is told once the connection is gone (BarredLogon...).
      {5, ciLogonBarred, kQuietError, {"StatusOff", "Disconnect"}, 11, TRow::Fires},
      {5, ciClosed, kQuietError, {"StatusOff", "AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {5, crLogoffAndClose, "", {"Disconnect"}, 11, TRow::Fires},
      {5, crCancel, "", {"Disconnect"}, 12, TRow::Fires},
      {6, crLogoffAndClose, "", {"CanLogoff(1)", "AfterLogoff", "Logoff", "StatusOn", kLoggingOff}, 9, TRow::Fires},
      {6, crChangeLogon, "", {"ShowLogonDialog", "CanLogoff(1)", "AfterLogoff", "Logoff", "StatusOn", kLoggingOff}, 7, TRow::Fires},
      {6, ciLoggedOff, kQuietError, {"CloseSecondaryForms(0)", "EndProjectJobs", "AfterLogoff", "Disconnect"}, 12, TRow::Fires},
      {6, ciClosed, kQuietError, {"FreeEmailWindows", "CloseSecondaryForms(0)", "AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {6, crStatusClosed, "", {}, 6, TRow::Fires},
      {7, ciLoggedOff, "", {"Logon(ann,pw,)"}, 5, TRow::Fires},
      {7, ciClosed, kQuietError, {"StatusOff", "AfterDisconnect"}, 13, TRow::FiresAndSteps},
      {7, crCancel, "", {"AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {8, ciLoggedOff, "", {"Disconnect"}, 10, TRow::Fires},
      {8, ciClosed, kQuietError, {"StatusOff", "AfterDisconnect", "Connect(other)"}, 2, TRow::Fires},
      {8, crCancel, "", {"AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {9, ciLoggedOff, "", {"Disconnect"}, 11, TRow::Fires},
      {9, ciClosed, kQuietError, {"StatusOff", "AfterDisconnect"}, 13, TRow::FiresAndSteps},
      {9, crCancel, "", {"AfterDisconnect"}, 13, TRow::FiresAndSteps},
      {10, ciClosed, kQuietError, {"AfterDisconnect", "Connect(other)"}, 2, TRow::Fires},
      {10, ciProgress, "dialling", {"Status(dialling)"}, 10, TRow::Fires},
      {10, crCancel, "", {"AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {11, ciClosed, kQuietError, {"AfterDisconnect"}, 13, TRow::FiresAndSteps},
      {11, ciProgress, "dialling", {"Status(dialling)"}, 11, TRow::Fires},
      {11, crCancel, "", {"AfterDisconnect"}, 13, TRow::FiresAndSteps},
      {12, ciClosed, kQuietError, {"AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {12, ciProgress, "dialling", {"Status(dialling)"}, 12, TRow::Fires},
      {12, crCancel, "", {"AfterDisconnect"}, 1, TRow::FiresAndSteps},
      {13, ciStep, "", {"StatusOff", "CloseWindow"}, 13, TRow::Fires},
  };
  return rows;
}

}  // namespace

// Every row of the transition table: the calls with their arguments, the
// next state, whether the new state is announced and whether a step follows.
TEST_F(ConnectionMachineF, EveryRowOfTheTable) {
  // Guards against a row being lost or added unnoticed; the number has to be changed together with
  // the table.
  ASSERT_EQ(TableRows().size(), 48u);
  for (const TRow& row : TableRows()) {
    SCOPED_TRACE(fmt::format("state {} input {:#06x}", row.State, row.Input));
    // Both are replaced for each row, because Reach leaves traces such as the server name "other"
    // in the dialog answer. The old machine goes first, since it works on the fake's ports.
    machine.reset();
    fake = TFakePorts();
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    fake.FirstUserAnswer = {"rec", "root", "pw2"};
    Reach(row.State);
    Feed(row.Input, row.Text);
    EXPECT_EQ(fake.Calls, row.Expected);
    EXPECT_EQ(machine->State(), row.Next);
    // A quiet row must announce nothing at all; any other row announces its next state exactly
    // once, even if the state did not change.
    if (row.End == TRow::Quiet) {
      EXPECT_TRUE(fake.States.empty());
    } else {
      EXPECT_EQ(fake.States, std::vector<int>{row.Next});
    }
    // The posted 0 is ciStep. It is only queued here, so the calls compared above do not include
    // what that step would do.
    EXPECT_EQ(fake.Posted, row.End == TRow::FiresAndSteps ? std::vector<int32_t>{0} : std::vector<int32_t>{});
  }
}

// Report shows only a record with a message; Report! any record; a record
// that cannot be read is reported as such instead of being dropped.
TEST_F(ConnectionMachineF, ReportVersusReportAlways) {
  // Three kinds of text are told apart: empty text means no error and gives no report, a readable
  // record is judged by its message, and unreadable text gives report 5083. A record without a
  // message, as for code 2105 in state 6, stays silent.
  struct TCase {
    int State;
    int32_t Input;
    std::string Text;
    Calls Reports;
  } cases[] = {
      {2, ciClosed, ErrorText(1009, "reset by peer"), {"Report(1009:reset by peer)"}},
      {2, ciClosed, "", {}},
      {2, ciClosed, "\x01", {"Report(5083:The server sent an error record that cannot be read)"}},
      {3, ciRefused, ErrorText(2104, "client too old"), {"Report(2104:client too old)"}},
      {3, ciRefused, "", {}},
      {6, ciLoggedOff, ErrorText(2105, ""), {}},
      {6, ciLoggedOff, ErrorText(2105, "forced off"), {"Report(2105:forced off)"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(fmt::format("state {} input {:#06x}", c.State, c.Input));
    machine.reset();
    fake = TFakePorts();
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    Reach(c.State);
    Feed(c.Input, c.Text);
    // Keeps the reports only; rfind with position 0 tests whether the call begins with "Report(".
    // The other calls of these transitions are covered by the table.
    Calls reports;
    for (const std::string& call : fake.Calls)
      if (call.rfind("Report(", 0) == 0) reports.push_back(call);
    EXPECT_EQ(reports, c.Reports);
  }
}

// Inputs without a row only announce the unchanged state.
TEST_F(ConnectionMachineF, UnlistedPairsOnlyAnnounce) {
  // These include close requests during a logoff that is already under way: the machine does not
  // act on them and carries on with the change it began. Progress text while logged on brings up
  // no status window.
  const std::pair<int, int32_t> pairs[] = {
      {csNeedLogon, crChangeLogon}, {csRelogging, crLogoffAndClose},   {csSwitchingServer, crLogoffAndClose},
      {csReconnecting, crLogoffAndClose}, {csLoggedOn, ciProgress}, {csConnected, ciLoggedOn},
  };
  for (auto [state, input] : pairs) {
    SCOPED_TRACE(fmt::format("state {} input {:#06x}", state, input));
    machine.reset();
    fake = TFakePorts();
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    Reach(state);
    Feed(input);
    EXPECT_TRUE(fake.Calls.empty());
    EXPECT_EQ(fake.States, std::vector<int>{state});
    EXPECT_TRUE(fake.Posted.empty());
  }
}

// Fixes where the start step looks for its server. A -server switch wins over the settings, and
// the first of two counts, so beta is used and gamma ignored; an empty value means the local
// server. Without a switch, the local setting comes before the remote name. With neither, a local
// server that is present is used, and otherwise the user is asked.
TEST_F(ConnectionMachineF, StartStepSettingsAndSwitches) {
  struct TCase {
    std::vector<std::string> Args;
    bool LocalSetting;
    std::string RemoteSetting;
    bool LocalServer;
    std::string ListenerAddress;
    int ListenerPort;
    std::string Connected;  // empty: no connect, state 1
    bool UseLocal;
  } cases[] = {
      {{}, false, "alpha", false, "", 0, "alpha", false},
      {{}, true, "alpha", false, "", 0, "127.0.0.1", true},
      {{"-server="}, false, "alpha", true, "", 7001, "127.0.0.1:7001", true},
      {{"-server=host:6000"}, true, "alpha", true, "", 7001, "host:6000", false},
      {{"-server=beta", "-server=gamma"}, false, "alpha", false, "", 0, "beta", false},
      {{}, false, "", true, "", 7001, "127.0.0.1:7001", true},
      {{}, false, "", true, "10.1.2.3", 7001, "10.1.2.3:7001", true},
      {{}, false, "", true, "", 0, "127.0.0.1", true},
      {{}, false, "", false, "", 0, "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(fmt::format("{} local={} remote={} server={}", fmt::join(c.Args, " "), c.LocalSetting,
                             c.RemoteSetting, c.LocalServer));
    machine.reset();
    fake = TFakePorts();
    // Everything from here to the feed is set while no machine exists; Feed then builds one that
    // starts from these values.
    cmdLine.SetArguments(c.Args);
    settings.UseLocalServer = c.LocalSetting;
    settings.RemoteServer = c.RemoteSetting;
    fake.LocalServer = c.LocalServer;
    fake.ListenerAddress = c.ListenerAddress;
    fake.ListenerPort = c.ListenerPort;
    Feed(ciStep);
    // The choice can differ from the stored setting in both directions: "-server=host:6000" turns
    // a stored true into false, and "-server=" turns a stored false into true.
    EXPECT_EQ(machine->Fields().UseLocalServer, c.UseLocal);
    if (c.Connected.empty()) {
      EXPECT_EQ(machine->State(), csNeedLogon);
      EXPECT_EQ(fake.States, std::vector<int>{csNeedLogon});
      // Nothing to connect to is no error: the machine announces the logon state and posts the
      // step that will show the dialog.
      EXPECT_EQ(fake.Posted, std::vector<int32_t>{0});
    } else {
      EXPECT_EQ(fake.Calls.back(), "Connect(" + c.Connected + ")");
      EXPECT_EQ(machine->State(), csConnecting);
      EXPECT_TRUE(fake.States.empty());
    }
  }
}

// The stored password counts only while automatic logon is on.
TEST_F(ConnectionMachineF, StoredPasswordOnlyWithAutomaticLogon) {
  // The password is still stored, but without automatic logon it must neither be sent nor be
  // filled into the dialog. The user name is still offered.
  settings.AutoLogin = false;
  Reach(csConnected);
  Feed(ciLogonPlease);
  EXPECT_EQ(fake.Calls.front(), "StatusOff");
  EXPECT_EQ(fake.Calls.at(1), "ShowLogonDialog");
  EXPECT_EQ(fake.Preset.UserName, "ann");
  EXPECT_EQ(fake.Preset.Password, "");
}

// A direct logon needs both a user name and a password. The first pass empties the name and the
// second the password, and in both the dialog must come before Logon.
TEST_F(ConnectionMachineF, EitherCredentialEmptyAsks) {
  for (int emptyOne = 0; emptyOne < 2; ++emptyOne) {
    machine.reset();
    fake = TFakePorts();
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    settings.Username = emptyOne == 0 ? "" : "ann";
    settings.Password = emptyOne == 1 ? "" : "pw";
    Reach(csConnected);
    Feed(ciLogonPlease);
    EXPECT_EQ(fake.Calls, (Calls{"StatusOff", "ShowLogonDialog", "Logon(ann,pw,)", "StatusOn", kLoggingInto}));
  }
}

// A connect refused at once, in the start step or after the dialog, is
// reported and the logon dialog comes next.
TEST_F(ConnectionMachineF, RefusedConnectReportsAndAsksAgain) {
  // The fake now refuses inside Connect itself, so no ciClosed follows. The machine has to notice
  // the failure in the same step, or it would wait in csConnecting for an event that does not
  // come.
  fake.ConnectWorks = false;
  Feed(ciStep);
  EXPECT_EQ(fake.Calls, (Calls{"StatusOn", kStarting, "Connect(srv)", "Report(1038:refused at once)"}));
  EXPECT_EQ(machine->State(), csNeedLogon);
  EXPECT_EQ(fake.States, std::vector<int>{csNeedLogon});
  EXPECT_EQ(fake.Posted, std::vector<int32_t>{0});

  // The posted step is run by hand. It takes down the status window left by the first attempt,
  // asks, fails again and posts another step, so the user can keep trying.
  fake.ClearLogs();
  Feed(ciStep);
  EXPECT_EQ(fake.Calls,
            (Calls{"StatusOff", "ShowLogonDialog", "Connect(srv)", "Report(1038:refused at once)"}));
  EXPECT_EQ(machine->State(), csNeedLogon);
  EXPECT_EQ(fake.Posted, std::vector<int32_t>{0});

  // From there a close request still closes.
  fake.ClearLogs();
  Feed(crLogoffAndClose);
  EXPECT_EQ(machine->State(), csClosing);
}

// Cancel in the logon dialog means leaving the program. The closing state is announced first, and
// the window closes in the step that follows.
TEST_F(ConnectionMachineF, LogonDialogCancelledInStateOneCloses) {
  Reach(csNeedLogon);
  fake.DialogOk = false;
  Feed(ciStep);
  EXPECT_EQ(fake.Calls, (Calls{"StatusOff", "ShowLogonDialog"}));
  EXPECT_EQ(machine->State(), csClosing);
  EXPECT_EQ(fake.Posted, std::vector<int32_t>{0});
  // The window closes after the ordinary close's questions (documents a
  // lost session left with unsaved text).
  fake.ClearLogs();
  // This differs from the table's row for state 13, which is reached by a close request and closes
  // without CanLogoff. After a cancelled dialog the questions come first. StatusOff is missing
  // because the dialog already took the status window down.
  Feed(ciStep);
  EXPECT_EQ(fake.Calls, (Calls{"CanLogoff(1)", "CloseWindow"}));
}

TEST_F(ConnectionMachineF, AskCancelledOrOtherServer) {
  // Without a password ciLogonPlease has to open the dialog, whose two other outcomes are tested
  // here: Cancel, and OK with another server.
  settings.Password.clear();
  Reach(csConnected);
  fake.DialogOk = false;
  Feed(ciLogonPlease);
  EXPECT_EQ(fake.Calls, (Calls{"StatusOff", "ShowLogonDialog", "Disconnect"}));
  EXPECT_EQ(machine->State(), csDisconnectingToClose);
  EXPECT_TRUE(fake.States.empty());

  machine.reset();
  fake = TFakePorts();
  // The present connection cannot serve the new address, so it is closed first. The address is
  // already kept in the fields, and the connect to it waits for ciClosed in csReconnecting.
  fake.DialogAnswer = {false, "elsewhere:6000", "ann", "pw", ""};
  Reach(csConnected);
  Feed(ciLogonPlease);
  EXPECT_EQ(fake.Calls, (Calls{"StatusOff", "ShowLogonDialog", "Disconnect"}));
  EXPECT_EQ(machine->State(), csReconnecting);
  EXPECT_EQ(machine->Fields().ServerAddress, "elsewhere:6000");
  EXPECT_TRUE(fake.States.empty());
}

// "srv" and "SRV:5423" are the same server: logging on again keeps the connection.
TEST_F(ConnectionMachineF, DefaultPortAddedBeforeComparing) {
  // A name without a port is compared as if it had port 5423, and upper and lower case are equal.
  // So "host" matches "host:5423" but not "host:6000".
  EXPECT_TRUE(TConnectionMachine::SameServerAddress("host", "host:5423"));
  EXPECT_TRUE(TConnectionMachine::SameServerAddress("HOST:5423", "host"));
  EXPECT_FALSE(TConnectionMachine::SameServerAddress("host", "host:6000"));
  EXPECT_FALSE(TConnectionMachine::SameServerAddress("host", "other"));

  Reach(csLoggedOn);
  fake.DialogAnswer.ServerName = "SRV:5423";
  // The same rule decides the path: the machine goes to csRelogging and keeps the connection,
  // where a different address would lead to csSwitchingServer.
  Feed(crChangeLogon);
  EXPECT_EQ(machine->State(), csRelogging);
}

TEST_F(ConnectionMachineF, ServerDisplayName) {
  Reach(csConnecting);
  EXPECT_EQ(machine->ServerDisplayName(), "srv server");
  // The setting is changed while there is no machine, so the second part starts from a new one
  // that takes the local server.
  machine.reset();
  settings.UseLocalServer = true;
  Reach(csConnecting);
  EXPECT_EQ(machine->ServerDisplayName(), "My computer");
}

// Build 16 is the lowest one shown to be accepted. A server with build 15 is dropped before any
// logon: the connection is cleaned up, the report quotes the server's version text, and the
// machine goes back to asking. Its information is kept all the same, as Info.Build shows.
TEST_F(ConnectionMachineF, ServerProtocolFifteenRefusedSixteenTaken) {
  Reach(csConnected);
  Feed(ciServerInfo, ServerInfoText(15, 77, "4.2 (build 15)"));
  EXPECT_EQ(fake.Calls,
            (Calls{"AfterDisconnect",
                   "Report(5082:You are attempting to connect to a superceded server version (4.2 (build 15)).\r\n"
                   "To connect, you need to upgrade your server or use an older client version)",
                   "218"}));
  // The number in brackets equals the state the machine is in afterwards: 1 for the refused server
  // here, 3 for the accepted one below, which stays connected and waits for the logon request.
  EXPECT_EQ(fake.Hub, (Calls{"218", "162(1)"}));
  EXPECT_EQ(machine->State(), csNeedLogon);
  EXPECT_EQ(fake.Posted, std::vector<int32_t>{0});
  EXPECT_EQ(fake.Info.Build, 15);

  machine.reset();
  fake = TFakePorts();
  Reach(csConnected);
  Feed(ciServerInfo, ServerInfoText(16, 91));
  EXPECT_EQ(fake.Calls, (Calls{"SetSessionHandle(91)", "218"}));
  EXPECT_EQ(fake.Hub, (Calls{"218", "162(3)"}));
  EXPECT_EQ(fake.Info.Session, 91u);
}

TEST_F(ConnectionMachineF, UnreadableServerInformationFailsTheConnection) {
  Reach(csConnected);
  // The length is given because the text contains a zero byte; built from the literal alone, the
  // string would end after its first byte.
  Feed(ciServerInfo, std::string("\x78\x00\x05", 3));
  ASSERT_EQ(fake.Calls.size(), 3u);
  EXPECT_EQ(fake.Calls[0], "AfterDisconnect");
  // Only the start of the report is compared, so the exact code and wording of the read error may
  // vary. What counts is that the error is reported and that the machine returns to the logon
  // state instead of staying connected without server information.
  EXPECT_EQ(fake.Calls[1].rfind("Report(65", 0), 0u) << fake.Calls[1];
  EXPECT_EQ(machine->State(), csNeedLogon);
}

// The new password becomes the password only once the logon succeeded;
// AfterLogon runs in state 6.
TEST_F(ConnectionMachineF, NewPasswordTakenAfterLogon) {
  // The last dialog field is the new password. It travels with the logon next to the old one, and
  // until the server answers the old one stays in force, so a failed logon does not leave a
  // password the server never took.
  settings.Password.clear();
  fake.DialogAnswer = {false, "srv", "ann", "pw", "fresh"};
  Reach(csConnected);
  Feed(ciLogonPlease);
  EXPECT_EQ(fake.Calls.at(2), "Logon(ann,pw,fresh)");
  EXPECT_EQ(machine->Fields().Password, "pw");
  Feed(ciLoggedOn, "user", 3);
  // The machine is already in state 6 when AfterLogon runs, so an event arriving inside that call
  // is handled as one of a logged-on session.
  EXPECT_EQ(fake.StateInAfterLogon, csLoggedOn);
  EXPECT_EQ(machine->Fields().Password, "fresh");
  EXPECT_EQ(machine->Fields().NewPassword, "");
}

TEST_F(ConnectionMachineF, UnreadableUserRecordFailsTheLogon) {
  Reach(csLoggingOn);
  // The fake reports that the user record could not be used. The server counts the user as logged
  // on, so the machine has to disconnect; it returns to the logon and csLoggedOn is not announced.
  fake.AfterLogonOk = false;
  Feed(ciLoggedOn, "junk");
  EXPECT_EQ(fake.Calls, (Calls{"AfterLogon(0,junk)", "StatusOff", "Disconnect"}));
  EXPECT_EQ(machine->State(), csDisconnectingToLogon);
  EXPECT_EQ(fake.States, std::vector<int>{csDisconnectingToLogon});
}

TEST_F(ConnectionMachineF, RefusedLogoffKeepsTheSession) {
  Reach(csLoggedOn);
  // A refusal by CanLogoff must leave no trace: the state stays, nothing is announced and Closing
  // is false again, so a later request starts afresh.
  fake.CanLogoffOk = false;
  Feed(crLogoffAndClose);
  EXPECT_EQ(fake.Calls, (Calls{"CanLogoff(1)"}));
  EXPECT_EQ(machine->State(), csLoggedOn);
  EXPECT_TRUE(fake.States.empty());
  EXPECT_FALSE(machine->Fields().Closing);

  // The logs are not cleared in between, so the first CanLogoff(1) still belongs to the close
  // request. For a change of logon the dialog comes before the question.
  Feed(crChangeLogon);
  EXPECT_EQ(fake.Calls, (Calls{"CanLogoff(1)", "ShowLogonDialog", "CanLogoff(1)"}));
  EXPECT_TRUE(fake.States.empty());

  fake.ClearLogs();
  // With the dialog cancelled there is no logoff to agree to, so CanLogoff is not asked.
  fake.DialogOk = false;
  Feed(crChangeLogon);
  EXPECT_EQ(fake.Calls, (Calls{"ShowLogonDialog"}));
  EXPECT_EQ(machine->State(), csLoggedOn);
}

// Ending the program asks nothing on the way out.
TEST_F(ConnectionMachineF, ClosingLogsOffWithoutQuestions) {
  Reach(csLoggedOn);
  // After SetClosing the argument of CanLogoff changes from 1 to 0, which is the form that asks
  // nothing. The logoff itself still takes its usual path.
  machine->SetClosing();
  Feed(crLogoffAndClose);
  EXPECT_EQ(fake.Calls.front(), "CanLogoff(0)");
  EXPECT_EQ(machine->State(), csLoggingOffToClose);
}

// A refused change of user keeps the fields the session was opened with.
TEST_F(ConnectionMachineF, RefusedChangeKeepsTheFields) {
  // The dialog is answered with another server and user before CanLogoff refuses. Taking the
  // answers too early would leave the open session of ann on srv described as bob on other.
  Reach(csLoggedOn);
  fake.CanLogoffOk = false;
  fake.DialogAnswer = {false, "other", "bob", "secret", ""};
  Feed(crChangeLogon);
  EXPECT_EQ(machine->Fields().UserName, "ann");
  EXPECT_EQ(machine->Fields().ServerName, "srv");
}

TEST_F(ConnectionMachineF, ClosingStateClosesTheWindowEveryTime) {
  // Unlike the other states, this one answers inputs without a row of their own by closing the
  // window again, so a close that did not go through can be repeated with whatever input comes
  // next.
  Reach(csClosing);
  for (int32_t input : {ciStep, ciClosed, crLogoffAndClose}) {
    fake.ClearLogs();
    Feed(input);
    EXPECT_EQ(fake.Calls.back(), "CloseWindow");
    EXPECT_EQ(fake.States, std::vector<int>{csClosing});
  }
  EXPECT_TRUE(machine->CanClose());
}

// The server's refusal after repeated failures: the connection goes, then
// the refusal is told in a box the user answers and the ordinary close asks
// its questions (documents with unsaved text, outside edits) before the
// window closes; a refusal there keeps the program at the logon dialog.
// Nothing closes the window while the box or a question is open; but a
// close asked under the questions is not dropped: once they are answered
// with Cancel, its questions come again (a close asked under the refusal's
// box is the one the questions answer).
TEST_F(ConnectionMachineF, BarredLogonTellsTheRefusalAndAsksBeforeTheWindowCloses) {
  // Both passes share the path up to the questions: the refusal is held back, ciClosed moves the
  // machine from state 11 to closing, and the posted step tells it. The answer to CanLogoff then
  // decides whether the window closes.
  for (const bool agreed : {true, false}) {
    SCOPED_TRACE(agreed ? "agreed to close" : "Cancel at a question");
    machine.reset();
    fake = TFakePorts();
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    fake.CanLogoffOk = agreed;
    Reach(csLoggingOn);
    fake.ClearLogs();
    Feed(ciLogonBarred, ErrorText(2107, "Login failed 3 times in a row (wrong password)."));
    EXPECT_EQ(fake.Calls, (Calls{"StatusOff", "Disconnect"})) << "nothing told before the connection is gone";
    EXPECT_EQ(machine->State(), csDisconnectingToClose);
    Feed(ciClosed);
    ASSERT_EQ(fake.Posted, std::vector<int32_t>{ciStep});
    fake.ClearLogs();
    // A step and a close request while the refusal's box is open, and
    // again under the close's questions: quiet, the window stays.
    fake.DuringTell = fake.DuringCanLogoff = [this] {
      Feed(ciStep);
      Feed(crLogoffAndClose);
    };
    Feed(ciStep);
    Calls expected{"Tell(2107:Login failed 3 times in a row (wrong password).)", "CanLogoff(1)"};
    if (agreed) expected.push_back("CloseWindow");
    EXPECT_EQ(fake.Calls, expected);
    // The machine has not gone back to the logon yet: the close request made under the questions
    // is still owed, so it stays in closing and has posted another step for it.
    if (!agreed) {
      // The close asked under the questions: they come again.
      EXPECT_EQ(machine->State(), csClosing);
      ASSERT_EQ(fake.Posted, std::vector<int32_t>{ciStep});
      // The hooks must go before the next step. Otherwise each round of questions would bring a
      // new close request, and with it another round.
      fake.DuringTell = fake.DuringCanLogoff = nullptr;
      fake.ClearLogs();
      Feed(ciStep);
      // The refusal's box does not appear again; its text was told once and is used up. With no
      // new close request underneath, Cancel now leads to csNeedLogon.
      EXPECT_EQ(fake.Calls, (Calls{"CanLogoff(1)"}));
    }
    EXPECT_EQ(machine->State(), agreed ? csClosing : csNeedLogon);
    EXPECT_EQ(machine->CanClose(), agreed);
    if (!agreed) {
      // The logon dialog asks again; its Cancel closes through the same
      // questions.
      EXPECT_EQ(fake.Posted, std::vector<int32_t>{ciStep});
      fake.DuringTell = fake.DuringCanLogoff = nullptr;
      // The first step shows the dialog, whose Cancel leads to closing, and the second asks
      // CanLogoff. As that is still refused, the window stays and the machine returns to the
      // logon.
      fake.DialogOk = false;
      fake.ClearLogs();
      Feed(ciStep);
      Feed(ciStep);
      EXPECT_EQ(fake.Calls, (Calls{"ShowLogonDialog", "CanLogoff(1)"}));
      EXPECT_EQ(machine->State(), csNeedLogon) << "still refused to close";
    }
  }
}

// ---------------------------------------------------------------------------
// Feeding

TEST_F(ConnectionMachineF, ConnectionEventsOnlyFromTheOwnConnection) {
  Reach(csConnecting);
  // Any address other than the fake's own sender will do. An event from such a sender, or from
  // none, must have no effect, or a late event of an earlier connection could move the present
  // one.
  int other = 0;
  Machine().ConnectionEvent(&other, ciConnected, 0, "up");
  Machine().ConnectionEvent(nullptr, ciConnected, 0, "up");
  EXPECT_TRUE(fake.Calls.empty());
  EXPECT_EQ(machine->State(), csConnecting);
  Machine().ConnectionEvent(const_cast<void*>(fake.Sender()), ciConnected, 0, "up");
  EXPECT_EQ(machine->State(), csConnected);

  // Server events and user messages carry no sender and go to the same transitions. A handled
  // message returns 1.
  Machine().ServerEvent(ciServerInfo, 0, kInfo16);
  EXPECT_EQ(fake.Calls.back(), "218");
  EXPECT_EQ(Machine().ConnectionMessage(crCancel), 1);
  EXPECT_EQ(machine->State(), csDisconnectingToLogon);
}

// ---------------------------------------------------------------------------
// Re-entrancy: events that arrive while a dialog is open

TEST_F(ConnectionMachineF, ClosedWhileLogonDialogOpenInThreeAndFive) {
  // State 3 shows the dialog only because the password is empty, while state 5 shows it in any
  // case.
  for (int state : {csConnected, csLoggingOn}) {
    SCOPED_TRACE(state);
    machine.reset();
    fake = TFakePorts();
    settings.Password.clear();
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    Reach(state);
    // Set after Reach, which may itself need the dialog to get to state 5. These answers differ
    // from ann's in every field that is checked, so taking them by mistake would show.
    fake.DialogAnswer = {true, "", "bob", "secret", ""};
    // The close arrives while ShowLogonDialog has not returned. The nested step cancels the dialog
    // and completes the move to the logon state; the outer step must see that its state is gone
    // and do nothing more.
    fake.DuringLogonDialog = [this] { Feed(ciClosed); };
    Feed(ciLogonPlease);
    EXPECT_EQ(fake.Calls, (Calls{"StatusOff", "ShowLogonDialog", "CancelSessionDialogs", "AfterDisconnect"}))
        << fmt::format("{}", fmt::join(fake.Calls, " "));
    EXPECT_EQ(machine->State(), csNeedLogon);
    EXPECT_EQ(fake.States, std::vector<int>{csNeedLogon});  // the inner step's only
    EXPECT_EQ(fake.Posted, std::vector<int32_t>{0});
    // The dialog's answers came too late: they are not taken.
    EXPECT_EQ(machine->Fields().UserName, "ann");
    EXPECT_FALSE(machine->Fields().UseLocalServer);
  }
  settings.Password = "pw";
}

TEST_F(ConnectionMachineF, ClosedWhileFirstUserSetUpOpen) {
  Reach(csConnected);
  // The same rule as for the logon dialog: after the nested close, the set-up's answers are
  // dropped, so there is no LogonNewUser and the user name stays ann.
  fake.DuringFirstUser = [this] { Feed(ciClosed); };
  Feed(ciCreateAdministrator);
  EXPECT_EQ(fake.Calls, (Calls{"StatusOff", "CreateFirstUser(0)", "CancelSessionDialogs", "AfterDisconnect"}));
  EXPECT_EQ(machine->State(), csNeedLogon);
  EXPECT_EQ(fake.States, std::vector<int>{csNeedLogon});
  EXPECT_EQ(machine->Fields().UserName, "ann");
}

// The server says it sends the connection away while the logon dialog or
// the first-user set-up is open (the user took longer than it waits for a
// logon), then closes it: nothing is reported or cancelled, and the
// dialog's OK connects again; the new connection logs on with its answers
// (the set-up's answers are sent without asking again). Told but not yet
// closed, OK closes first; Cancel ends.
TEST_F(ConnectionMachineF, SentAwayWhileADialogIsOpenConnectsAgainOnOk) {
  const std::string timeUp = ErrorText(7114, "did not log on within 60 seconds");
  struct TCase {
    bool FirstUser;
    bool ClosedBeforeAnswer;
    bool Ok;
    Calls Expected;
    int State;
  };
  // What differs from a plain close is the ciRefused sent first. In the first case the dialog
  // stays open and its OK leads to Connect(srv2). In the second the old connection is still there,
  // so OK disconnects and waits in csReconnecting. The set-up does not ask for a server, so its
  // case returns to srv.
  const TCase cases[] = {
      {false, true, true, {"StatusOff", "ShowLogonDialog", "AfterDisconnect", "Connect(srv2)"}, csConnecting},
      {false, false, true, {"StatusOff", "ShowLogonDialog", "Disconnect"}, csReconnecting},
      {false, true, false, {"StatusOff", "ShowLogonDialog", "AfterDisconnect"}, csClosing},
      {true, true, true, {"StatusOff", "CreateFirstUser(0)", "AfterDisconnect", "Connect(srv)"}, csConnecting},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(fmt::format("first user {} closed {} ok {}", c.FirstUser, c.ClosedBeforeAnswer, c.Ok));
    machine.reset();
    fake = TFakePorts();
    settings.Password.clear();
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    Reach(csConnected);
    fake.Calls.clear();
    fake.DialogAnswer = {false, "srv2", "bob", "secret", ""};
    fake.DialogOk = fake.FirstUserOk = c.Ok;
    fake.FirstUserAnswer = {"rec", "root", "pw2"};
    // Runs inside the Feed below, while the dialog or set-up is open; the case is captured by
    // reference and is still alive then.
    auto sentAway = [this, &c, timeUp] {
      Feed(ciRefused, timeUp);
      if (c.ClosedBeforeAnswer) Feed(ciClosed, ErrorText(1010, "closed"));
    };
    if (c.FirstUser) {
      fake.DuringFirstUser = sentAway;
      Feed(ciCreateAdministrator);
    } else {
      fake.DuringLogonDialog = sentAway;
      Feed(ciLogonPlease);
    }
    EXPECT_EQ(fake.Calls, c.Expected) << fmt::format("{}", fmt::join(fake.Calls, " "));
    EXPECT_EQ(machine->State(), c.State);
    if (!c.Ok) continue;
    // The second case has only been told so far; this close completes it and starts the connect
    // that the others have already made.
    if (c.State == csReconnecting) Feed(ciClosed);
    // Cleared so that the counts below cover the new connection alone; the first one did show its
    // dialog.
    fake.Calls.clear();
    Feed(ciConnected, "connected");
    Feed(ciServerInfo, ServerInfoText(16, 9));
    Feed(c.FirstUser ? ciCreateAdministrator : ciLogonPlease);
    EXPECT_EQ(std::count(fake.Calls.begin(), fake.Calls.end(), "ShowLogonDialog"), 0);
    EXPECT_EQ(std::count(fake.Calls.begin(), fake.Calls.end(), "CreateFirstUser(0)"), 0);
    EXPECT_EQ(machine->State(), csLoggingOn);
    // The answers given before the connection went away must be the ones used: root from the
    // set-up, bob from the dialog.
    EXPECT_EQ(machine->Fields().UserName, c.FirstUser ? "root" : "bob");
  }
  settings.Password = "pw";
}

TEST_F(ConnectionMachineF, ClosedWhileCanLogoffAsks) {
  Reach(csLoggedOn);
  // The line drops while the user is being asked. The nested step tidies up as for a lost session
  // and cancels the open question. The agreement that comes back afterwards must not lead to
  // Logoff, and the close request lapses, so the machine ends at the logon and not in closing.
  fake.DuringCanLogoff = [this] { Feed(ciClosed); };
  Feed(crLogoffAndClose);
  EXPECT_EQ(fake.Calls, (Calls{"CanLogoff(1)", "FreeEmailWindows", "CloseSecondaryForms(0)", "CancelSessionDialogs",
                               "AfterDisconnect"}));
  EXPECT_EQ(machine->State(), csNeedLogon);
  EXPECT_FALSE(machine->Fields().Closing);

  // Changing the logon: the dialog, then CanLogoff, during which the line drops.
  machine.reset();
  fake = TFakePorts();
  fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
  Reach(csLoggedOn);
  fake.DialogAnswer = {false, "other", "bob", "secret", ""};
  fake.DuringCanLogoff = [this] { Feed(ciClosed); };
  Feed(crChangeLogon);
  // Here two answers are outdated at once: the logoff has no connection to go to, and the dialog's
  // new user must not replace ann.
  EXPECT_EQ(std::count(fake.Calls.begin(), fake.Calls.end(), "Logoff"), 0);
  EXPECT_EQ(machine->State(), csNeedLogon);
  EXPECT_EQ(machine->Fields().UserName, "ann");
}

TEST_F(ConnectionMachineF, ClosedWhileAfterLogonAsks) {
  Reach(csLoggingOn);
  // AfterLogon runs in state 6, so the nested close follows that state's row, with
  // FreeEmailWindows and CloseSecondaryForms. The outer logon step then adds nothing: no StatusOff
  // and no announcement of csLoggedOn.
  fake.DuringAfterLogon = [this] { Feed(ciClosed); };
  Feed(ciLoggedOn, "user");
  EXPECT_EQ(machine->State(), csNeedLogon);
  EXPECT_EQ(fake.States, std::vector<int>{csNeedLogon});
  EXPECT_EQ(fake.Calls, (Calls{"AfterLogon(0,user)", "FreeEmailWindows", "CloseSecondaryForms(0)",
                               "AfterDisconnect"}));
}

// A close request while the dialog is open: the dialog is cancelled by the
// close that follows and the window closes.
TEST_F(ConnectionMachineF, CloseRequestWhileLogonDialogOpen) {
  settings.Password.clear();
  Reach(csConnected);
  // Two inputs follow each other inside the dialog. The close request disconnects and moves to
  // csDisconnectingToClose, and ciClosed then moves to closing. Both states are announced from the
  // nested steps, and the outer step must not announce a third.
  fake.DuringLogonDialog = [this] {
    Feed(crLogoffAndClose);
    Feed(ciClosed);
  };
  Feed(ciLogonPlease);
  EXPECT_EQ(machine->State(), csClosing);
  EXPECT_EQ(fake.States, (std::vector<int>{csDisconnectingToClose, csClosing}));
  EXPECT_NE(std::find(fake.Calls.begin(), fake.Calls.end(), "CancelSessionDialogs"), fake.Calls.end());
}

// ---------------------------------------------------------------------------
// The status display

TEST_F(ConnectionMachineF, StatusOffersCancelAndCloseByState) {
  // All states that Reach knows; there is no 4.
  for (int state : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
    SCOPED_TRACE(state);
    machine.reset();
    fake = TFakePorts();
    fake.DialogAnswer = {false, "srv", "ann", "pw", ""};
    Reach(state);
    machine->ShowConnectionStatus("working");
    // Cancel is offered where crCancel has a row in the table: states 2, 3, 5 and 7 to 12. States
    // 0, 1, 6 and 13 have none, and closing through the window is offered while logged on.
    const bool cancel = state == 2 || state == 3 || state == 5 || (state >= 7 && state <= 12);
    EXPECT_EQ(fake.StatusCancel, cancel);
    EXPECT_EQ(fake.StatusSystemClose, state == 6);
  }
}

// One window at a time; +1 and BeginModal when it appears, -1 and EndModal
// when it goes, whatever the order of texts.
TEST_F(ConnectionMachineF, StatusWindowBracketsBalance) {
  // Hiding a window that is not shown must do nothing; a stray -1 would upset the balance that the
  // rest of this test counts.
  Machine().ShowConnectionStatus("");
  EXPECT_EQ(fake.Hub, Calls{});
  machine->ShowConnectionStatus("one & two");
  machine->ShowConnectionStatus("three");
  // The second text reuses the open window, so there is still one +1 and one modal level. The
  // texts reach the window unchanged, including the "&".
  EXPECT_EQ(fake.Hub, Calls{"185(+1)"});
  EXPECT_EQ(fake.ModalDepth, 1);
  EXPECT_EQ(fake.StatusWindows, 1);
  EXPECT_EQ(fake.Calls, (Calls{"StatusOn", "Status(one & two)", "Status(three)"}));
  machine->ShowConnectionStatus("");
  // The second empty text finds no window, so there is no second -1 and the modal depth ends at 0
  // instead of below it.
  machine->ShowConnectionStatus("");
  EXPECT_EQ(fake.Hub, (Calls{"185(+1)", "185(-1)"}));
  EXPECT_EQ(fake.ModalDepth, 0);
  EXPECT_EQ(fake.StatusWindows, 0);
  EXPECT_FALSE(machine->StatusShown());
}

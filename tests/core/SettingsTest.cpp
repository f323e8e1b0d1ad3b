// The program settings on the registry store: defaults, round trips, the
// enciphered values, the legacy password, failures and damaged files.
#include "core/OSettings.h"

#include <sys/stat.h>

#include <cstring>

#include "FreshRegistry.h"
#include "core/ErrorRec.h"
#include "core/OCmdLine.h"
#include "core/StringCipher.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "platform/UrlSession.h"
#include "core/StreamCrypt.h"

namespace {

using Strings = std::vector<std::string>;

// Every stored value of two settings compared, one expectation each, so a
// failure names the value.
void ExpectSameStored(const TSettingsValues& a, const TSettingsValues& b) {
// WebHomeUrl is left out on purpose of the comparison, because it is saved but not loaded back and
// may differ between two settings that otherwise match. A stored field without an entry here goes
// unnoticed by the round-trip tests.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
  SAME(NewsLastRead); SAME(SMTPServer); SAME(EncodeType); SAME(CacheLimit); SAME(CharSet);
  SAME(BannerFileUpdated); SAME(UserAgentExt); SAME(ShowTipOfDayOnStartup); SAME(TipOfDayIndex);
  SAME(AutoUpdate); SAME(InstallGUID); SAME(Flags); SAME(WebStatusURL); SAME(ServerLowDiskAlert);
  SAME(PathferretFetchDelay); SAME(PswdKeyText); SAME(MauthKeyText);
  SAME(AutoLogin); SAME(Username); SAME(Password); SAME(RemoteServer); SAME(UseLocalServer);
  SAME(AlarmSnooze); SAME(ToursAutoCycle); SAME(MailAuth.Enabled); SAME(MailAuth.Server);
  SAME(MailAuth.User); SAME(MailAuth.Password); SAME(AutosaveResumeInterval); SAME(StickyStartPos);
  SAME(MetaTagList); SAME(WhoIsURL);
#undef SAME
}

// Copies the value's memory as it lies, so the result has the machine's own byte order. T has to
// be trivially copyable, and padding inside it would end up in the string.
template <typename T>
std::string Bytes(const T& v) {
  std::string b(sizeof v, '\0');
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

class SettingsTest : public FreshRegistry {
 protected:
  // The session's user agent outlives a single TSettings, and Load extends it with UserAgentExt.
  // Resetting it before each test keeps one test's extension out of the next one's result.
  void SetUp() override {
    FreshRegistry::SetUp();
    SetUrlSessionUserAgent(kDefaultUserAgent);
  }
  void TearDown() override {
    // A test may have replaced the process's arguments, and the switches would otherwise leak into
    // later loads.
    CmdLine().UseProcessArguments();
    SetUrlSessionUserAgent(kDefaultUserAgent);
    FreshRegistry::TearDown();
  }

  // Opens one part's key, creating it.
  static TRegistry& Key(TRegistry& reg) {
    reg.CloseKey();  // the path is relative to an open key
    EXPECT_TRUE(reg.OpenKey(kSettingsKey, true));
    return reg;
  }
  // Reloading first makes the registry come from its files again, so the result shows what was
  // really saved and not what was only held in memory. Tests call this with a TRegistry still
  // open, which relies on each write having reached the file by then.
  static TSettings Loaded() {
    RegistryReload();
    TSettings s;
    s.Load();
    return s;
  }
};

TEST_F(SettingsTest, FirstRunGivesEveryDefaultAndSavesEveryValue) {
  ASSERT_TRUE(RegKeyWritable(HKEY_LOCAL_MACHINE, kSettingsKey));  // the start-up check's empty key
  TSettings s;
  s.Load();
  const TSettingsValues defaults;
  // Load makes a new install GUID when none is stored, so its value cannot be known beforehand. It
  // is copied into the expected values here and only checked for being non-zero afterwards.
  ExpectSameStored(s, [&] {
    TSettingsValues expected;
    expected.InstallGUID = s.InstallGUID;
    return expected;
  }());
  EXPECT_NE(s.InstallGUID, TGuid{});
  EXPECT_EQ(s.WebHomeUrl, defaults.WebHomeUrl);
  EXPECT_EQ(s.RemoteServer, "127.0.0.1");
  EXPECT_EQ(s.UserAgentExt, "; Corvallumen Browser 7Q/1.0");
  EXPECT_EQ(s.CacheLimit, 26214400);
  EXPECT_EQ(s.StickyStartPos, (TIntPoint{-1, -1}));
  EXPECT_EQ(s.PswdKeyText, "wt2709pyzmca31hre64xsuQNAT5");
  EXPECT_EQ(s.MauthKeyText, "qrh29hqj7olr0khq81cerx");
  EXPECT_TRUE(s.BrowserV5Features);
  EXPECT_FALSE(s.Skin);

  ASSERT_TRUE(s.Save());
  RegistryReload();
  // String sizes count the text alone, with no terminator: the 27-character PswdKey gives 27 and
  // an empty SMTPServer gives 0.
  struct Stored {
    const char* name;
    TRegDataType type;
    int64_t size;  // -1: any
  };
  const Stored machine[] = {
      {"WebHomeUrl", TRegDataType::rdString, -1}, {"NewsLastRead", TRegDataType::rdBinary, 8},
      {"SMTPServer", TRegDataType::rdString, 0}, {"EncodeType", TRegDataType::rdInteger, 4},
      {"CacheLimit", TRegDataType::rdInteger, 4}, {"CharSet", TRegDataType::rdInteger, 4},
      {"BannerFileUpdated", TRegDataType::rdBinary, 8}, {"UserAgentExt", TRegDataType::rdString, -1},
      {"ShowTipOfDayOnStartup", TRegDataType::rdInteger, 4}, {"TipOfDayIndex", TRegDataType::rdInteger, 4},
      {"AutoUpdate", TRegDataType::rdInteger, 4}, {"InstallGUID", TRegDataType::rdBinary, 16},
      {"Flags", TRegDataType::rdBinary, 4}, {"WebStatusURL", TRegDataType::rdString, -1},
      {"ServerLowDiskAlert", TRegDataType::rdInteger, 4}, {"PathferretFetchDelay", TRegDataType::rdInteger, 4},
      {"PswdKey", TRegDataType::rdString, 27}, {"MauthKey", TRegDataType::rdString, 22},
  };
  // An empty Mauth still takes 11 bytes: 4 for the leading number, 1 for the enabled flag and
  // three 2-byte lengths that are all zero.
  const Stored user[] = {
      {"AutoLogin", TRegDataType::rdInteger, 4}, {"Username", TRegDataType::rdString, 0},
      {"Pswd", TRegDataType::rdBinary, 0}, {"RemoteServer", TRegDataType::rdString, 9},
      {"UseLocalServer", TRegDataType::rdInteger, 4}, {"AlarmSnooze", TRegDataType::rdInteger, 4},
      {"ToursAutoCycle", TRegDataType::rdInteger, 4}, {"Mauth", TRegDataType::rdBinary, 4 + 1 + 3 * 2},
      {"AutosaveResumeInterval", TRegDataType::rdInteger, 4}, {"StickyStartPos", TRegDataType::rdBinary, 8},
      {"MetaTagList", TRegDataType::rdString, -1}, {"WhoIsURL", TRegDataType::rdString, -1},
  };
  // The arrays decay to pointers inside the tuple, so each count has to travel beside its table.
  for (auto [root, list, count] : {std::tuple{HKEY_LOCAL_MACHINE, machine, std::size(machine)},
                                   std::tuple{HKEY_CURRENT_USER, user, std::size(user)}}) {
    TRegistry reg(root);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kSettingsKey));
    // Comparing the number of names catches a stored value that the table does not list, which the
    // loop below would not notice.
    EXPECT_EQ(reg.GetValueNames().size(), count);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(reg.GetDataType(list[i].name), list[i].type) << list[i].name;
      if (list[i].size >= 0) {
        EXPECT_EQ(reg.GetDataSize(list[i].name), list[i].size) << list[i].name;
      }
    }
  }
  // The second load has to find the GUID saved by the first one; making another would fail the
  // comparison.
  TSettings again = Loaded();
  ExpectSameStored(again, s);
}

TEST_F(SettingsTest, ChangedValuesRoundTrip) {
  TSettings s;
  s.WebHomeUrl = "http://elsewhere.example.invalid/";
  // The fractions .5 here and .25 below are exact in binary, so the dates can be compared for
  // plain equality after the round trip.
  s.NewsLastRead = 45123.5;
  s.SMTPServer = "mail.example.invalid";
  s.EncodeType = 1;
  s.CacheLimit = 1 << 20;
  s.CharSet = 2;
  s.BannerFileUpdated = 45000.25;
  s.UserAgentExt = "; Other 1.0";
  s.ShowTipOfDayOnStartup = false;
  s.TipOfDayIndex = 7;
  s.AutoUpdate = true;
  s.InstallGUID = TGuid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  // The highest and lowest bits are both set, so a sign or width mistake in the four stored bytes
  // would show.
  s.Flags = 0x80000001u;
  s.WebStatusURL = "http://status.example.invalid/x";
  s.ServerLowDiskAlert = 3;
  s.PathferretFetchDelay = -2;
  // Without this the password would be stored as empty and the comparison would fail.
  s.AutoLogin = true;
  s.Username = "Zoë";
  s.Password = "p\xC3\xA4ss word";
  s.RemoteServer = "::1";
  s.UseLocalServer = true;
  s.AlarmSnooze = 25;
  s.ToursAutoCycle = 30;
  s.MailAuth.SetDetails("smtp.example.invalid", "mailer", true, "m41l");
  // Zero survives here, unlike in ToursAutoCycle, where a stored 0 is read as 15.
  s.AutosaveResumeInterval = 0;
  s.StickyStartPos = {-20, 300};
  s.MetaTagList = "Author";
  s.WhoIsURL = "http://who.example.invalid/?q=<domain>";
  ASSERT_TRUE(s.Save());

  TSettings t = Loaded();
  ExpectSameStored(t, s);
  EXPECT_EQ(t.WebHomeUrl, kDefaultWebHomeUrl);  // never read back
}

TEST_F(SettingsTest, LegacyPlainPasswordIsConvertedAndDisappears) {
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(Key(reg).WriteString("Password", "old secret"));
  }
  // Load does the conversion by itself: no Save is called in this test, yet the old value is gone
  // and Pswd exists afterwards.
  TSettings s = Loaded();
  EXPECT_EQ(s.Password, "old secret");
  RegistryReload();
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kSettingsKey));
  EXPECT_FALSE(reg.ValueExists("Password"));
  std::string pswd;
  ASSERT_TRUE(reg.ReadBinary("Pswd", pswd));
  EXPECT_EQ(pswd.find("old secret"), std::string::npos);
  // The whole file is searched, not just the value, so a plain copy left anywhere in it would be
  // found.
  EXPECT_EQ(ReadFile(RegistryFilePath(HKEY_CURRENT_USER)).find("old secret"), std::string::npos);
  // By now only Pswd is left to read from, so this proves that the converted form can be
  // deciphered.
  EXPECT_EQ(Loaded().Password, "old secret");
}

TEST_F(SettingsTest, LegacyPasswordStaysWhenItCannotBeConverted) {
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(Key(reg).WriteString("Password", "old secret"));
  }
  RegistryReload();
  // The fault is set only after the old value is on disk. Load can then read the plain password
  // but cannot store its enciphered form, so it has to return the password and keep the old value
  // for a later attempt.
  RegistryInjectSaveFault(HKEY_CURRENT_USER, 0);
  TSettings s;
  s.Load();
  EXPECT_EQ(s.Password, "old secret");
  RegistryInjectSaveFault(HKEY_CURRENT_USER, -1);
  // Dropping the values in memory makes the next check look at the file, where the old password
  // has to be still present.
  RegistryReload();
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kSettingsKey));
  EXPECT_TRUE(reg.ValueExists("Password"));  // not lost
}

TEST_F(SettingsTest, PasswordIsStoredOnlyWithAutoLogin) {
  TSettings s;
  s.Password = "secret";
  s.AutoLogin = false;
  ASSERT_TRUE(s.Save());
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kSettingsKey));
    // Pswd is written as an empty binary value, not left out, so a password stored earlier with
    // AutoLogin on would be overwritten.
    EXPECT_EQ(reg.GetDataType("Pswd"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.GetDataSize("Pswd"), 0);
  }
  EXPECT_EQ(Loaded().Password, "");

  // The same object is saved again without setting Password, which works only because the save
  // without AutoLogin left the value in memory alone.
  s.AutoLogin = true;
  ASSERT_TRUE(s.Save());
  std::string first, second;
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kSettingsKey));
  ASSERT_TRUE(reg.ReadBinary("Pswd", first));
  ASSERT_TRUE(s.Save());
  ASSERT_TRUE(reg.ReadBinary("Pswd", second));
  EXPECT_EQ(Loaded().Password, "secret");
  // Random padding: the stored bytes differ from save to save (a repeat of
  // the same variant and letters is possible but vanishingly rare).
  for (int i = 0; i < 5 && first == second; ++i) {
    ASSERT_TRUE(s.Save());
    ASSERT_TRUE(reg.ReadBinary("Pswd", second));
  }
  EXPECT_NE(first, second);
}

TEST_F(SettingsTest, StoredSecretsBuiltFromTheirLayoutAreRead) {
  // "Pswd": variant letter, prefix, password, suffix, all enciphered with
  // the default key text.
  const int k = 2;
  // With k = 2 the first letter is C, which selects entry 2 of both length tables. That letter
  // tells the reader how many bytes to cut off in front of and behind hunter2.
  const std::string padded = std::string(1, static_cast<char>('A' + k)) +
                             std::string(static_cast<size_t>(kPswdPrefixLengths[k]), 'Q') + "hunter2" +
                             std::string(static_cast<size_t>(kPswdSuffixLengths[k]), 'Z');
  // "Mauth": u32 1, u8 enabled, three length-prefixed strings whose bytes
  // run through one key stream.
  const std::string stream = Crypt("qrh29hqj7olr0khq81cerx", "smtp.example.invalidbobpw");
  // The texts are 20, 3 and 2 bytes long, so they are cut from the 25-byte stream at offsets 0, 20
  // and 23. The flag and the lengths stay in plain form. Enciphering each text with a call of its
  // own would restart the key stream and give different bytes for the user and the password.
  const std::string mauth = Bytes<uint32_t>(1) + "\x01" + Bytes<uint16_t>(20) + stream.substr(0, 20) +
                            Bytes<uint16_t>(3) + stream.substr(20, 3) + Bytes<uint16_t>(2) +
                            stream.substr(23, 2);
  {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(Key(reg).WriteBinary("Pswd", Crypt("wt2709pyzmca31hre64xsuQNAT5", padded)));
    ASSERT_TRUE(reg.WriteBinary("Mauth", mauth));
  }
  TSettings s = Loaded();
  EXPECT_EQ(s.Password, "hunter2");
  EXPECT_TRUE(s.MailAuth.Enabled);
  EXPECT_EQ(s.MailAuth.Server, "smtp.example.invalid");
  EXPECT_EQ(s.MailAuth.User, "bob");
  EXPECT_EQ(s.MailAuth.Password, "pw");
  // Mauth has no random padding, so encoding the same details gives the same bytes, which would
  // not hold for Pswd.
  EXPECT_EQ(s.MailAuth.Encode("qrh29hqj7olr0khq81cerx"), mauth);
}

TEST_F(SettingsTest, KeyTextsComeFromTheMachineSettings) {
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(Key(reg).WriteString("PswdKey", "another key"));
  }
  TSettings s = Loaded();
  EXPECT_EQ(s.PswdKeyText, "another key");
  EXPECT_EQ(s.MauthKeyText, kDefaultMauthKeyText);
  s.AutoLogin = true;
  s.Password = "pw";
  ASSERT_TRUE(s.Save());
  std::string stored;
  TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kSettingsKey));
  ASSERT_TRUE(reg.ReadBinary("Pswd", stored));
  // Crypt undoes itself: the same call with the same key text enciphers and deciphers. What comes
  // out still carries the variant letter and padding, which the next line removes in place.
  std::string plain = Crypt("another key", stored);
  RemoveRandomPadding(plain, kPswdPrefixLengths, kPswdSuffixLengths);
  EXPECT_EQ(plain, "pw");
  // Load has to take PswdKey from the machine part before it deciphers the user's Pswd; with the
  // default key text this would not come out as "pw".
  EXPECT_EQ(Loaded().Password, "pw");
}

TEST_F(SettingsTest, DamagedSecretsGiveEmptyValues) {
  // The details start out enabled, so the check for a cleared flag below can only pass if the
  // damaged value is rejected. The encoding is 14 bytes: 4 and 1 in front, then three texts of one
  // byte, each after a 2-byte length.
  const std::string good = TMailAuthenticationDetails{true, "s", "u", "p"}.Encode(kDefaultMauthKeyText);
  struct Case {
    const char* what;
    // Decoding is all or nothing. In the truncated row the server and user are still complete and
    // only the password's single byte is missing, yet every field has to come back empty. In the
    // overlong row the first length reads as 65535 with just four bytes left behind it.
    std::string mauth;
    // These values are too short for their padding or are not a valid padded password at all.
    // Enciphering a lone "A" gives a correct variant letter with nothing after it, which also has
    // to yield an empty password.
    std::string pswd;
  } cases[] = {
      {"version 2", Bytes<uint32_t>(2) + good.substr(4), "\x01"},
      {"version 0", Bytes<uint32_t>(0) + good.substr(4), std::string(3, '\0')},
      {"truncated", good.substr(0, good.size() - 1), Crypt(kDefaultPswdKeyText, "A")},
      {"length beyond the value", good.substr(0, 5) + "\xFF\xFF\xFF\xFF\xFF\x7F", "garbage bytes"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    {
      TRegistry reg(HKEY_CURRENT_USER);
      ASSERT_TRUE(Key(reg).WriteBinary("Mauth", c.mauth));
      ASSERT_TRUE(reg.WriteBinary("Pswd", c.pswd));
    }
    TSettings s = Loaded();
    EXPECT_FALSE(s.MailAuth.Enabled) << c.what;
    EXPECT_EQ(s.MailAuth.Server, "") << c.what;
    EXPECT_EQ(s.MailAuth.User, "") << c.what;
    EXPECT_EQ(s.MailAuth.Password, "") << c.what;
    EXPECT_EQ(s.Password, "") << c.what;
  }
}

TEST(SettingsMailAuth, DetailsAreGivenOnlyForTheExactServer) {
  TMailAuthenticationDetails d;
  d.SetDetails("smtp.example.invalid", "bob", true, "pw");
  struct Case {
    std::string server;
    std::string user, password;
  } cases[] = {
      {"smtp.example.invalid", "bob", "pw"},
      {"SMTP.example.invalid", "", ""},  // letter case counts
      {"smtp.example.invalid ", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    bool enabled = false;
    // Both start as "x" so that a server that does not match has to clear them; leaving them
    // untouched would fail.
    std::string user = "x", password = "x";
    d.GetForServer(c.server, enabled, user, password);
    // The flag is reported whatever server is asked for; only the user and password depend on the
    // match.
    EXPECT_TRUE(enabled);
    EXPECT_EQ(user, c.user) << c.server;
    EXPECT_EQ(password, c.password) << c.server;
  }
  d.SetDetails("smtp.example.invalid", "bob", false, "pw");  // disabling clears the texts
  EXPECT_EQ(d.Server, "");
  EXPECT_EQ(d.User, "");
  EXPECT_EQ(d.Password, "");
  bool enabled = true;
  std::string user, password;
  // The stored server is empty now, so the empty name equals it, and the flag still has to turn
  // from true to false.
  d.GetForServer("", enabled, user, password);
  EXPECT_FALSE(enabled);
}

TEST_F(SettingsTest, LoadingRules) {
  {
    TRegistry m(HKEY_LOCAL_MACHINE);
    Key(m);
    ASSERT_TRUE(m.WriteString("UserAgentExt", ""));              // empty string: default
    ASSERT_TRUE(m.WriteString("EncodeType", "1"));               // wrong type: default
    ASSERT_TRUE(m.WriteBinary("InstallGUID", std::string(16, '\0')));  // all zero: made new
    ASSERT_TRUE(m.WriteBinary("Flags", "\x01\x02"));             // wrong size: default
    ASSERT_TRUE(m.WriteBinary("NewsLastRead", Bytes(0.0)));      // zero date: default
    // Small as it is, this is a usable integer and is taken as it stands, in contrast to the wrong
    // types and sizes around it.
    ASSERT_TRUE(m.WriteInteger("CacheLimit", 5));
    TRegistry u(HKEY_CURRENT_USER);
    Key(u);
    ASSERT_TRUE(u.WriteInteger("ToursAutoCycle", 0));
    ASSERT_TRUE(u.WriteBinary("StickyStartPos", Bytes<int32_t>(5)));  // not 8 bytes: default
    ASSERT_TRUE(u.WriteString("Username", "ann"));
    ASSERT_TRUE(u.WriteString("RemoteServer", ""));  // the user's empty text stands
  }
  TSettings s = Loaded();
  const TSettingsValues d;
  EXPECT_EQ(s.UserAgentExt, d.UserAgentExt);
  EXPECT_EQ(s.EncodeType, d.EncodeType);
  EXPECT_NE(s.InstallGUID, TGuid{});
  EXPECT_EQ(s.Flags, d.Flags);
  EXPECT_EQ(s.CacheLimit, 5);
  EXPECT_EQ(s.SMTPServer, "");  // missing means empty
  EXPECT_EQ(s.ToursAutoCycle, 15);
  EXPECT_EQ(s.StickyStartPos, d.StickyStartPos);
  EXPECT_EQ(s.Username, "ann");
  EXPECT_EQ(s.RemoteServer, "");

  TRegistry u(HKEY_CURRENT_USER);
  // A negative value gives the default 15 just as 0 did, so this setting falls back and is not
  // raised to a minimum of 1 as AlarmSnooze is.
  Key(u).WriteInteger("ToursAutoCycle", -4);
  EXPECT_EQ(Loaded().ToursAutoCycle, 15);
}

// A snooze of no minutes would re-arm "Remind in" at the current moment, so
// the reminder was lost: it reads as one minute.
TEST_F(SettingsTest, SnoozeIsAtLeastOneMinute) {
  for (auto [stored, read] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {7, 7}}) {
    TRegistry u(HKEY_CURRENT_USER);
    ASSERT_TRUE(Key(u).WriteInteger("AlarmSnooze", stored));
    EXPECT_EQ(Loaded().AlarmSnooze, read) << stored;
  }
}

TEST_F(SettingsTest, UserAgentCarriesTheExtension) {
  // The position of the extension depends on the session's text. If that ends in a closing
  // bracket, the extension goes inside it; otherwise it is appended. With an empty session the
  // leading blanks and semicolons are dropped, so " ; ;X" becomes X.
  struct Case {
    std::string session, ext, expected;
  } cases[] = {
      {"Mozilla/5.0 (X11; Linux x86_64)", "; Corvallumen Browser 7Q/1.0",
       "Mozilla/5.0 (X11; Linux x86_64; Corvallumen Browser 7Q/1.0)"},
      {"Agent/1.0", "; Corvallumen Browser 7Q/1.0", "Agent/1.0; Corvallumen Browser 7Q/1.0"},
      {"", "; Corvallumen Browser 7Q/1.0", "Corvallumen Browser 7Q/1.0"},
      {"", " ; ;X", "X"},
  };
  for (const auto& c : cases) {
    // Load writes the extended text back to the session, so each row has to set its own starting
    // text or the extensions would pile up.
    SetUrlSessionUserAgent(c.session);
    TRegistry m(HKEY_LOCAL_MACHINE);
    Key(m).WriteString("UserAgentExt", c.ext);
    TSettings s = Loaded();
    EXPECT_EQ(s.UserAgent, c.expected);
    EXPECT_EQ(UrlSessionUserAgent(), c.expected);
  }
}

TEST_F(SettingsTest, SwitchesFromTheCommandLineAndTheEngine) {
  // The switch is found in capitals and after an argument that is no switch, while the shortened
  // -sk further down does not count.
  CmdLine().SetArguments({"page.htm", "-SKIN"});
  TSettings s;
  // This has to be set before Load, which asks for the version and leaves the version 5 features
  // off at 4.0.
  s.ControlVersion = [] { return 4.0; };
  s.Load();
  EXPECT_TRUE(s.Skin);
  EXPECT_FALSE(s.BrowserV5Features);

  CmdLine().SetArguments({"-sk"});
  TSettings t;
  t.Load();  // our engine reports 5.0
  EXPECT_FALSE(t.Skin);
  EXPECT_TRUE(t.BrowserV5Features);
}

TEST_F(SettingsTest, SaveReportsEachPartThatFailedAndStillSavesTheOther) {
  struct Case {
    TRegRoot failing;
    TRegRoot working;
    const char* failingName;
    const char* workingName;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"},
      {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"},
  };
  for (const auto& c : cases) {
    // Each row gets its own folder; otherwise values saved by the first row could be read back in
    // the second and hide a failed save.
    RegistrySetFolder(folder_ + "-" + c.failingName);
    TSettings s;
    s.CacheLimit = 1234;  // machine
    s.Username = "ann";   // user
    RegistryInjectSaveFault(c.failing, 100);
    // Clearing the last error ties the code and text checked below to this very save.
    ClearLastErr();
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(LastErr().Code, kSettingsSaveError);
    EXPECT_NE(LastErr().Text.find(c.failingName), std::string::npos) << LastErr().Text;
    EXPECT_EQ(LastErr().Text.find(c.workingName), std::string::npos) << LastErr().Text;
    RegistryInjectSaveFault(c.failing, -1);

    TSettings back = Loaded();
    // One marker value lies in each part, so exactly one of them may come back changed: 1234 if
    // the machine part was saved, "ann" if the user part was. The other has to show its default.
    const bool machineSaved = c.working == HKEY_LOCAL_MACHINE;
    EXPECT_EQ(back.CacheLimit, machineSaved ? 1234 : TSettingsValues{}.CacheLimit);
    EXPECT_EQ(back.Username, machineSaved ? "" : "ann");
    // A failed first save leaves no file under the final name, not even a partial one.
    EXPECT_FALSE(FileExists(RegistryFilePath(c.failing)));
  }
  // Both failing: both named.
  RegistrySetFolder(folder_ + "-both");
  RegistryInjectSaveFault(HKEY_LOCAL_MACHINE, 0);
  RegistryInjectSaveFault(HKEY_CURRENT_USER, 0);
  // Both names have to appear in one error text, so the second failure must not replace the report
  // of the first.
  EXPECT_FALSE(TSettings().Save());
  EXPECT_NE(LastErr().Text.find("HKEY_LOCAL_MACHINE"), std::string::npos);
  EXPECT_NE(LastErr().Text.find("HKEY_CURRENT_USER"), std::string::npos);
}

TEST_F(SettingsTest, DamagedFileIsSetAsideTracedAndDefaultsLoad) {
  TSettings s;
  s.Username = "ann";
  s.CacheLimit = 99;
  ASSERT_TRUE(s.Save());
  const std::string userFile = RegistryFilePath(HKEY_CURRENT_USER);
  std::string bytes = ReadFile(userFile);
  WriteFile(userFile, bytes.substr(0, bytes.size() / 2));  // torn by something outside

  const std::string trace = JoinPath(folder_, "trace.txt");
  // The damage is reported while the registry is read again, so the log has to be open before the
  // load. It is closed before its file is examined.
  OpenTraceLogAt(trace);
  TSettings back = Loaded();
  CloseTraceLog();
  EXPECT_EQ(back.Username, "");       // user part: defaults
  EXPECT_EQ(back.CacheLimit, 99);     // machine part untouched
  EXPECT_TRUE(FileExists(userFile + ".bad"));
  // The damaged file is moved, not copied, so nothing stands under the old name until the next
  // save creates it anew.
  EXPECT_FALSE(FileExists(userFile));
  const std::string log = ReadFile(trace);
  EXPECT_NE(log.find("user registry file " + userFile + " could not be read"), std::string::npos) << log;
  EXPECT_NE(log.find("set aside as " + userFile + ".bad"), std::string::npos) << log;
  ASSERT_TRUE(back.Save());  // the settings work again
}

TEST_F(SettingsTest, SettingsFilesAreReadableByTheirOwnerOnly) {
  ASSERT_TRUE(TSettings().Save());
  for (TRegRoot root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    struct stat st {};
    ASSERT_EQ(stat(RegistryFilePath(root).c_str(), &st), 0);
    // The mask covers all nine permission bits, so the owner needs reading and writing and
    // everyone else has to have nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(SettingsUrls, BasesAndPages) {
  // The rows follow from the piece after the last slash: with a dot it counts as a file name and
  // is cut off, without one it is a folder and gets a slash. So page.htm goes and docs stays.
  struct Case {
    std::string url, base;
  } cases[] = {
      {"http://www.example.invalid/docs/page.htm", "http://www.example.invalid/docs/"},
      {"http://www.example.invalid/docs/", "http://www.example.invalid/docs/"},
      {"http://www.example.invalid/docs", "http://www.example.invalid/docs/"},
      {"http://www.example.invalid", "http://"},  // the host is taken for a file name
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TSettings::SiteBase(c.url), c.base) << c.url;
  // Empty text stays empty, so a missing address does not turn into a lone slash.
  EXPECT_EQ(TSettings::WithSlash(""), "");
  EXPECT_EQ(TSettings::WithSlash("a"), "a/");
  EXPECT_EQ(TSettings::WithSlash("a/"), "a/");

  TSettings s;
  s.WebHomeUrl = "http://www.example.invalid/index.htm";
  s.WebStatusURL = "http://status.example.invalid/kvr";
  EXPECT_EQ(s.HomeSiteBase(), "http://www.example.invalid/");
  EXPECT_EQ(s.HelpUserURL(), "http://status.example.invalid/kvr/helpuser.asp");
  EXPECT_EQ(s.CountURL(), "http://status.example.invalid/kvr/countkvr.asp");
  EXPECT_EQ(s.StatusURL(), "");  // no client API yet
  // A callback that returns empty text is treated like one that is not set: no address is built,
  // as the GUID forms a folder of its own in the path.
  s.ClientGuidText = [] { return std::string(); };
  EXPECT_EQ(s.StatusURL(), "");
  s.ClientGuidText = [] { return std::string("{01020304-0506-0708-090A-0B0C0D0E0F10}"); };
  EXPECT_EQ(s.StatusURL(), "http://status.example.invalid/kvr/{01020304-0506-0708-090A-0B0C0D0E0F10}/status.asp");
}

TEST_F(SettingsTest, DefaultMailServer) {
  EXPECT_EQ(TSettings().DefaultSMTPServer(), "");
  {
    TRegistry u(HKEY_CURRENT_USER);
    ASSERT_TRUE(u.OpenKey("\\Software\\Microsoft\\Internet Account Manager", true));
    ASSERT_TRUE(u.WriteString("Default Mail Account", "00000001"));
    // This path is relative to the key opened above, and its last part has to equal the Default
    // Mail Account value, which is how the account is found.
    ASSERT_TRUE(u.OpenKey("Accounts\\00000001", true));
    ASSERT_TRUE(u.WriteString("SMTP Server", "mail.example.invalid"));
  }
  TSettings s;  // the defaults ask for it
  // No Load has run here, so constructing the settings is enough to look the server up and store
  // it.
  EXPECT_EQ(s.SMTPServer, "mail.example.invalid");
  TRegistry m(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(m.OpenKeyReadOnly(kSettingsKey));  // written back for next time
  std::string stored;
  ASSERT_TRUE(m.ReadString("SMTPServer", stored));
  EXPECT_EQ(stored, "mail.example.invalid");

  // m was opened for reading only; Key closes it and opens it again so that it can be written.
  ASSERT_TRUE(Key(m).WriteString("SMTPServer", "  own.example.invalid \t"));
  // The stored server wins over the one from the mail account, and blanks and tabs around it are
  // trimmed.
  EXPECT_EQ(s.DefaultSMTPServer(), "own.example.invalid");
}

TEST(SettingsStickyNotes, FirstPositionIsSetOnce) {
  TSettings s;
  // The position starts as -1, -1, which counts as not yet set. This call replaces it, and the
  // next finds a real position and leaves it alone.
  s.InitStickyStartPos({10, 20});
  s.InitStickyStartPos({30, 40});
  EXPECT_EQ(s.StickyStartPos, (TIntPoint{10, 20}));
}

}  // namespace

/*
 * Keeps the program's settings in memory and moves them between two registry keys, one for the
 * machine and one for the user. Loading takes the machine part first, because the key texts found
 * there decipher the password and mail details of the user part; the user agent is then built from
 * the loaded extension. Saving gives each part its own batch and a writer that stops at the first
 * failure, so one part can fail while the other is stored. The routines that encipher a value and
 * those that read it back mirror each other and must change together.
 */
#include "core/OSettings.h"

#include <QUuid>

#include <cstring>

#include "core/BrowserVersion.h"
#include "core/ErrorRec.h"
#include "core/OCmdLine.h"
#include "core/StringCipher.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "platform/UrlSession.h"

// Any small lengths do, as long as writer and reader agree; changing them
// makes every stored password unreadable.
const std::array<int, 16> kPswdPrefixLengths = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
// Both tables are indexed by the same variant, the first stored letter counted from 'A', so they
// need equal lengths. Variant 'E' is entry 4: 5 and 2 bytes of padding, which with the letter
// itself make 8 bytes besides the password.
const std::array<int, 16> kPswdSuffixLengths = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5};

namespace {

// Decode refuses any other number, so raising this without also accepting the old layout would
// leave stored mail details disabled and empty.
constexpr uint32_t kMauthVersion = 1;

// Copies the value's memory as it stands, so T must be trivially copyable and its size is part of
// the stored format. A double gives 8 bytes, as does an array of two int32_t.
template <typename T>
std::string ToBytes(const T& value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// A binary value of exactly sizeof(T) bytes; any other size is a failed read.
template <typename T>
bool ReadFixed(const TRegistry& reg, const char* name, T& value) {
  // Read into a scratch string so that value keeps its content on failure; the callers rely on
  // this to keep their defaults.
  std::string bytes;
  if (!reg.ReadBinary(name, bytes) || bytes.size() != sizeof value) return false;
  std::memcpy(&value, bytes.data(), sizeof value);
  return true;
}

TGuid NewGuid() {
  const QUuid u = QUuid::createUuid();
  TGuid g;
  g.D1 = u.data1;
  g.D2 = u.data2;
  g.D3 = u.data3;
  std::memcpy(g.D4.data(), u.data4, 8);
  return g;
}

// Writes one part's values in order and stops at the first failure, which it
// remembers with the value's name.
class TPartWriter {
 public:
  explicit TPartWriter(TRegistry& reg) : reg_(reg) {}
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }

  void Str(const char* name, const std::string& v) { Check(name, [&] { return reg_.WriteString(name, v); }); }
  void Int(const char* name, int32_t v) { Check(name, [&] { return reg_.WriteInteger(name, v); }); }
  void Bool(const char* name, bool v) { Check(name, [&] { return reg_.WriteBool(name, v); }); }
  void Bin(const char* name, const std::string& v) { Check(name, [&] { return reg_.WriteBinary(name, v); }); }
  // Takes the write as a callable so that it is not run at all once a value has failed; the error
  // kept is therefore that of the first failure.
  template <typename Write>
  void Check(const char* name, Write write) {
    if (ok_ && !write()) {
      ok_ = false;
      error_ = fmt::sprintf("value \"%s\": %s", name, reg_.ErrorText());
    }
  }

 private:
  TRegistry& reg_;
  bool ok_ = true;
  std::string error_;
};

// Opens the settings key of one part (creating it) and runs its writer; the
// part's changes are saved together, one write of its file.
template <typename Write>
bool SavePart(TRegRoot root, std::string& error, Write write) {
  TRegBatch batch(root);
  TRegistry reg(root);
  if (!reg.OpenKey(kSettingsKey, true)) {
    error = reg.ErrorText();
    return false;
  }
  TPartWriter w(reg);
  write(reg, w);
  // Commits even when the writer has stopped, so the values before the failed one are still handed
  // over for saving. A commit error is reported in place of the writer's.
  if (!batch.Commit(error)) return false;
  error = w.Error();
  return w.Ok();
}

// A report without either flag traces nothing. Setting aside is tested first, so a report with
// both flags gives one line, the one that names the moved file.
void TraceLoadReport(TRegRoot root, const char* rootName) {
  const TRegLoadReport report = RegistryLoadReport(root);
  if (report.setAside && !report.asidePath.empty())
    DSA("TSettings.Load: %s registry file %s could not be read (%s); set aside as %s, defaults used",
        rootName, report.path, report.reason, report.asidePath);
  else if (report.unreadable)
    DSA("TSettings.Load: %s registry file %s could not be read (%s); defaults used, changes will not be saved",
        rootName, report.path, report.reason);
}

}  // namespace

// ---------------------------------------------------------------------------
// TMailAuthenticationDetails

void TMailAuthenticationDetails::SetDetails(const std::string& server, const std::string& user, bool enabled,
                                            const std::string& password) {
  // Disabling drops the three texts too, so no old password stays behind and Encode then writes
  // empty strings. Clear relies on this.
  Enabled = enabled;
  Server = enabled ? server : std::string();
  User = enabled ? user : std::string();
  Password = enabled ? password : std::string();
}

void TMailAuthenticationDetails::GetForServer(const std::string& server, bool& enabled, std::string& user,
                                              std::string& password) const {
  // Reported whatever the server, so a caller asking about another server can get true together
  // with an empty user and password.
  enabled = Enabled;
  const bool same = server == Server;
  user = same ? User : std::string();
  password = same ? Password : std::string();
}

void TMailAuthenticationDetails::Clear() { SetDetails({}, {}, false, {}); }

std::string TMailAuthenticationDetails::Encode(const std::string& keyText) const {
  TMemoryStream s;
  WriteU32(s, kMauthVersion);
  WriteU8(s, Enabled ? 1 : 0);
  // One key stream runs over the three texts; their lengths stay plain.
  TStreamCipher cipher;
  cipher.StreamKey(keyText);
  // The key stream carries on from one text to the next, so Decode must visit them in this same
  // order. Each text is copied first because StreamCrypt works in place and the members must stay
  // readable.
  for (const std::string* field : {&Server, &User, &Password}) {
    std::string bytes = *field;
    cipher.StreamCrypt(bytes);
    WriteStr(s, bytes);
  }
  return s.TakeData();
}

bool TMailAuthenticationDetails::Decode(const std::string& bytes, const std::string& keyText) {
  Clear();
  TMemoryStream s(bytes);
  // Filled separately and moved over only when complete: a value cut short after the server name
  // leaves the cleared details, not a half-filled record.
  TMailAuthenticationDetails read;
  try {
    if (ReadU32(s) != kMauthVersion) return false;
    read.Enabled = ReadU8(s) != 0;
    TStreamCipher cipher;
    cipher.StreamKey(keyText);
    for (std::string* field : {&read.Server, &read.User, &read.Password}) {
      ReadStr(s, *field);
      cipher.StreamCrypt(*field);
    }
  } catch (const EStreamError&) {
    return false;
  }
  *this = std::move(read);
  return true;
}

bool TMailAuthenticationDetails::LoadFromRegistry(TRegistry& reg, const std::string& keyText) {
  std::string bytes;
  if (!reg.ReadBinary("Mauth", bytes)) {
    Clear();
    return false;
  }
  return Decode(bytes, keyText);
}

bool TMailAuthenticationDetails::SaveToRegistry(TRegistry& reg, const std::string& keyText) const {
  return reg.WriteBinary("Mauth", Encode(keyText));
}

// ---------------------------------------------------------------------------
// TSettings

TSettings::TSettings() {
  ControlVersion = [] { return static_cast<double>(BrowserControlVersion()); };
  SetDefaults();
}

void TSettings::SetDefaults() {
  // Assigns only the base part, so the providers ControlVersion and ClientGuidText outlast a reset
  // to defaults.
  static_cast<TSettingsValues&>(*this) = TSettingsValues{};
  // This reads the registry and may write to it, so merely creating a TSettings can store a mail
  // server in the machine key.
  SMTPServer = DefaultSMTPServer();
}

void TSettings::Load() {
  if (TraceOn) DE("TSettings.Load");
  TraceLoadReport(HKEY_LOCAL_MACHINE, "machine");
  TraceLoadReport(HKEY_CURRENT_USER, "user");
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(kSettingsKey)) LoadMachine(reg);
  }
  // The new identifier stays in memory until Save writes it; a run that ends without saving draws
  // another one next time.
  if (InstallGUID == TGuid{}) InstallGUID = NewGuid();
  {
    // Opened for writing: a legacy plain password is converted in place.
    TRegistry reg(HKEY_CURRENT_USER);
    // The key is not created here: for a user with no stored settings LoadUser is skipped and the
    // values stay as they are.
    if (reg.OpenKey(kSettingsKey, false)) LoadUser(reg);
  }
  ApplyUserAgent();
  Skin = CmdLine().HasSwitch("skin");
  // An unset provider leaves the flag alone. Version 5.0 itself passes, 4.9 turns the flag off,
  // and Load does not turn it on again.
  if (ControlVersion && ControlVersion() < 5.0) BrowserV5Features = false;
  if (TraceOn) DL("TSettings.Load");
}

void TSettings::LoadMachine(const TRegistry& reg) {
  // Missing or unreadable values keep their defaults; so do empty strings and
  // zero date-times.
  auto str = [&](const char* name, std::string& field) {
    std::string v;
    if (reg.ReadString(name, v) && !v.empty()) field = std::move(v);
  };
  auto date = [&](const char* name, double& field) {
    double v;
    if (ReadFixed(reg, name, v) && v != 0) field = v;
  };
  date("NewsLastRead", NewsLastRead);
  if (!reg.ReadString("SMTPServer", SMTPServer)) SMTPServer.clear();
  reg.ReadInteger("EncodeType", EncodeType);
  reg.ReadInteger("CacheLimit", CacheLimit);
  reg.ReadInteger("CharSet", CharSet);
  date("BannerFileUpdated", BannerFileUpdated);
  str("UserAgentExt", UserAgentExt);
  reg.ReadBool("ShowTipOfDayOnStartup", ShowTipOfDayOnStartup);
  reg.ReadInteger("TipOfDayIndex", TipOfDayIndex);
  reg.ReadBool("AutoUpdate", AutoUpdate);
  std::string guid;
  // A value of any other size is passed over; on a fresh object the identifier then stays zero and
  // Load makes a new one.
  if (reg.ReadBinary("InstallGUID", guid) && guid.size() == kGuidSize) InstallGUID = GuidFromBytes(guid.data());
  ReadFixed(reg, "Flags", Flags);
  str("WebStatusURL", WebStatusURL);
  reg.ReadInteger("ServerLowDiskAlert", ServerLowDiskAlert);
  reg.ReadInteger("PathferretFetchDelay", PathferretFetchDelay);
  str("PswdKey", PswdKeyText);
  str("MauthKey", MauthKeyText);
}

void TSettings::LoadUser(TRegistry& reg) {
  reg.ReadBool("AutoLogin", AutoLogin);
  reg.ReadString("Username", Username);
  std::string legacy;
  bool converted = false;
  if (reg.ReadString("Password", legacy)) {
    // An older release kept the password in plain text. Store it enciphered
    // first and drop the plain value only once that worked, so a failed
    // write never loses it.
    converted = WritePswd(reg, legacy) && reg.DeleteValue("Password");
    if (!converted) DSA("TSettings.Load: plain password value not converted: %s", reg.ErrorText());
  }
  // The enciphered value is read when there was no plain one, when it was empty or when it has
  // been converted. After a failed conversion the plain text just read is used, so the password is
  // still there for this run.
  Password = converted || legacy.empty() ? ReadPswd(reg) : legacy;
  reg.ReadBool("UseLocalServer", UseLocalServer);
  reg.ReadString("RemoteServer", RemoteServer);
  reg.ReadInteger("AlarmSnooze", AlarmSnooze);
  // "Remind in" re-arms the reminder this many minutes on: at 0 or less it
  // would be due at once, so nothing is armed and the reminder is lost.
  if (AlarmSnooze < 1) AlarmSnooze = 1;
  reg.ReadInteger("ToursAutoCycle", ToursAutoCycle);
  if (ToursAutoCycle < 1) ToursAutoCycle = 15;
  // The result can be ignored because a failed read leaves the details disabled and empty.
  MailAuth.LoadFromRegistry(reg, MauthKeyText);
  reg.ReadInteger("AutosaveResumeInterval", AutosaveResumeInterval);
  int32_t pos[2];
  // Eight bytes, X before Y, as SaveUser writes them. Otherwise a fresh object keeps (-1, -1) and
  // InitStickyStartPos can still set a position.
  if (ReadFixed(reg, "StickyStartPos", pos)) StickyStartPos = {pos[0], pos[1]};
  reg.ReadString("MetaTagList", MetaTagList);
  reg.ReadString("WhoIsURL", WhoIsURL);
}

std::string TSettings::ReadPswd(const TRegistry& reg) const {
  std::string bytes;
  // An empty value is what WritePswd stores for an empty password. It has no variant letter, so it
  // must be caught before bytes[0] is used.
  if (!reg.ReadBinary("Pswd", bytes) || bytes.empty()) return {};
  TStreamCipher cipher;
  cipher.StreamKey(PswdKeyText);
  cipher.StreamCrypt(bytes);
  // Bytes that do not carry a variant letter and its padding did not come
  // from our writer (or another key enciphered them): no password.
  const int k = static_cast<uint8_t>(bytes[0]) - 'A';
  // Only 'A' to 'P' pass, giving 0 to 15; this must come before k is used as an index.
  if (k < 0 || k >= static_cast<int>(kPswdPrefixLengths.size())) return {};
  // For 'C', k is 2 and the padding is 4 and 1 bytes, so fewer than 6 bytes are refused and
  // exactly 6 give an empty password.
  if (bytes.size() < static_cast<size_t>(1 + kPswdPrefixLengths[k] + kPswdSuffixLengths[k])) return {};
  RemoveRandomPadding(bytes, kPswdPrefixLengths, kPswdSuffixLengths);
  return bytes;
}

bool TSettings::WritePswd(TRegistry& reg, const std::string& password) const {
  std::string bytes = password;
  if (!bytes.empty()) {
    // Padding comes before enciphering, so the variant letter is enciphered as well; ReadPswd
    // takes the steps in reverse.
    AddRandomPadding(bytes, kPswdPrefixLengths, kPswdSuffixLengths);
    TStreamCipher cipher;
    cipher.StreamKey(PswdKeyText);
    cipher.StreamCrypt(bytes);
  }
  return reg.WriteBinary("Pswd", bytes);
}

void TSettings::ApplyUserAgent() {
  // With the extension "; C", the agent "A (B)" becomes "A (B; C)", "A" becomes "A; C", and an
  // empty agent becomes "C", since there is nothing for the separator to join.
  std::string agent = UrlSessionUserAgent();
  if (!agent.empty()) {
    // Inside a final ")" the extension joins the agent's comment list.
    if (agent.back() == ')')
      agent.insert(agent.size() - 1, UserAgentExt);
    else
      agent += UserAgentExt;
  } else {
    const size_t first = UserAgentExt.find_first_not_of(" ;");
    // An extension of only blanks and semicolons gives npos, on which substr would throw.
    agent = first == std::string::npos ? std::string() : UserAgentExt.substr(first);
  }
  UserAgent = agent;
  SetUrlSessionUserAgent(agent);
}

bool TSettings::Save() {
  if (TraceOn) DE("TSettings.Save");
  std::string machineError, userError;
  // Both parts run before either result is tested, so a failed machine part does not keep the
  // user's values from being written.
  const bool machineOk = SaveMachine(machineError);
  const bool userOk = SaveUser(userError);
  std::string text;
  if (!machineOk) {
    text = fmt::sprintf("Unable to save settings to HKEY_LOCAL_MACHINE\\%s (%s)", kSettingsKey, machineError);
    DS("TSettings.Save: " + text);
  }
  if (!userOk) {
    std::string line =
        fmt::sprintf("Unable to save settings to HKEY_CURRENT_USER\\%s (%s)", kSettingsKey, userError);
    DS("TSettings.Save: " + line);
    text += (text.empty() ? "" : "\r\n") + line;
  }
  // Set only on failure; a successful save leaves an earlier last error in place.
  if (!text.empty()) SetLastErr(kSettingsSaveError, 0, text);
  if (TraceOn) DLA("TSettings.Save result=%s", BoolText[machineOk && userOk]);
  return machineOk && userOk;
}

bool TSettings::SaveMachine(std::string& error) {
  return SavePart(HKEY_LOCAL_MACHINE, error, [&](TRegistry&, TPartWriter& w) {
  w.Str("WebHomeUrl", WebHomeUrl);
  w.Bin("NewsLastRead", ToBytes(NewsLastRead));
  w.Str("SMTPServer", SMTPServer);
  w.Int("EncodeType", EncodeType);
  w.Int("CacheLimit", CacheLimit);
  w.Int("CharSet", CharSet);
  w.Bin("BannerFileUpdated", ToBytes(BannerFileUpdated));
  w.Str("UserAgentExt", UserAgentExt);
  w.Bool("ShowTipOfDayOnStartup", ShowTipOfDayOnStartup);
  w.Int("TipOfDayIndex", TipOfDayIndex);
  w.Bool("AutoUpdate", AutoUpdate);
  w.Bin("InstallGUID", GuidToBytes(InstallGUID));
  w.Bin("Flags", ToBytes(Flags));
  w.Str("WebStatusURL", WebStatusURL);
  w.Int("ServerLowDiskAlert", ServerLowDiskAlert);
  w.Int("PathferretFetchDelay", PathferretFetchDelay);
  w.Str("PswdKey", PswdKeyText);
  w.Str("MauthKey", MauthKeyText);
  });
}

bool TSettings::SaveUser(std::string& error) {
  return SavePart(HKEY_CURRENT_USER, error, [&](TRegistry& reg, TPartWriter& w) {
  w.Bool("AutoLogin", AutoLogin);
  w.Str("Username", Username);
  // With AutoLogin off an empty value is written rather than none, which replaces a password
  // stored earlier.
  w.Check("Pswd", [&] { return WritePswd(reg, AutoLogin ? Password : std::string()); });
  w.Str("RemoteServer", RemoteServer);
  w.Bool("UseLocalServer", UseLocalServer);
  w.Int("AlarmSnooze", AlarmSnooze);
  w.Int("ToursAutoCycle", ToursAutoCycle);
  w.Check("Mauth", [&] { return MailAuth.SaveToRegistry(reg, MauthKeyText); });
  w.Int("AutosaveResumeInterval", AutosaveResumeInterval);
  const int32_t pos[2] = {StickyStartPos.X, StickyStartPos.Y};
  w.Bin("StickyStartPos", ToBytes(pos));
  w.Str("MetaTagList", MetaTagList);
  w.Str("WhoIsURL", WhoIsURL);
  });
}

std::string TSettings::WithSlash(const std::string& url) {
  if (url.empty() || url.back() == '/') return url;
  return url + "/";
}

std::string TSettings::SiteBase(const std::string& url) {
  // The dot is looked for only after the last slash: "h/a/index.asp" becomes "h/a/", while
  // "h/v1.2/x" keeps its folder and becomes "h/v1.2/x/".
  const size_t slash = url.rfind('/');
  const size_t lastStart = slash == std::string::npos ? 0 : slash + 1;
  std::string base = url;
  if (url.find('.', lastStart) != std::string::npos) base.erase(lastStart);
  return WithSlash(base);
}

std::string TSettings::HomeSiteBase() const { return SiteBase(WebHomeUrl); }
std::string TSettings::HelpUserURL() const { return WithSlash(WebStatusURL) + "helpuser.asp"; }
std::string TSettings::CountURL() const { return WithSlash(WebStatusURL) + "countkvr.asp"; }

std::string TSettings::StatusURL() const {
  // The provider is tested first because calling an empty std::function throws.
  const std::string guid = ClientGuidText ? ClientGuidText() : std::string();
  if (guid.empty()) return {};
  return WithSlash(WebStatusURL) + guid + "/" + "status.asp";
}

std::string TSettings::DefaultSMTPServer() {
  std::string server;
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(kSettingsKey)) reg.ReadString("SMTPServer", server);
  }
  // A stored name of blanks alone counts as none, and the search goes on to the mail client.
  server = Trim(server);
  if (!server.empty()) return server;

  // The mail client's account manager names a default account and its server.
  const std::string manager = "\\Software\\Microsoft\\Internet Account Manager";
  TRegistry user(HKEY_CURRENT_USER);
  std::string account;
  // The same object opens the manager's key for the account name and then that account's own key;
  // a failure at any step leaves server empty.
  if (user.OpenKeyReadOnly(manager) && user.ReadString("Default Mail Account", account) && !account.empty() &&
      user.OpenKeyReadOnly(manager + "\\Accounts\\" + account))
    user.ReadString("SMTP Server", server);
  if (!server.empty()) {
    TRegistry machine(HKEY_LOCAL_MACHINE);
    // Once stored, the name is found by the first lookup of the next call, so a later change in
    // the mail client is not picked up while it stands.
    if (machine.OpenKey(kSettingsKey, true)) machine.WriteString("SMTPServer", server);
  }
  return server;
}

void TSettings::InitStickyStartPos(TIntPoint point) {
  // Called after Load, this leaves a stored position alone; called before, a stored one replaces
  // the point given here.
  if (StickyStartPos == TIntPoint{}) StickyStartPos = point;
}

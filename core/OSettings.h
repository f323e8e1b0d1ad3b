// The program's own settings: those of the machine (every user of the
// computer, HKEY_LOCAL_MACHINE) and those of the current user
// (HKEY_CURRENT_USER), both under the key kSettingsKey of our registry store.
//
// One TSettings exists while the main window exists (it creates, loads, saves
// and frees it); the automatic setup makes its own. Used on one thread.
//
// Two secrets are stored enciphered with the stream cipher of
// core/StringCipher.h: the remembered logon password ("Pswd", padded with
// random letters first) and the mail authentication details ("Mauth"). Their
// key texts are settings of the machine key ("PswdKey", "MauthKey") whose
// defaults are the texts every earlier release used, so stored values stay
// readable. The registry files are readable by their owner only.
//
// Units: date-times are days since 30 December 1899 (a double); CacheLimit is
// bytes; ToursAutoCycle is seconds; AlarmSnooze is minutes (at least 1);
// AutosaveResumeInterval is in the units of the window that uses it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/Guid.h"
#include "platform/Registry.h"

inline constexpr const char* kSettingsKey = "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0";

// Built-in defaults. The web addresses are placeholders until the program
// has a web site of its own; the key texts are those every release used.
inline constexpr const char* kDefaultWebHomeUrl = "http://www.corvallumen.example.invalid/";
inline constexpr const char* kDefaultWebStatusURL = "http://status.corvallumen.example.invalid/kvr/";
inline constexpr const char* kDefaultWhoIsURL =
    "http://whois.corvallumen.example.invalid/lookup?domain=<DOMAIN>";
inline constexpr const char* kDefaultBannerScriptURL =
    "http://www.corvallumen.example.invalid/banners/banner.js";
inline constexpr const char* kDefaultPswdKeyText = "wt2709pyzmca31hre64xsuQNAT5";
inline constexpr const char* kDefaultMauthKeyText = "qrw73mzp2ktx9vbn41jcla";

// Error code of a settings part that could not be saved (the registry node
// could not be written).
inline constexpr uint16_t kSettingsSaveError = 5123;

struct TIntPoint {
  int32_t X = -1;
  int32_t Y = -1;
  bool operator==(const TIntPoint&) const = default;
};

// SMTP authentication details, stored as "Mauth" in the user key:
// u32 version (1), u8 enabled, then server, user and password as
// length-prefixed strings whose bytes (not their lengths) are enciphered with
// one key stream in that order.
class TMailAuthenticationDetails {
 public:
  bool Enabled = false;
  std::string Server;
  std::string User;
  std::string Password;

  // Sets Enabled; when enabled also the three texts, otherwise clears them.
  void SetDetails(const std::string& server, const std::string& user, bool enabled,
                  const std::string& password);
  // Enabled, and the stored user and password only when `server` is exactly
  // (letter case included) the stored Server; otherwise both empty.
  void GetForServer(const std::string& server, bool& enabled, std::string& user,
                    std::string& password) const;
  void Clear();

  // Read or write "Mauth" in the open user key. A missing, malformed or
  // unknown-version value leaves the details disabled and empty (false).
  bool LoadFromRegistry(TRegistry& reg, const std::string& keyText);
  bool SaveToRegistry(TRegistry& reg, const std::string& keyText) const;

  // The stored form itself (for tests and the two routines above).
  std::string Encode(const std::string& keyText) const;
  bool Decode(const std::string& bytes, const std::string& keyText);
};

// Every value of the settings with its default; TSettings.SetDefaults
// restores exactly this.
struct TSettingsValues {
  // Machine values, in the order they are saved.
  std::string WebHomeUrl = kDefaultWebHomeUrl;  // saved, never read back
  double NewsLastRead = 0;         // date-time
  std::string SMTPServer;          // default: TSettings::DefaultSMTPServer
  int32_t EncodeType = 2;          // 1 uuencode, 2 MIME
  int32_t CacheLimit = 26214400;   // bytes
  int32_t CharSet = 1;             // 1 US-ASCII, 2 ISO 8859
  double BannerFileUpdated = 0;    // date-time
  std::string UserAgentExt = "; Corvallumen Browser 7Q/1.0";
  bool ShowTipOfDayOnStartup = true;
  int32_t TipOfDayIndex = 0;
  bool AutoUpdate = false;
  TGuid InstallGUID;               // made new at load when missing or all zero
  uint32_t Flags = 0;              // one-time markers; bit value 1: start-up information sent
  std::string WebStatusURL = kDefaultWebStatusURL;
  int32_t ServerLowDiskAlert = 0;
  int32_t PathferretFetchDelay = 3;  // negative acts as 0
  std::string PswdKeyText = kDefaultPswdKeyText;    // key text of "Pswd"
  std::string MauthKeyText = kDefaultMauthKeyText;  // key text of "Mauth"

  // User values, in the order they are saved.
  bool AutoLogin = false;
  std::string Username;
  std::string Password;            // stored as "Pswd" only while AutoLogin is on
  std::string RemoteServer = "127.0.0.1";
  bool UseLocalServer = false;
  int32_t AlarmSnooze = 10;
  int32_t ToursAutoCycle = 15;     // seconds; below 1 loads as 15
  TMailAuthenticationDetails MailAuth;
  int32_t AutosaveResumeInterval = 10;  // 0 turns the autosave off
  TIntPoint StickyStartPos;        // (-1, -1): not yet set
  std::string MetaTagList =
      "Author,Copyright,Rating,Classification,Distribution,dc.title,dc.creator,dc.type,"
      "dc.publisher,dc.contributor,dc.description,dc.subject,dc.date,dc.identifier,dc.source,"
      "dc.relation,dc.coverage,dc.rights";
  std::string WhoIsURL = kDefaultWhoIsURL;  // "<DOMAIN>" (any case) stands for the domain

  // Not stored.
  std::string UserAgent;           // the session's user agent after loading
  bool Skin = false;               // the switch "skin" was given
  std::string BannerScriptURL = kDefaultBannerScriptURL;
  bool BrowserV5Features = true;   // off when the browser control is older than 5.0
};

class TSettings : public TSettingsValues {
 public:
  TSettings();

  // Providers the owner may replace. The browser control's version
  // (default: BrowserControlVersion() of core/BrowserVersion.h).
  std::function<double()> ControlVersion;
  // Text form of the client API's identifier GUID; unset or empty while no
  // client API object exists.
  std::function<std::string()> ClientGuidText;

  // Every value to its default (SMTPServer from DefaultSMTPServer).
  void SetDefaults();
  // Reads the registry (every value that cannot be read keeps its default),
  // sets the session's user agent and the switches. Never fails: a settings
  // file that could not be parsed has been set aside by the registry store
  // and is traced here.
  void Load();
  // Writes the machine part and then the user part, each independently of
  // the other. False when either part could not be written completely; the
  // thread's last error then names the part(s) (kSettingsSaveError) and the
  // trace log has a line for each.
  bool Save();

  std::string HomeSiteBase() const;
  // The URL's base: a last part (after the last "/") that holds a "." is
  // removed, then a final "/" is ensured.
  static std::string SiteBase(const std::string& url);
  // The URL with a final "/" (an empty URL stays empty).
  static std::string WithSlash(const std::string& url);
  std::string HelpUserURL() const;
  std::string StatusURL() const;  // empty while no client API exists
  std::string CountURL() const;
  // The mail server to use by default: "SMTPServer" of the machine key, else
  // the default account of the mail client's account manager (then written
  // back as "SMTPServer", failures ignored); empty when neither exists.
  std::string DefaultSMTPServer();
  // Sets StickyStartPos only while it is still (-1, -1).
  void InitStickyStartPos(TIntPoint point);

 private:
  void LoadMachine(const TRegistry& reg);
  void LoadUser(TRegistry& reg);
  bool SaveMachine(std::string& error);
  bool SaveUser(std::string& error);
  void ApplyUserAgent();
  std::string ReadPswd(const TRegistry& reg) const;
  bool WritePswd(TRegistry& reg, const std::string& password) const;
};

// The padding tables of the stored password (16 variants).
extern const std::array<int, 16> kPswdPrefixLengths;
extern const std::array<int, 16> kPswdSuffixLengths;

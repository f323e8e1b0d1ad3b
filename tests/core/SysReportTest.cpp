/*
 * Runs the system report against a fresh registry and checks the lines it writes to the trace log.
 * A test first prepares its input (registry values, proxy variables or the database id callback),
 * then calls Report, which returns the log as plain lines to be searched by text or by offset from
 * a known heading. The environment, the callback and the trace switch belong to the whole process,
 * so the fixture clears or restores them around each test.
 */
#include "core/SysReport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "FreshRegistry.h"
#include "core/debug.h"

namespace {

// The leading backslash lets the tests append this path straight to "HKLM" or "HKCU" to form the
// report's heading.
constexpr const char* kInternetSettingsKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Runs the report into a log of its own and returns its lines without the
// time and thread columns.
class DiagnosticsReport : public FreshRegistry {
 protected:
  void SetUp() override {
    FreshRegistry::SetUp();
    // A proxy set on the machine that runs the tests would otherwise show up in the proxy lines,
    // which BlocksInOrder expects to be "No" and empty.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
                             "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      // The value is copied into a string before unsetenv, since the pointer from getenv need not
      // stay valid after it.
      if (const char* v = getenv(name)) saved_.emplace_back(name, v);
      unsetenv(name);
    }
  }
  void TearDown() override {
    // These are the names the tests set. They go before the saved values return, so a variable
    // that was unset at the start ends unset.
    for (const char* name : {"http_proxy", "https_proxy", "no_proxy"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    // The callback would otherwise stay installed for the next test.
    SetReportDatabaseId(nullptr);
    TraceOn = false;
    FreshRegistry::TearDown();
  }

  // The trace switch is on only while the report runs, and the log is closed before it is read
  // back. Reading it while still open could miss lines.
  std::vector<std::string> Report(bool trace) {
    const std::string log = JoinPath(TempDir(), "reportdebug.txt");
    OpenTraceLogAt(log);
    TraceOn = trace;
    LogSystemReport();
    TraceOn = false;
    CloseTraceLog();
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(log));
    // Lines under 22 bytes, or without a colon at index 2 and a blank at index 12, are dropped.
    // Offsets such as at + 1 therefore count stamped lines only.
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // "hh:nn:ss.zzz Name    text": keep the text with its indentation.
      if (line.size() >= 22 && line[2] == ':' && line[12] == ' ') lines.push_back(line.substr(22));
    }
    return lines;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // Gives the first line that contains the text, or npos. As npos + 1 wraps to 0, a caller that
  // steps on from the result must first know that the text was found.
  static size_t IndexOf(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return i;
    return std::string::npos;
  }
  // Puts the whole report into a failure message, as a missing line alone says little.
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
  }

  // Only variables that were set at the start get an entry here.
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace

// Without the trace switch: every block but the file list and the database.
TEST_F(DiagnosticsReport, BlocksInOrder) {
  // The callback is installed although the trace is off, so the missing DBSID line below is due to
  // the switch and not to a missing id.
  SetReportDatabaseId([] { return std::string("{11111111-2222-3333-4444-555555555555}"); });
  const auto lines = Report(false);
  const std::string all = Joined(lines);
  const std::vector<std::string> order = {
      "Testing Windows Installation",
      "Windows Platform=2",
      "Windows Version=",
      "Screen=",
      "Language=",
      "Testing " + ExtractFileName(ProgramFilePath()),
      "Found at " + ProgramFilePath(),
      "Loads ok",
      "Testing libQt6Gui.so.6",
      "Registered as ",
      "Current Screen Resolution: X=",
      std::string("Testing HKLM") + kInternetSettingsKey,
      "  ERROR: Registry branch is missing",
      std::string("Testing HKCU") + kInternetSettingsKey,
      "  ProxyEnable=\"No\"",
      "  ProxyServer=\"\"",
      "  ProxyOverride=\"\"",
      "Internet Zone Security Settings:",
      "No Security Zone Manager found",
      "Local IP addresses/names",
  };
  // Each text is sought from the line after the previous match, so the texts must come in this
  // order on separate lines, while other lines may stand between them. A match at index 4 makes
  // the next search start at 5.
  size_t at = 0;
  for (const std::string& text : order) {
    size_t found = std::string::npos;
    for (size_t i = at; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) {
        found = i;
        break;
      }
    // This must stop the test: going on with npos would wrap the start back to 0.
    ASSERT_NE(found, std::string::npos) << text << "\n" << all;
    at = found + 1;
  }
  // The first name of the traced file list stands for the whole list.
  EXPECT_FALSE(Has(lines, "Testing oleaut32.dll")) << all;
  EXPECT_FALSE(Has(lines, "DBSID="));
  // No cache directory is written in this test; SettingsLines writes one and expects the line.
  EXPECT_FALSE(Has(lines, "Internet cache"));
}

// With the trace switch: the database and the file list as given, each as
// its stand-in library or not found; without "sigres.exe" no "rsabase.dll".
TEST_F(DiagnosticsReport, TraceListsTheFiles) {
  SetReportDatabaseId([] { return std::string("{11111111-2222-3333-4444-555555555555}"); });
  const auto lines = Report(true);
  const std::string all = Joined(lines);
  EXPECT_TRUE(Has(lines, "DBSID={11111111-2222-3333-4444-555555555555}")) << all;
  const char* files[] = {"oleaut32.dll", "olepro32.dll", "imagehlp.dll", "advapi32.dll", "cachevu.dll",
                         "shlwapi.dll",  "shdocvw.dll",  "url.dll",      "sigres.exe",   "urlmon.dll",
                         "wininet.dll",  "schannel.dll", "hlink.dll",    "hlinkprx.dll", "inloader.dll",
                         "digsig.dll",   "msoss.dll",    "mssip32.dll",  "softpub.dll",  "wintrust.dll",
                         "crypt32.dll",  "vsrevoke.dll", "useragnt.dll", "w95inf32.dll", "comctl32.dll"};
  // Every heading must lie beyond the one before it, which proves the order. Starting from 0 also
  // means that the first file may not be on the report's first line.
  size_t previous = 0;
  for (const char* file : files) {
    const size_t at = IndexOf(lines, std::string("Testing ") + file);
    ASSERT_NE(at, std::string::npos) << file << "\n" << all;
    EXPECT_GT(at, previous) << file;
    previous = at;
  }
  EXPECT_FALSE(Has(lines, "Testing rsabase.dll"));
  EXPECT_FALSE(Has(lines, "Registering"));
  // The loop above has already asserted that each heading exists, so the offsets from here on
  // start from a real line.
  const size_t sigres = IndexOf(lines, "Testing sigres.exe");
  EXPECT_EQ(lines[sigres + 1], "  Cannot find (error code=2) - might be an optional or OS specific file");
  const size_t comctl = IndexOf(lines, "Testing comctl32.dll");
  EXPECT_NE(lines[comctl + 1].find("Found at "), std::string::npos);
  EXPECT_NE(lines[comctl + 1].find("libQt6Widgets.so.6"), std::string::npos);
  EXPECT_EQ(lines[comctl + 3].find("  FileVersion=6."), 0u) << lines[comctl + 3];
  EXPECT_EQ(lines[comctl + 4], "  Flags=$0 Mask=$0 OS=$0 Type=$2.0");
  EXPECT_EQ(lines[comctl + 5], "  Loads ok");
  // The registration line comes at +6, just after the place of the load result in the block above.
  const size_t urlmon = IndexOf(lines, "Testing urlmon.dll");
  EXPECT_NE(lines[urlmon + 6].find("Registered as "), std::string::npos) << lines[urlmon + 6];
  const size_t hlink = IndexOf(lines, "Testing hlink.dll");
  EXPECT_EQ(lines[hlink + 1].find("  Cannot find"), 0u);
}

// The values the program keeps under the Internet settings keys, in the
// report's string and yes/no line forms.
TEST_F(DiagnosticsReport, SettingsLines) {
  struct Case {
    const char* Name;
    std::function<bool(TRegistry&)> Write;
    std::string Line;
  };
  // The same value is written in several registry types. As a string, "true" gives Yes but "yes"
  // gives No; an integer or binary value gives Yes when it is not all zero. The binary rows state
  // their length because a plain literal would end at its first zero byte. The last row writes
  // nothing and returns true to pass the assertion on Write.
  const Case cases[] = {
      {"string true", [](TRegistry& r) { return r.WriteString("UseSchannelDirectly", "true"); },
       "  UseSchannelDirectly=Yes"},
      {"string other", [](TRegistry& r) { return r.WriteString("UseSchannelDirectly", "yes"); },
       "  UseSchannelDirectly=No"},
      {"integer", [](TRegistry& r) { return r.WriteInteger("UseSchannelDirectly", 5); }, "  UseSchannelDirectly=Yes"},
      {"integer 0", [](TRegistry& r) { return r.WriteInteger("UseSchannelDirectly", 0); }, "  UseSchannelDirectly=No"},
      {"binary", [](TRegistry& r) { return r.WriteBinary("UseSchannelDirectly", std::string("\0\0\0\1\0", 5)); },
       "  UseSchannelDirectly=Yes"},
      {"binary 0", [](TRegistry& r) { return r.WriteBinary("UseSchannelDirectly", std::string(4, '\0')); },
       "  UseSchannelDirectly=No"},
      {"missing", [](TRegistry&) { return true; }, "  ERROR: Cannot read registry node UseSchannelDirectly"},
  };
  for (const Case& c : cases) {
    TRegistry user(HKEY_CURRENT_USER);
    // Removes the value left by the previous row. Without this the "missing" row would still find
    // the four zero bytes and report No.
    user.DeleteKey(kInternetSettingsKey);
    ASSERT_TRUE(user.OpenKey(kInternetSettingsKey, true));
    ASSERT_TRUE(c.Write(user));
    // Written in each round to show the other line form: this "yes" is quoted as it stands, not
    // turned into Yes or No. "Trust Warning Level" is left out on purpose, for the error line at
    // +3.
    ASSERT_TRUE(user.WriteString("Code Download", "yes"));
    const auto lines = Report(false);
    const size_t at = IndexOf(lines, std::string("Testing HKCU") + kInternetSettingsKey);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(lines[at + 1], c.Line) << c.Name;
    EXPECT_EQ(lines[at + 2], "  ActiveX Code Download=\"yes\"") << c.Name;
    EXPECT_EQ(lines[at + 3], "  ERROR: Cannot read registry node Trust Warning Level") << c.Name;
  }
  TRegistry machine(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKey(kInternetSettingsKey, true));
  ASSERT_TRUE(machine.WriteString("ActiveXCache", "/var/cache/controls"));
  ASSERT_TRUE(machine.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Paths", true));
  // A directory that exists, so that the free space of its drive can be reported.
  ASSERT_TRUE(machine.WriteString("Directory", TempDir()));
  const auto lines = Report(false);
  EXPECT_TRUE(Has(lines, "  ActiveXCache=\"/var/cache/controls\""));
  EXPECT_TRUE(Has(lines, "  ERROR: Cannot read registry node CodeBaseSearchPath"));
  EXPECT_TRUE(Has(lines, "Internet cache is " + TempDir()));
  const size_t cache = IndexOf(lines, "Internet cache drive has ");
  ASSERT_NE(cache, std::string::npos) << Joined(lines);
  // The free space differs from machine to machine, so only the form of the line is checked.
  EXPECT_NE(lines[cache].find(",") , std::string::npos);
  EXPECT_NE(lines[cache].find(" bytes free"), std::string::npos);
}

// The two proxies are joined into one value, each with its scheme in front and a blank between
// them; the different ports show which is which. The exception list loses its outer blanks but
// keeps its comma.
TEST_F(DiagnosticsReport, ProxyFromTheEnvironment) {
  setenv("http_proxy", "http://proxy.example.test:3128", 1);
  setenv("https_proxy", "http://proxy.example.test:3129", 1);
  setenv("no_proxy", " localhost,127.0.0.1 ", 1);
  const auto lines = Report(false);
  EXPECT_TRUE(Has(lines, "  ProxyEnable=\"Yes\""));
  EXPECT_TRUE(Has(lines,
                  "  ProxyServer=\"http=http://proxy.example.test:3128 https=http://proxy.example.test:3129\""));
  EXPECT_TRUE(Has(lines, "  ProxyOverride=\"localhost,127.0.0.1\""));
}

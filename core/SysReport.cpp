/*
 * Writes a description of the machine to the trace log: system and screen, component files,
 * Internet settings from the registry and the environment, and local IPv4 addresses.
 * LogSystemReport runs the sections in order. The file tests map a Windows component name to a
 * library of this platform, search for it on disk, then log its size, version, whether it loads
 * and whether its class has a provider. Failures become log lines and the report goes on. The only
 * state kept between calls is the database id callback, which has to be set before the report to
 * appear in it.
 */
#include "core/SysReport.h"

#include <dlfcn.h>
#include <glob.h>
#include <ifaddrs.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <vector>

#include "core/FileUtils.h"
#include "core/NetworkNames.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/debug.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace {

constexpr const char* kWordProcessingClass = "{3D6D5D2F-B9F2-101C-AED5-00608CF525A5}";
constexpr const char* kHKLMInternetSettings = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kCachePathsKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Paths";

// The libraries of this platform that do the work of the components the
// report names; a component without one is reported as not found.
const std::map<std::string, std::string, std::less<>> kStandIns = {
    {"oleaut32.dll", "libQt6Core.so.6"},   {"shlwapi.dll", "libQt6Core.so.6"},
    {"advapi32.dll", "libsodium.so.23"},   {"shdocvw.dll", "libQt6WebEngineCore.so.6"},
    {"url.dll", "libQt6Gui.so.6"},         {"rsabase.dll", "libcrypto.so.3"},
    {"urlmon.dll", "libcurl.so.4"},        {"wininet.dll", "libcurl.so.4"},
    {"schannel.dll", "libssl.so.3"},       {"crypt32.dll", "libcrypto.so.3"},
    {"comctl32.dll", "libQt6Widgets.so.6"},
};
// The classes those libraries provide, by the identifiers the report checks.
const std::map<std::string, std::string, std::less<>> kClassProviders = {
    {"{00020420-0000-0000-C000-000000000046}", "libQt6Core.so.6"},
    {"{FBF23B40-E3F0-101B-8488-00AA003E56F8}", "libQt6Gui.so.6"},
    {"{79EAC9E0-BAF9-11CE-8C82-00AA004BA90B}", "libcurl.so.4"},
    {kWordProcessingClass, "libQt6Gui.so.6"},
};

// ClassId may be in either letter case, since TestFile converts it to upper case before the
// lookup; the keys of kClassProviders must therefore be upper case. An empty ClassId skips the
// registration check.
struct TListedFile {
  const char* Name;
  const char* ClassId;
};
const TListedFile kFileList[] = {
    {"oleaut32.dll", "{00020420-0000-0000-C000-000000000046}"},
    {"olepro32.dll", ""},
    {"imagehlp.dll", ""},
    {"advapi32.dll", ""},
    {"cachevu.dll", "{7BD29E00-76C1-11CF-9DD0-00A0C9034933}"},
    {"shlwapi.dll", ""},
    {"shdocvw.dll", ""},
    {"url.dll", "{FBF23B40-E3F0-101B-8488-00AA003E56F8}"},
    {"sigres.exe", ""},  // rsabase.dll follows only when this one is there
    {"urlmon.dll", "{79eac9e0-baf9-11ce-8c82-00aa004ba90b}"},
    {"wininet.dll", ""},
    {"schannel.dll", ""},
    {"hlink.dll", "{79eac9d0-baf9-11ce-8c82-00aa004ba90b}"},
    {"hlinkprx.dll", "{79eac9c0-baf9-11ce-8c82-00aa004ba90b}"},
    {"inloader.dll", ""},
    {"digsig.dll", ""},
    {"msoss.dll", ""},
    {"mssip32.dll", ""},
    {"softpub.dll", ""},
    {"wintrust.dll", ""},
    {"crypt32.dll", ""},
    {"vsrevoke.dll", ""},
    {"useragnt.dll", ""},
    {"w95inf32.dll", ""},
    {"comctl32.dll", ""},
};

// The setter and the report share this one function object through the returned reference. Being a
// local static, it is built on first use, so it can be set at any time during start-up. No lock
// guards a replacement while a report reads it.
std::function<std::string()>& DatabaseIdProvider() {
  static std::function<std::string()> provider;
  return provider;
}

// The lookup is case-sensitive, so names have to be given in lower case. A name without an entry,
// such as "hlink.dll", comes back unchanged and is then searched for as an ordinary file.
std::string StandIn(const std::string& name) {
  const auto it = kStandIns.find(name);
  return it == kStandIns.end() ? name : it->second;
}

// This test picks the search folders, the way a version is found and the kind of load test. It
// matches ".so" anywhere, so that "libcurl.so.4" counts as well as a plain ".so" ending.
bool IsLibraryName(const std::string& name) { return name.find(".so") != std::string::npos; }

void AddPathList(const char* list, std::vector<std::string>& dirs) {
  if (!list) return;
  std::stringstream in(list);
  std::string dir;
  while (std::getline(in, dir, ':'))
    if (!dir.empty()) dirs.push_back(dir);
}

// The dynamic loader's folders: /etc/ld.so.conf with its includes.
void AddLoaderConfig(const std::string& file, std::vector<std::string>& dirs, int depth = 0) {
  std::ifstream in(file);
  std::string line;
  // The depth limit ends a chain of files that include each other: the first file and three levels
  // of includes are read.
  while (depth < 4 && std::getline(in, line)) {
    // Without a "#", find returns npos and substr keeps the whole line.
    line = Trim(line.substr(0, line.find('#')));
    if (line.rfind("include", 0) == 0) {
      // Zeroed because globfree below runs even when glob found nothing or failed.
      glob_t found{};
      if (::glob(Trim(line.substr(7)).c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i) AddLoaderConfig(found.gl_pathv[i], dirs, depth + 1);
      ::globfree(&found);
    } else if (!line.empty()) {
      dirs.push_back(line);
    }
  }
}

// Where a file is looked for: the program's folder first, then the
// executable path for programs or the loader's folders for libraries.
std::vector<std::string> SearchPath(const std::string& name) {
  // The order decides which copy is reported, because FindFile stops at the first match.
  std::vector<std::string> dirs{ProgramDir()};
  if (IsLibraryName(name)) {
    AddPathList(std::getenv("LD_LIBRARY_PATH"), dirs);
    AddLoaderConfig("/etc/ld.so.conf", dirs);
    for (const char* dir : {"/lib", "/usr/lib"}) dirs.push_back(dir);
  } else {
    AddPathList(std::getenv("PATH"), dirs);
  }
  return dirs;
}

// Returns the full path, or an empty string when nothing is found. A name with a slash is taken as
// a path and not searched for. In the folders only regular files count, but stat follows links, so
// a library's soname link is accepted.
std::string FindFile(const std::string& name) {
  if (name.find('/') != std::string::npos) return FileExists(name) ? name : std::string();
  for (const std::string& dir : SearchPath(name)) {
    const std::string path = JoinPath(dir, name);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return {};
}

std::string FileTimeText(time_t when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The time is shown in the local time zone. The month comes from the table above and not from
  // strftime, so the text does not change with the locale.
  std::tm t{};
  localtime_r(&when, &t);
  return fmt::sprintf("%02d%s%04d %02d:%02d:%02d", t.tm_mday, kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour,
                      t.tm_min, t.tm_sec);
}

// A library's version from the name its soname link points to
// ("libcurl.so.4.8.0" -> 4.8.0.0).
bool LibraryVersion(const std::string& path, TFixedFileInfo& info) {
  // Resolves the whole chain of links, since the link itself often carries only the major number.
  // The result is allocated with malloc, hence the free below.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return false;
  const std::string name = ExtractFileName(real);
  std::free(real);
  // The last ".so." marks where the version starts, four characters further on. A name that ends
  // in plain ".so" has no version and gives false.
  const size_t so = name.rfind(".so.");
  if (so == std::string::npos) return false;
  std::stringstream parts(name.substr(so + 4));
  std::string part;
  int n = 0;
  // Clears whatever an earlier attempt left in info; parts missing from the name then stay 0, so
  // "libssl.so.3" gives 3.0.0.0.
  info = TFixedFileInfo{};
  while (n < 4 && std::getline(parts, part, '.')) {
    // Stops at the first part that is not a plain number and keeps those before it: "1.2.x" gives
    // 1.2.0.0. With no number at all the function returns false.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) break;
    info.FileVersion[n] = info.ProductVersion[n] = static_cast<uint16_t>(std::atoi(part.c_str()));
    ++n;
  }
  info.FileType = 2;  // a library
  return n > 0;
}

std::string ThousandsText(unsigned long long value) {
  std::string digits = std::to_string(value);
  // Works from the right, so an insertion does not shift the places still to come: 1234567 becomes
  // "1234,567" at 4 and "1,234,567" at 1. Three digits or fewer skip the loop.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

void StringLine(const TRegistry& reg, const std::string& value, const std::string& shown = {}) {
  std::string text;
  if (reg.ReadString(value, text))
    DSA("  %s=\"%s\"", shown.empty() ? value : shown, text);
  else
    DSA("  ERROR: Cannot read registry node %s", value);
}

void YesNoLine(const TRegistry& reg, const std::string& value) {
  bool yes = false;
  std::string text;
  int32_t number = 0;
  // The same setting may be stored as text, a number or raw bytes, so the stored type selects the
  // reading. A missing value or another type gets the error line.
  switch (reg.GetDataType(value)) {
    case TRegDataType::rdString:
      if (!reg.ReadString(value, text)) return DSA("  ERROR: Cannot read registry node %s", value);
      yes = SameText(text, "TRUE");
      break;
    case TRegDataType::rdInteger:
      if (!reg.ReadInteger(value, number)) return DSA("  ERROR: Cannot read registry node %s", value);
      yes = number != 0;
      break;
    case TRegDataType::rdBinary:
      if (!reg.ReadBinary(value, text)) return DSA("  ERROR: Cannot read registry node %s", value);
      // Yes when one of the first four bytes is not zero. Fewer bytes are enough, and empty data
      // reads as No.
      yes = text.substr(0, 4).find_first_not_of('\0') != std::string::npos;
      break;
    default:
      return DSA("  ERROR: Cannot read registry node %s", value);
  }
  DSA("  %s=%s", value, yes ? "Yes" : "No");
}

// Gives null when there is no application object or it is one without a GUI, so the report also
// works in a console process. Callers leave out their screen line then.
QScreen* PrimaryScreen() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

void ReportInstallation() {
  DE("Testing Windows Installation");
  DSA("Windows Platform=%d", 2);
  utsname uts{};
  int major = 0, minor = 0, patch = 0;
  // Parsing stops at the first part that does not fit the pattern. Parts not reached stay 0, as do
  // all three when uname fails.
  if (::uname(&uts) == 0) std::sscanf(uts.release, "%d.%d.%d", &major, &minor, &patch);
  std::string release;
  std::ifstream osRelease("/etc/os-release");
  // The 12 is the length of "PRETTY_NAME=". If the file cannot be opened the loop does not run and
  // the release text stays empty.
  for (std::string line; std::getline(osRelease, line);)
    if (line.rfind("PRETTY_NAME=", 0) == 0) release = line.substr(12);
  // Quotes are removed only as a pair; the size check keeps a lone quote from counting as both the
  // first and the last.
  if (release.size() >= 2 && release.front() == '"' && release.back() == '"')
    release = release.substr(1, release.size() - 2);
  DSA("Windows Version=%d.%d.%d %s", major, minor, patch & 0xFFFF, release);
  if (QScreen* screen = PrimaryScreen())
    DSA("Screen=%d by %d, %dbit color", screen->geometry().width(), screen->geometry().height(), screen->depth());
  DSA("Language=%s", QLocale::languageToString(QLocale::system().language()).toStdString());
  TRegistry reg(HKEY_LOCAL_MACHINE);
  std::string cache;
  if (reg.OpenKeyReadOnly(kCachePathsKey) && reg.ReadString("Directory", cache)) {
    DSA("Internet cache is %s", cache);
    struct statvfs fs {};
    // Free space counts the blocks open to ordinary users, without the reserve for root. The 1ULL
    // factor makes the products 64 bits wide even where the fields are narrower.
    if (::statvfs(cache.c_str(), &fs) == 0)
      DSA("Internet cache drive has %s/%s bytes free", ThousandsText(1ULL * fs.f_bavail * fs.f_frsize),
          ThousandsText(1ULL * fs.f_blocks * fs.f_frsize));
  }
  DL("");
}

void ReportInternetSettings() {
  DSA("Testing HKLM%s", kHKLMInternetSettings);
  TRegistry machine(HKEY_LOCAL_MACHINE);
  // Checked once for the key, so a missing branch gives one error line and not one for every
  // value.
  if (machine.OpenKeyReadOnly(kHKLMInternetSettings)) {
    StringLine(machine, "ActiveXCache");
    StringLine(machine, "CodeBaseSearchPath", "ActiveX CodeBaseSearchPath");
  } else {
    DS("  ERROR: Registry branch is missing");
  }
  DSA("Testing HKCU%s", kHKLMInternetSettings);
  TRegistry user(HKEY_CURRENT_USER);
  if (user.OpenKeyReadOnly(kHKLMInternetSettings)) {
    YesNoLine(user, "UseSchannelDirectly");
    StringLine(user, "Code Download", "ActiveX Code Download");
    StringLine(user, "Trust Warning Level", "ActiveX Trust Level");
    StringLine(user, "EmailName");
  } else {
    DS("  ERROR: Registry branch is missing");
  }
  DS("");
  // The proxy the environment gives every Internet client of the process.
  auto env = [](const char* lower, const char* upper) {
    const char* v = std::getenv(lower);
    // The lower-case name wins, and a variable that is set but empty counts as not set, so the
    // upper-case one is tried.
    if (!v || !*v) v = std::getenv(upper);
    return std::string(v ? v : "");
  };
  std::string proxies;
  for (const auto& [scheme, lower, upper] : {std::tuple{"http", "http_proxy", "HTTP_PROXY"},
                                             std::tuple{"https", "https_proxy", "HTTPS_PROXY"},
                                             std::tuple{"ftp", "ftp_proxy", "FTP_PROXY"}}) {
    const std::string value = env(lower, upper);
    // Entries are joined by blanks: http_proxy "a:1" and https_proxy "b:2" give "http=a:1
    // https=b:2".
    if (!value.empty()) proxies += (proxies.empty() ? "" : " ") + std::string(scheme) + "=" + value;
  }
  // Consulted only when no scheme has a proxy of its own, and shown without a scheme name.
  if (proxies.empty()) proxies = env("all_proxy", "ALL_PROXY");
  DSA("  ProxyEnable=\"%s\"", proxies.empty() ? "No" : "Yes");
  DSA("  ProxyServer=\"%s\"", proxies);
  DSA("  ProxyOverride=\"%s\"", Trim(env("no_proxy", "NO_PROXY")));
}

void ReportLocalAddresses() {
  DE("Local IP addresses/names");
  DS(GetComputerNameStr().substr(0, 64));
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      // getifaddrs may list an interface with no address, so the pointer is tested before the
      // family is read. The loopback address is listed too.
      if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
      DS(text);
    }
    ::freeifaddrs(list);
  }
  DL("");
}

}  // namespace

void SetReportDatabaseId(std::function<std::string()> provider) { DatabaseIdProvider() = std::move(provider); }

// Returns true only when the file was found, passed its load test and, if a class was given, has a
// provider that is found as well. Missing version info is logged but does not change the result.
bool TestFile(const std::string& name, const std::string& classId) {
  DEA("Testing %s", name);
  // The destructor writes the closing line on every way out, so each return below leaves the log's
  // entry and exit lines balanced.
  struct TExit {
    ~TExit() { DL(""); }
  } exitLine;
  const std::string path = FindFile(StandIn(name));
  if (path.empty()) {
    DSA("Cannot find (error code=%d) - might be an optional or OS specific file", ENOENT);
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  DSA("Found at %s", path);
  DSA("Size=%d Modified=%s", static_cast<int64_t>(st.st_size), FileTimeText(st.st_mtime));
  TFixedFileInfo info;
  // Embedded version info is tried first. Only a library falls back to the number in its file
  // name, which fills the file and product versions alike.
  if (GetFixedFileInfo(path, info) || (IsLibraryName(path) && LibraryVersion(path, info))) {
    const uint16_t* f = info.FileVersion;
    const uint16_t* p = info.ProductVersion;
    DSA("FileVersion=%d.%d.%d.%d ProductVersion=%d.%d.%d.%d", f[0], f[1], f[2], f[3], p[0], p[1], p[2], p[3]);
    DSA("Flags=$%x Mask=$%x OS=$%x Type=$%x.%x", info.Flags, info.FlagsMask, info.OS, info.FileType,
        info.FileSubtype);
  } else {
    DS("ERROR: No version info");
  }
  if (IsLibraryName(path)) {
    // dlopen reports through dlerror and need not set errno. Clearing it keeps a value from an
    // earlier call out of the message, and ELIBBAD stands in when it stays 0.
    errno = 0;
    // Loading runs the library's initialisers in this process. RTLD_LOCAL keeps its symbols from
    // resolving those of libraries loaded later.
    void* library = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
      DSA("ERROR: Load fails error=%d", errno ? errno : ELIBBAD);
      return false;
    }
    ::dlclose(library);
  } else if (::access(path.c_str(), X_OK) != 0) {
    // A program is not started for the test: execute permission alone decides whether it counts as
    // loadable.
    DSA("ERROR: Load fails error=%d", errno);
    return false;
  }
  DS("Loads ok");
  if (!classId.empty()) {
    const auto provider = kClassProviders.find(UpperCase(classId));
    // A known class is not enough; its provider library must also be found on disk.
    const std::string registered = provider == kClassProviders.end() ? std::string() : FindFile(provider->second);
    if (registered.empty()) {
      DS("ERROR: Not registered");
      return false;
    }
    DSA("Registered as %s", registered);
  }
  return true;
}

void RegisterServerFile(const std::string& name) {
  DEA("Registering %s", name);
  const std::string path = FindFile(StandIn(name));
  // Cleared after the search, because the failed stat calls in FindFile leave errno set. An empty
  // path skips dlopen, so the message then falls back to ENOENT.
  errno = 0;
  void* library = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    DSA("ERROR: Load fails error=%d", errno ? errno : ENOENT);
  } else {
    using TRegister = long (*)();
    // The symbol is looked up by its exact name and called while the library is still open. A
    // result other than 0 is logged as an error in hexadecimal.
    if (auto reg = reinterpret_cast<TRegister>(::dlsym(library, "DllRegisterServer"))) {
      if (const long result = reg(); result != 0) DSA("ERROR: DLLRegisterServer fails error=$%x", result);
    } else {
      DS("ERROR: Could not link to DllRegisterServer");
    }
    ::dlclose(library);
  }
  DL("");
}

void LogSystemReport() {
  ReportInstallation();
  // Only the bare name is passed, yet the running program is found first because SearchPath starts
  // with its own folder.
  TestFile(ExtractFileName(ProgramFilePath()), "");
  {
    // The word-processing control: its class's provider, when there is one.
    const auto provider = kClassProviders.find(kWordProcessingClass);
    if (provider == kClassProviders.end())
      DS("ERROR: Not registered");
    else
      TestFile(provider->second, kWordProcessingClass);
  }
  if (QScreen* screen = PrimaryScreen())
    DSA("Current Screen Resolution: X=%d Y=%d", screen->geometry().width(), screen->geometry().height());
  // The component list loads many libraries, so it is skipped unless tracing is on.
  if (TraceOn) {
    // An unset callback converts to false here; calling an empty std::function would throw. An
    // empty id leaves the line out.
    if (const auto& provider = DatabaseIdProvider())
      if (const std::string id = provider(); !id.empty()) DSA("DBSID=%s", id);
    for (const TListedFile& file : kFileList) {
      // Every listed file is tested whatever the results before it. The result matters only for
      // "sigres.exe", which brings in the test of "rsabase.dll" and, if that passes, its
      // registration.
      const bool found = TestFile(file.Name, file.ClassId);
      if (std::string(file.Name) == "sigres.exe" && found && TestFile("rsabase.dll", ""))
        RegisterServerFile("rsabase.dll");
    }
  }
  ReportInternetSettings();
  DE("Internet Zone Security Settings:");
  DS("No Security Zone Manager found");
  DL("");
  ReportLocalAddresses();
}

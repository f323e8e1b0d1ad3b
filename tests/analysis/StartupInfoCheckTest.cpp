// The start-up information check against a real HTTP server on 127.0.0.1:
// what each answer of the status address leads to (questions, events, files
// in the data folder and nothing outside it), and the pieces it reads the
// answer with (dates, versions, where a file may go).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <fstream>
#include <sys/stat.h>

#include "analysis/OStartupInfo.h"
#include "core/TimeUtils.h"
#include "platform/Paths.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"

namespace {

using testsupport::Pump;
using TLines = std::vector<std::string>;

TEST(StartupInfoPieces, LocalPathStaysInsideTheDataFolder) {
  const std::string base = "/data";
  struct TCase {
    const char* Name;
    TLines Values;
    std::string Expected;  // empty: refused
  } cases[] = {
      {"no Dest", {"LocalFileURL=http://h/x/page.htm?v=1"}, "/data/page.htm"},
      {"a relative folder", {"LocalFileURL=http://h/page.htm", "LocalFileDest=.\\Data\\"}, "/data/Data/page.htm"},
      {"two relative folders", {"LocalFileURL=http://h/a.gif", "LocalFileDest=.\\Data\\Pics\\"}, "/data/Data/Pics/a.gif"},
      {"the Dest of the next group is not this one's",
       {"LocalFileURL=http://h/a.gif", "LocalFileDateTime=x", "LocalFileDest=.\\Data\\"}, "/data/a.gif"},
      {".asp becomes .htm", {"LocalFileURL=http://h/home.asp"}, "/data/home.htm"},
      {"parent folder", {"LocalFileURL=http://h/a.htm", "LocalFileDest=..\\Shared\\"}, ""},
      {"a parent inside", {"LocalFileURL=http://h/a.htm", "LocalFileDest=.\\Data\\..\\..\\"}, ""},
      {"absolute", {"LocalFileURL=http://h/a.htm", "LocalFileDest=/etc/"}, ""},
      {"drive", {"LocalFileURL=http://h/a.htm", "LocalFileDest=C:\\x"}, ""},
      {"no name", {"LocalFileURL=http://h/"}, ""},
      {"a name of dots", {"LocalFileURL=http://h/.."}, ""},
      {"hidden name", {"LocalFileURL=http://h/.bashrc"}, ""},
      {"executable names", {"LocalFileURL=http://h/setup.exe"}, ""},
      {"shell script", {"LocalFileURL=http://h/run.sh"}, ""},
      {"desktop entry", {"LocalFileURL=http://h/app.desktop"}, ""},
      {"absent key", {"NewsFileURL=http://h/n.htm"}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LocalPathFor(c.Values, "LocalFileURL", 1, base), c.Expected);
  }
}

TEST(StartupInfoPieces, ServerDatesAndVersions) {
  TDateFields f;
  f.Year = 2004, f.Month = 3, f.Day = 5, f.Hour = 17, f.Minute = 30;
  double utc = 0;
  ASSERT_TRUE(TryEncodeDateTime(f, utc));
  // The server's text is taken as UTC and the result is local time, so the expected value goes
  // through the same conversion. The month's letters may be in either case.
  EXPECT_NEAR(ParseServerDateTime("05Mar2004 17:30:00"), UTCToLocal(utc), 1e-8);
  EXPECT_NEAR(ParseServerDateTime("05MAR2004 17:30:00"), UTCToLocal(utc), 1e-8);
  // Each text breaks one rule: an unknown month, day 0, year 0, a day the month doesn't have, hour
  // 25, a letter among the digits, missing seconds, and no date at all. The result for all of them
  // is 0.
  for (const char* bad : {"05Mrz2004 17:30:00", "00Mar2004 17:30:00", "05Mar0000 17:30:00", "31Feb2004 17:30:00",
                          "05Mar2004 25:30:00", "05Mar2004 17:3x:00", "05Mar2004 17:30", "", "xxxxxxxxxxxxxxxxxx"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseServerDateTime(bad), 0);
  }
  struct TVersion {
    const char* Remote;
    const char* Own;
    bool Newer;
  } versions[] = {
      {"2.0.0.0", "1.9.9.9", true},  {"1.9.9.9", "1.9.9.9", false}, {"1.9.10.0", "1.9.9.9", true},
      {"1.9.9", "1.0.0.0", false},   {"1.x.0.0", "1.0.0.0", false}, {"1.9.9.9", "2.0.0.0", false},
      {"9.0.0.0.1", "1.0.0.0", false},
  };
  for (const TVersion& v : versions) {
    SCOPED_TRACE(v.Remote);
    EXPECT_EQ(IsNewerVersion(v.Remote, v.Own), v.Newer);
  }
}

// The program's default site addresses are under ".invalid": never asked.
TEST(StartupInfoPieces, InvalidHostsAreNeverAsked) {
  // Only the last label of the host counts, whatever its case and with or without a port or a
  // closing dot. The second list shows that ".invalid" in a path, a label that merely starts with
  // the word, and a text without a host don't match.
  for (const char* url : {"http://status.corvallumen.example.invalid/kvr/countkvr.asp", "https://INVALID:8080/x",
                          "http://a.invalid./"})
    EXPECT_TRUE(NamesInvalidHost(url)) << url;
  for (const char* url : {"http://127.0.0.1:80/x.invalid", "http://invalidx.org/", "nowhere"})
    EXPECT_FALSE(NamesInvalidHost(url)) << url;
}

// Escapes everything except letters, digits and "-", ".", "_" and "~". The header texts contain
// "=", "&", ";" and whole addresses, which would otherwise be taken as parts of the peer's own
// address.
std::string Encode(const std::string& text) { return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString(); }

// Runs a TStartupInfoCheck against a Python HTTP peer that serves the Site folder and logs each
// request there. The check works on the separate Data folder, and its events are recorded in Seen,
// Asked and Results, so a test compares what was reported, what was requested and what is on disk.
class StartupInfoCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Site.isValid() && Data.isValid());
    Log = Site.filePath("requests.log").toStdString();
    // The peer must be running before URL() is used, because the addresses contain its port.
    ASSERT_TRUE(Peer.Start("http_peer.py", {"--log", QString::fromStdString(Log), "--site", Site.path()}))
        << Peer.Error();
    Check = std::make_unique<TStartupInfoCheck>("test agent", Data.path().toStdString(), "1.9.9.9", Events());
  }

  TStartupInfoCheck::TEvents Events() {
    TStartupInfoCheck::TEvents e;
    auto note = [this](const char* what) {
      // The events go into one list with a word in front, so a test can check their order across
      // kinds. An event with empty text leaves the word and a space, as in "news ".
      return [this, what](const std::string& text) { Seen.push_back(std::string(what) + " " + text); };
    };
    e.OnShowPage = note("page");
    e.OnBannerList = note("banners");
    e.OnNews = note("news");
    e.OnWebHome = note("home");
    e.OnLocalHomeSaved = note("start page");
    e.OnBannerFeed = note("feed");
    e.OnWebStatusUrl = note("status");
    e.OnFileSaved = note("saved");
    e.OnNewerVersion = [this](const std::string& latest, const std::string& current, const std::string& url) {
      Seen.push_back("newer " + latest + " " + current + " " + url);
    };
    e.OnInfoResult = [this](bool ok) { Results.push_back(ok); };
    e.OnHelpReplaced = [this] { Seen.push_back("help closed"); };
    // Questions are answered from Answers in order, and with 0 once the list is empty. An empty
    // list after a run therefore shows that at least that many questions were asked.
    e.OnMessageBox = [this](const std::string& text, int flags) {
      Asked.push_back(text);
      (void)flags;
      if (Answers.empty()) return 0;
      const int answer = Answers.front();
      Answers.erase(Answers.begin());
      return answer;
    };
    return e;
  }

  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Peer.Port()) + path; }
  // The status address answering with these kvr lines.
  std::string StatusURL(const TLines& kvr, const std::string& extra = "") const {
    std::string path = "/answer;";
    for (const std::string& line : kvr) path += "header=" + Encode("kvr:" + line) + "&";
    return URL(path + extra);
  }
  void SiteFile(const std::string& name, const std::string& body) const {
    std::ofstream(Site.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary) << body;
  }
  std::string DataFile(const std::string& name) const { return Data.filePath(QString::fromStdString(name)).toStdString(); }
  std::vector<QJsonObject> Requests() const { return testsupport::ReadRequestLog(Log); }
  // Reads the peer's log afresh on each call. HEAD requests ask the status address, GET requests
  // are downloads and POST requests count an installation.
  int Count(const std::string& method) const {
    int n = 0;
    for (const QJsonObject& r : Requests()) n += r["method"].toString().toStdString() == method;
    return n;
  }
  // Runs one check to its end: the answer read and every download it began saved.
  void RunCheck(const std::string& url) {
    // Waits for one result more than before, so it can be called repeatedly in a test. A status
    // request that fails adds no result, which makes this helper unsuitable for addresses that are
    // meant to fail.
    const size_t before = Results.size();
    Check->RequestInfo(url);
    ASSERT_TRUE(Pump([&] { return Results.size() > before && Check->RunningRequests() == 0; }));
    // The condition is never true, so this just keeps the event loop running for the given time.
    Pump([] { return false; }, 50);  // the saves queued behind the last request
  }
  // Every regular file below the data folder.
  TLines DataFiles() const {
    // Hidden files are included so that a leftover whose name starts with a dot is seen too. The
    // paths are sorted because the iterator promises no order.
    TLines out;
    QDirIterator it(Data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out.push_back(QDir(Data.path()).relativeFilePath(it.next()).toStdString());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Members are destroyed in reverse order: the check goes before the peer it talks to, and the
  // folders are removed last.
  QTemporaryDir Site, Data;
  std::string Log;
  testsupport::TPythonPeer Peer;
  std::unique_ptr<TStartupInfoCheck> Check;
  TLines Seen, Asked;
  std::vector<bool> Results;
  std::vector<int> Answers;
};

TEST_F(StartupInfoCheck, SameVersionSaysNothingIsNewUnlessQuiet) {
  RunCheck(StatusURL({"ProductFileVersion=1.9.9.9"}));
  EXPECT_EQ(Asked, TLines{"No updates since your current version"});
  // The list of questions is not cleared, so the one message from the first run is the count that
  // must not grow.
  Check->Quiet = true;
  RunCheck(StatusURL({"ProductFileVersion=1.9.9.9"}));
  EXPECT_EQ(Asked.size(), 1u) << "a quiet check says nothing";
  EXPECT_EQ(Results, (std::vector<bool>{true, true}));
}

// A newer version opens its readme and asks through the window; nothing is
// downloaded or written.
TEST_F(StartupInfoCheck, NewerVersionOnlyOffersItsPages) {
  RunCheck(StatusURL({"ProductFileVersion=2.0.0.0 ProductReadmeURL=http://127.0.0.1/readme.htm "
                      "ProductDownloadURL=http://127.0.0.1/setup.exe"}));
  EXPECT_EQ(Seen, (TLines{"page http://127.0.0.1/readme.htm",
                          "newer 2.0.0.0 1.9.9.9 http://127.0.0.1/setup.exe"}));
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(Count("GET"), 0);
  EXPECT_TRUE(DataFiles().empty());
}

TEST_F(StartupInfoCheck, NewerStartPageIsSavedAsHtmInTheDataFolder) {
  // A new file's mode 0666 without the bits of 027 is 0640, the value checked below. The mask
  // belongs to the whole process, so the old one is kept here and set again afterwards.
  SiteFile("home.asp", "<html>start</html>");
  // The file gets the mode the user's umask gives a new file.
  const mode_t umask = ::umask(027);
  // The date contains a space, which also separates the pairs, so it has to be in quotes.
  RunCheck(StatusURL({"LocalHomeFileDateTime=\"05Mar2030 17:30:00\" LocalHomeFileURL=" + URL("/home.asp")}));
  ASSERT_TRUE(Pump([&] { return !Seen.empty() && Seen.back().rfind("start page", 0) == 0; }));
  // The page is served as home.asp but saved as home.htm.
  EXPECT_EQ(Seen.back(), "start page " + DataFile("home.htm"));
  std::ifstream in(DataFile("home.htm"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<html>start</html>");
  struct stat st {};
  ASSERT_EQ(::stat(DataFile("home.htm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ::umask(umask);
  // An answer dated before the local copy fetches nothing.
  const int gets = Count("GET");
  // The copy saved above has just been written, so an offer from 2004 is older and the number of
  // downloads must stay the same.
  RunCheck(StatusURL({"LocalHomeFileDateTime=\"05Mar2004 17:30:00\" LocalHomeFileURL=" + URL("/home.asp")}));
  EXPECT_EQ(Count("GET"), gets);
}

// A download that is not saved says which step failed, each in its own
// words: its file could not be made (a file stands where the data folder
// should be), or it was made and could not be written (then it goes
// again). Nothing is left behind either way.
TEST_F(StartupInfoCheck, AFileNotSavedSaysWhetherItCouldNotBeMadeOrWritten) {
  SiteFile("home.asp", "<html>start</html>");
  SiteFile("notes.txt", "notes");
  SiteFile("faq.htm", "new faq");
  SiteFile("help.qch", "new help");
  const std::string later = "\"05Mar2030 17:30:00\"";
  const int yes = TStartupInfoCheck::kYes, ok = TStartupInfoCheck::kOk, abort = TStartupInfoCheck::kAbort;
  const struct {
    const char* what;
    std::string kvr;
    // False puts a plain file where the folder should be, so nothing can be created below it. True
    // makes the folder and lets the write hook fail instead.
    bool made;
    // The help file takes three answers: yes to the download, OK to the notice that the help will
    // be closed, and Abort to the offer to try again. The start page and local files are fetched
    // without a question.
    std::vector<int> answers;
    std::string said;  // %s: the file's path
  } cases[] = {
      {"start page", "LocalHomeFileDateTime=" + later + " LocalHomeFileURL=" + URL("/home.asp"), false, {},
       "Cannot create Start Page HTML file"},
      {"start page", "LocalHomeFileDateTime=" + later + " LocalHomeFileURL=" + URL("/home.asp"), true, {},
       "Cannot save Start Page HTML file"},
      {"local file", "LocalFileDateTime=" + later + " LocalFileURL=" + URL("/notes.txt"), false, {},
       "Cannot create new version of \"%s\""},
      {"local file", "LocalFileDateTime=" + later + " LocalFileURL=" + URL("/notes.txt"), true, {},
       "Error occurred saving new version of \"%s\""},
      {"FAQ", "FAQFileURL=" + URL("/faq.htm") + " FAQFileDateTime=" + later, false, {yes},
       "Cannot create FAQ file - FAQ update cancelled"},
      {"FAQ", "FAQFileURL=" + URL("/faq.htm") + " FAQFileDateTime=" + later, true, {yes},
       "Error occurred saving new FAQ file to disk - FAQ update aborted"},
      // Abort ends the tries to make it; any other answer but Retry ends those to write it.
      {"help", "HelpDownloadURL=" + URL("/help.qch") + " HelpFileDateTime=" + later, false, {yes, ok, abort},
       "Cannot create new help file - try again?"},
      {"help", "HelpDownloadURL=" + URL("/help.qch") + " HelpFileDateTime=" + later, true, {yes, ok, abort},
       "Error occurred saving new help file to disk - try again?"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.made ? ", not written" : ", not made"));
    // Each case has a folder of its own, so nothing from an earlier case can be found in it.
    const std::string folder = DataFile("case" + std::to_string(++n));
    if (c.made) {
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    } else {
      std::ofstream(folder, std::ios::binary) << "a file";
    }
    // The data folder is given in the constructor, so each case needs a new check. This also drops
    // the write hook of the case before.
    Check = std::make_unique<TStartupInfoCheck>("test agent", folder, "1.9.9.9", Events());
    if (c.made) Check->WriteHook = [](const std::string&) { return false; };
    Asked.clear();
    Answers = c.answers;
    RunCheck(StatusURL({c.kvr}));
    std::string said = c.said;
    // Only the messages about a local file contain the path, and notes.txt is the only such file
    // here.
    if (const size_t at = said.find("%s"); at != std::string::npos) said.replace(at, 2, folder + "/notes.txt");
    // The final message may come after RunCheck has returned, so it is waited for rather than
    // checked once.
    EXPECT_TRUE(Pump([&] { return !Asked.empty() && Asked.back() == said; })) << (Asked.empty() ? "" : Asked.back());
    EXPECT_TRUE(Answers.empty()) << "every question asked";
    QDirIterator left(QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The text after "<<" is evaluated only when the check fails, so next() isn't called on an
    // iterator that has nothing left.
    EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
  }
}

// Local files land only inside the data folder, never runnable; what is
// refused is not even fetched.
TEST_F(StartupInfoCheck, LocalFilesKeepToSafePlacesAndContent) {
  SiteFile("page.htm", "plain page");
  // The literal is split because a hex escape takes every hex digit that follows, and the "E" of
  // "ELF" is one. The length 7 covers the first byte, the three letters and the three bytes after
  // them.
  SiteFile("elf.dat", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(100, '\0'));
  // The name is harmless, so only the "#!" at the start of the content can have it refused, and
  // that is known only after the download.
  SiteFile("script.txt", "#!/bin/sh\necho hi\n");
  SiteFile("run.sh", "echo hi\n");
  SiteFile("app.desktop", "[Desktop Entry]\n");
  SiteFile("setup.exe", "MZ....");
  SiteFile("outside.htm", "outside");
  const std::string when = "LocalFileDateTime=\"05Mar2030 17:30:00\" ";
  // Only the first of the nine lines may leave a file. The next two are refused for their content,
  // three for their names and the last three for their folders.
  RunCheck(StatusURL({
      when + "LocalFileURL=" + URL("/page.htm") + " LocalFileDest=.\\Data\\",
      when + "LocalFileURL=" + URL("/elf.dat"),
      when + "LocalFileURL=" + URL("/script.txt"),
      when + "LocalFileURL=" + URL("/run.sh"),
      when + "LocalFileURL=" + URL("/app.desktop"),
      when + "LocalFileURL=" + URL("/setup.exe"),
      when + "LocalFileURL=" + URL("/outside.htm") + " LocalFileDest=..\\Shared\\",
      when + "LocalFileURL=" + URL("/outside.htm") + " LocalFileDest=/etc/",
      when + "LocalFileURL=" + URL("/outside.htm") + " LocalFileDest=C:\\x",
  }));
  // The count is used as a condition: the wait ends as soon as one file is reported as saved.
  ASSERT_TRUE(Pump([&] { return std::count_if(Seen.begin(), Seen.end(), [](auto& s) { return s.rfind("saved", 0) == 0; }); }));
  EXPECT_EQ(DataFiles(), TLines{"Data/page.htm"});
  TLines fetched;
  for (const QJsonObject& r : Requests())
    if (r["method"].toString() == "GET") fetched.push_back(r["path"].toString().toStdString());
  // The downloads may reach the peer in any order, so the paths are sorted before they are
  // compared.
  std::sort(fetched.begin(), fetched.end());
  // The ELF file and the script were fetched and then dropped; whatever the name or the folder
  // already rules out has caused no request.
  EXPECT_EQ(fetched, (TLines{"/elf.dat", "/page.htm", "/script.txt"})) << "names refused are not fetched";
  QDirIterator it(Data.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) EXPECT_FALSE(QFileInfo(it.next()).isExecutable()) << it.filePath().toStdString();
}

TEST_F(StartupInfoCheck, NewsBannersAndAddressesGoToTheWindow) {
  // Stands for a banner list read in 2020: the offer from 2004 is older and ignored, while the one
  // from 2030 in the second run is reported.
  Check->BannerFileUpdated = ParseServerDateTime("01Jan2020 00:00:00");
  RunCheck(StatusURL({"NewsFileDateTime=\"05Mar2030 17:30:00\" BannerFileDateTime=\"05Mar2004 17:30:00\" "
                      "BannerFileURL=http://127.0.0.1/old.lst WebHomeURL=http://127.0.0.1/home "
                      "WebStatusURL=http://127.0.0.1/status"}));
  // The status address is reported before the home address although the answer names them the
  // other way round, so the order comes from the check and not from the server.
  EXPECT_EQ(Seen, (TLines{"news ", "status http://127.0.0.1/status", "home http://127.0.0.1/home"}))
      << "news without an address, a banner list not newer than the last";
  // The accepted news has left its date here, and the second run's news from 2004 is measured
  // against it.
  EXPECT_GT(Check->LastNews, 0);
  Seen.clear();
  RunCheck(StatusURL({"BannerFileDateTime=\"05Mar2030 17:30:00\" BannerFileURL=http://127.0.0.1/new.lst "
                      "NewsFileDateTime=\"05Mar2004 17:30:00\""}));
  EXPECT_EQ(Seen, TLines{"banners http://127.0.0.1/new.lst"}) << "news older than the last read";
}

TEST_F(StartupInfoCheck, FaqAndHelpAreAskedForAndSaved) {
  SiteFile("faq.htm", "new faq");
  SiteFile("help.qch", "new help");
  // The local copy is found by the file name in the offered address. It has just been written, so
  // only an offer with a later date, as here, replaces it.
  std::ofstream(DataFile("faq.htm")) << "old faq";
  // Two answers accept the downloads, and the third confirms the notice that the help will be
  // closed before its file is replaced.
  Answers = {TStartupInfoCheck::kYes, TStartupInfoCheck::kYes, TStartupInfoCheck::kOk};
  RunCheck(StatusURL({"FAQFileURL=" + URL("/faq.htm") + " FAQFileDateTime=\"05Mar2030 17:30:00\" HelpDownloadURL=" +
                      URL("/help.qch") + " HelpFileDateTime=\"05Mar2030 17:30:00\""}));
  // The help file is put in place only after the third question has been answered, so the wait is
  // for the file as well as the questions.
  ASSERT_TRUE(Pump([&] { return Asked.size() == 3 && FileExists(DataFile("help.qch")); }));
  EXPECT_EQ(Asked, (TLines{"An updated FAQ is available on the website - download now?",
                           "An updated help file is available on the website - download now?",
                           "Latest help file has been downloaded for installation - Help will be automatically closed"}));
  EXPECT_NE(std::find(Seen.begin(), Seen.end(), "help closed"), Seen.end());
  std::ifstream faq(DataFile("faq.htm"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(faq), {}), "new faq");

  // No: nothing fetched; a missing FAQ keeps the old one; an address that
  // cannot be split is named.
  Asked.clear();
  Answers = {TStartupInfoCheck::kYes};
  const int gets = Count("GET");
  // The file exists in the data folder but not on the site, so the accepted download ends with a
  // 404 and the old text must survive.
  std::ofstream(DataFile("missing.htm")) << "old";
  RunCheck(StatusURL({"FAQFileURL=" + URL("/missing.htm") + " FAQFileDateTime=\"05Mar2030 17:30:00\""}));
  ASSERT_TRUE(Pump([&] { return Asked.size() == 2; }));
  // The message gives the address without its port, although the request went to the peer's port.
  EXPECT_EQ(Asked[1], "Error 404: Unable to download \"http://127.0.0.1/missing.htm\" - download cancelled");
  std::ifstream old(DataFile("missing.htm"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
  // Exactly one more request: a download answered with 404 is not tried again.
  EXPECT_EQ(Count("GET"), gets + 1);
  Asked.clear();
  RunCheck(StatusURL({"FAQFileURL=nowhere FAQFileDateTime=\"05Mar2030 17:30:00\""}));
  // No question comes before this message, since there is nothing that could be downloaded.
  EXPECT_EQ(Asked, TLines{"URL for new FAQ file is invalid"});
  // Such an address for a file that is current says nothing.
  Asked.clear();
  // The local name comes from the address even when it has no host, so this file is the current
  // copy. The offer from 2004 is older, and the check never gets as far as complaining about the
  // address.
  std::ofstream(DataFile("nowhere")) << "current faq";
  RunCheck(StatusURL({"FAQFileURL=nowhere FAQFileDateTime=\"05Mar2004 17:30:00\""}));
  // front() would be invalid on an empty list, but it is evaluated only when the check fails, and
  // then the list has an entry.
  EXPECT_TRUE(Asked.empty()) << Asked.front();
}

// Start page, FAQ and help above the size limit are refused with a message
// naming the limit; the old files stay and no temporary file is left. A
// file of exactly the limit is taken.
TEST_F(StartupInfoCheck, FilesAboveTheSizeLimitAreRefused) {
  // Replaces the built-in limit with a small one, so that sizes of 1000 and 1001 bytes test both
  // sides of it.
  Check->MaxFileBytes = 1000;
  const std::string later = "\"05Mar2030 17:30:00\"";
  const struct {
    const char* name;
    size_t size;
    std::string kvr;
    std::vector<int> answers;
    bool taken;
  } cases[] = {
      {"faq.htm", 1000, "FAQFileURL=" + URL("/faq.htm") + " FAQFileDateTime=" + later, {TStartupInfoCheck::kYes}, true},
      {"faq.htm", 1001, "FAQFileURL=" + URL("/faq.htm") + " FAQFileDateTime=" + later, {TStartupInfoCheck::kYes}, false},
      {"help.qch", 5000, "HelpDownloadURL=" + URL("/help.qch") + " HelpFileDateTime=" + later,
       {TStartupInfoCheck::kYes}, false},
      {"home.htm", 1001, "LocalHomeFileDateTime=" + later + " LocalHomeFileURL=" + URL("/home.htm"), {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.size));
    SiteFile(c.name, std::string(c.size, 'f'));
    std::ofstream(DataFile(c.name), std::ios::trunc) << "old";
    // The old file is older than the offer.
    QFile old(QString::fromStdString(DataFile(c.name)));
    // Opened for reading and writing because setFileTime needs an open file and this mode doesn't
    // empty it. The time is set after the content is written, since writing would make the file
    // new again.
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    old.close();
    Asked.clear();
    Answers = c.answers;
    RunCheck(StatusURL({c.kvr}));
    std::ifstream in(DataFile(c.name));
    const std::string kept(std::istreambuf_iterator<char>(in), {});
    if (c.taken) {
      EXPECT_EQ(kept.size(), c.size);
      // A file that is taken brings no message beyond the question already answered.
      EXPECT_EQ(Asked.size(), c.answers.size());
      continue;
    }
    // The refusal is one message more than the questions answered. For the start page, which is
    // fetched without asking, it is the only one.
    ASSERT_TRUE(Pump([&] { return Asked.size() == c.answers.size() + 1; })) << (Asked.empty() ? "" : Asked.back());
    EXPECT_EQ(Asked.back(), "\"http://127.0.0.1/" + std::string(c.name) + "\" is larger than 1000 bytes - download cancelled");
    EXPECT_EQ(kept, "old");
    // Downloads are collected in the system's temporary folder under the file's name with an
    // ending added, so this is where a leftover would be.
    EXPECT_TRUE(QDir::temp().entryList({QString::fromUtf8(c.name) + ".*"}, QDir::Files).isEmpty());
  }
  // 32 << 20 is 33554432 bytes, or 32 MiB.
  EXPECT_EQ(TStartupInfoCheck::kMaxFileBytes, 32 << 20) << "the program's own limit";
}

TEST_F(StartupInfoCheck, SaveFailureIsReportedAndTheTemporaryFileRemoved) {
  SiteFile("failing.dat", "some data");
  // The download itself succeeds; the hook makes only the writing fail, which is the step that
  // must clean up after itself.
  Check->WriteHook = [](const std::string&) { return false; };
  RunCheck(StatusURL({"LocalFileDateTime=\"05Mar2030 17:30:00\" LocalFileURL=" + URL("/failing.dat")}));
  ASSERT_TRUE(Pump([&] { return !Asked.empty(); }));
  EXPECT_EQ(Asked[0], "Error occurred saving new version of \"" + DataFile("failing.dat") + "\"");
  EXPECT_TRUE(DataFiles().empty());
  EXPECT_TRUE(QDir::temp().entryList({"failing.dat.*"}, QDir::Files).isEmpty());
}

// One status request at a time; a failed one is freed and the next runs.
TEST_F(StartupInfoCheck, StatusRequestsRunOneAtATime) {
  // The delay keeps the first request unanswered while the second one is made, so the two really
  // overlap.
  const std::string slow = StatusURL({"WebHomeURL=http://127.0.0.1/h"}, "delay=400");
  Check->Quiet = true;
  Check->RequestInfo(slow);
  Check->RequestInfo(slow);
  ASSERT_TRUE(Pump([&] { return Results.size() == 1 && Check->RunningRequests() == 0; }));
  EXPECT_EQ(Count("HEAD"), 1) << "the second was dropped while the first ran";

  // The answer is an error, so no result is added. The end is seen from the logged HEAD request
  // and from no request running any more.
  Check->RequestInfo(URL("/missing"));
  ASSERT_TRUE(Pump([&] { return Check->RunningRequests() == 0 && Count("HEAD") == 2; }));
  // Nothing is expected to listen on port 1, so the connection is refused and the peer's log
  // doesn't grow. Only RunningRequests() shows that the request is over.
  Check->RequestInfo("http://127.0.0.1:1/refused");
  ASSERT_TRUE(Pump([&] { return Check->RunningRequests() == 0; }));
  RunCheck(StatusURL({"WebHomeURL=http://127.0.0.1/h"}));
  // One result is from the delayed request and one from the last; the two failed requests added
  // none.
  EXPECT_EQ(Results.size(), 2u) << "a failed request does not block the next";
}

TEST_F(StartupInfoCheck, RedirectionsEndAfterFive) {
  // Each answer names the next address of a chain longer than five.
  Check->Quiet = true;
  std::string url = URL("/answer;status=200");
  // The chain is built from its end: each round wraps the address so far in an answer that
  // redirects to it. Escaping it again each time means that each answer removes just one layer.
  // Six rounds make seven addresses, of which the last must not be asked.
  for (int i = 0; i < 6; ++i) url = URL("/answer;header=" + Encode("kvr:RedirectURL=" + url));
  const size_t before = Results.size();
  Check->RequestInfo(url);
  // Each answer in the chain counts as a result of its own, so six are expected from a single
  // RequestInfo.
  ASSERT_TRUE(Pump([&] { return Results.size() >= before + 6 && Check->RunningRequests() == 0; }));
  // Leaves time for a seventh request to appear in the log, as the count below would otherwise be
  // taken too early.
  Pump([] { return false; }, 200);
  EXPECT_EQ(Count("HEAD"), 6) << "the first and five redirections";
}

TEST_F(StartupInfoCheck, InstallationIsCountedOncePerRun) {
  int counted = 0;
  TStartupInfoCheck::TCount count;
  count.Url = URL("/echo");
  count.Day = 45000;
  count.InstallGuid = "{11111111-2222-3333-4444-555555555555}";
  count.ProductGuid = "{66666666-7777-8888-9999-000000000000}";
  count.Version = "1.9.9.9";
  count.OnCounted = [&] { ++counted; };
  // The first call is held back by the missing connection, the second by the flag that says the
  // installation was counted before. Without a Connected function the request is sent, as the
  // calls after that show.
  count.Connected = [] { return false; };
  Check->CountInstallation(count);
  count.Flags = 1;
  count.Connected = nullptr;
  Check->CountInstallation(count);
  EXPECT_EQ(Count("POST"), 0) << "offline, or counted before";
  count.Flags = 0;
  Check->CountInstallation(count);
  // Called again before the first answer can have arrived, so the repeat is stopped by the request
  // already made and not by its success.
  Check->CountInstallation(count);
  ASSERT_TRUE(Pump([&] { return counted > 0; }));
  // Waits on after the first success so that a second POST or a second call of OnCounted would be
  // noticed.
  Pump([] { return false; }, 100);
  EXPECT_EQ(counted, 1);
  ASSERT_EQ(Count("POST"), 1);
  EXPECT_EQ(Requests().back()["path"].toString(), "/echo");
  EXPECT_EQ(Requests().back()["body"].toString().toStdString(),
            "dt=45000&ig={11111111-2222-3333-4444-555555555555}&pg={66666666-7777-8888-9999-000000000000}&ver=1.9.9.9");

  // A failed count leaves the flag for a later run.
  TStartupInfoCheck other("agent", Data.path().toStdString(), "1.9.9.9", {});
  int otherCounted = 0;
  count.Url = URL("/answer;status=500");
  count.OnCounted = [&] { ++otherCounted; };
  other.CountInstallation(count);
  ASSERT_TRUE(Pump([&] { return Count("POST") == 2; }));
  Pump([] { return false; }, 100);
  // OnCounted is what tells the caller that the count succeeded. An answer with status 500 must
  // not call it, although the request did reach the server.
  EXPECT_EQ(otherCounted, 0);
}

}  // namespace

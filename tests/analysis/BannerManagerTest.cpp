// The rotating banner: the banner list read into entries, the weighted
// choice, the cache file's bytes and its recovery, and the manager fetching
// a list and its pictures from a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "analysis/BannerCache.h"
#include "analysis/OBannerManager.h"
#include "core/TimeUtils.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"

namespace {

using testsupport::Pump;

double BannerToday() {
  TDateFields f;
  f.Year = 2026, f.Month = 12, f.Day = 14, f.Hour = 12;
  double t = 0;
  TryEncodeDateTime(f, t);
  return t;
}
const TClock kBannerClock = [] { return BannerToday(); };

std::string BannerTestBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void WriteBannerTestFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A group of the list: picture, link, hint, seconds, expiry, weight.
std::string BannerGroup(const std::string& picture, const std::string& link, const std::string& alt, const std::string& seconds,
                  const std::string& expiry, const std::string& weight, const char* eol = "\r\n") {
  std::string out;
  for (const std::string& line : {picture, link, alt, seconds, expiry, weight}) out += line + eol;
  return out;
}

struct TBannerCacheFixture {
  QTemporaryDir Folder;
  std::vector<std::string> Asked;
  std::vector<int32_t> Script;  // scripted draws; each taken modulo the bound
  size_t Next = 0;
  std::unique_ptr<TLocalCache> Cache;

  TBannerCacheFixture() { Reopen(); }
  std::string Path() const { return Folder.filePath("banners.dat").toStdString(); }
  void Reopen() {
    Cache = std::make_unique<TLocalCache>(
        [this](int32_t bound) { return Script.empty() ? 0 : Script[Next++ % Script.size()] % bound; }, kBannerClock);
    Cache->FileName = Path();
    Cache->OnDownload = [this](const std::string& url) { Asked.push_back(url); };
  }
};

TEST(BannerList, ListLinesBecomeEntries) {
  struct TCase {
    const char* Name;
    std::string List;
    std::vector<std::string> Pictures;  // the entries' resolved picture URLs
  } cases[] = {
      {"only header lines", "Banners of the week\r\nno star here\r\n", {}},
      {"header lines before the star are skipped",
       "title\r\n  *  \r\n" + BannerGroup("a.gif", "http://l/a", "A", "5", "01Jan2030", "3"), {"http://h/list/a.gif"}},
      {"weight 0, seconds 0, expired or bad date are left out",
       "*\r\n" + BannerGroup("w.gif", "l", "w", "5", "01Jan2030", "0") + BannerGroup("s.gif", "l", "s", "0", "01Jan2030", "1") +
           BannerGroup("e.gif", "l", "e", "5", "31Dec1999", "1") + BannerGroup("d.gif", "l", "d", "5", "32Jan2030", "1") +
           BannerGroup("n.gif", "l", "n", "five", "01Jan2030", "1") + BannerGroup("ok.gif", "l", "ok", "5", "01jan2030", "1"),
       {"http://h/list/ok.gif"}},
      {"relative and absolute pictures",
       "*\n" + BannerGroup("../up.gif", "l", "", "5", "01Jan2030", "1", "\n") +
           BannerGroup("http://other/x.gif", "l", "x", "5", "01Jan2030", "1", "\n") +
           BannerGroup("/root.gif", "l", "r", "5", "01Jan2030", "1", "\n"),
       {"http://h/up.gif", "http://other/x.gif", "http://h/root.gif"}},
      {"LF-only lines with empty hints keep their groups",
       "*\n" + BannerGroup("a.gif", "l", "", "5", "01Jan2030", "1", "\n") + BannerGroup("b.gif", "l", "", "7", "01Jan2030", "2", "\n"),
       {"http://h/list/a.gif", "http://h/list/b.gif"}},
      {"CR-only lines", "*\r" + BannerGroup("a.gif", "l", "A", "5", "01Jan2030", "1", "\r"), {"http://h/list/a.gif"}},
      {"an unfinished group is left out", "*\r\n" + BannerGroup("a.gif", "l", "A", "5", "01Jan2030", "1") + "b.gif\r\nl\r\n",
       {"http://h/list/a.gif"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBannerCacheFixture f;
    f.Cache->LoadList(c.List, BannerListBase("http://h/list/banners.txt"));
    std::vector<std::string> pictures;
    for (const TLocalImage& e : f.Cache->Entries()) pictures.push_back(e.ImageURL);
    EXPECT_EQ(pictures, c.Pictures);
    // The first picture is asked for at once.
    EXPECT_EQ(f.Asked, c.Pictures.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Pictures[0]});
  }
}

TEST(BannerList, EmptyHintsStayInTheirGroup) {
  TBannerCacheFixture f;
  f.Cache->LoadList("*\n" + BannerGroup("a.gif", "http://l/a", "", "5", "01Jan2030", "1", "\n") +
                        BannerGroup("b.gif", "http://l/b", "", "7", "01Jan2030", "2", "\n"),
                    "http://h/");
  const std::vector<TLocalImage> e = f.Cache->Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].LinkURL, "http://l/b");
  EXPECT_EQ(e[1].AltText, "");
  EXPECT_EQ(e[1].Seconds, 7);
  EXPECT_EQ(e[1].Weight, 2);
}

TEST(BannerList, DatesAreMidnightUtcInLocalTime) {
  TDateFields f;
  f.Year = 2004, f.Month = 3, f.Day = 5;
  double utc = 0;
  ASSERT_TRUE(TryEncodeDateTime(f, utc));
  EXPECT_DOUBLE_EQ(ParseBannerDate("05Mar2004"), UTCToLocal(utc));
  EXPECT_DOUBLE_EQ(ParseBannerDate("05mAR2004"), UTCToLocal(utc));
  for (const char* bad : {"", "05Mar", "00Mar2004", "30Feb2004", "05Mrz2004", "05Mar0000", "x5Mar2004", "05Mar20x4"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseBannerDate(bad), 0);
  }
}

// Weights 3 and 1 with two stored pictures.
void StoreTwoBanners(TBannerCacheFixture& f) {
  f.Cache->LoadList("*\r\n" + BannerGroup("a.gif", "http://l/a", "A", "5", "01Jan2030", "3") +
                        BannerGroup("b.gif", "http://l/b", "B", "8", "01Jan2030", "1"),
                    "http://h/");
  f.Cache->StorePicture("http://h/a.gif", std::string("GIF-A"));
  f.Cache->StorePicture("HTTP://H/B.GIF", std::string("GIF-B"));
}

TEST(BannerChoice, WeightsThreeAndOneOverEachRound) {
  std::mt19937 engine(7);
  std::vector<int32_t> seeded;
  for (int i = 0; i < 64; ++i) seeded.push_back(static_cast<int32_t>(engine() % 1000));
  const std::vector<std::vector<int32_t>> scripts = {{0}, {999}, {1, 2}, {3, 0, 2}, seeded};
  for (const std::vector<int32_t>& script : scripts) {
    SCOPED_TRACE(::testing::PrintToString(script));
    TBannerCacheFixture f;
    f.Script = script;
    StoreTwoBanners(f);
    std::string shown;
    for (int round = 0; round < 3; ++round) {
      std::map<std::string, int> counts;
      for (int draw = 0; draw < 4; ++draw) {
        std::optional<TChosenBanner> b = f.Cache->Choose();
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Picture, b->AltText == "A" ? "GIF-A" : "GIF-B");
        shown += b->AltText;
        ++counts[b->AltText];
      }
      EXPECT_EQ(counts["A"], 3);
      EXPECT_EQ(counts["B"], 1);
      // A repeats only once B has no draws left in the round.
      const std::string r = shown.substr(shown.size() - 4);
      const size_t b = r.find('B');
      for (size_t i = 1; i < b; ++i) EXPECT_NE(r.substr(i - 1, 2), "AA") << r;
    }
  }
}

TEST(BannerChoice, UnstoredAndExpiredBannersAreNeverShown) {
  TBannerCacheFixture f;
  f.Cache->LoadList("*\r\n" + BannerGroup("a.gif", "l", "A", "5", "01Jan2030", "1") + BannerGroup("b.gif", "l", "B", "5", "01Jan2030", "1"),
                    "http://h/");
  EXPECT_FALSE(f.Cache->Choose());  // nothing stored yet
  f.Cache->StorePicture("http://h/a.gif", std::nullopt);  // failed: the next one is fetched
  EXPECT_EQ(f.Asked, (std::vector<std::string>{"http://h/a.gif", "http://h/b.gif"}));
  f.Cache->StorePicture("http://h/b.gif", std::string("GIF-B"));
  for (int i = 0; i < 4; ++i) {
    std::optional<TChosenBanner> b = f.Cache->Choose();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->AltText, "B");
  }
}

TEST(BannerChoice, AFailedPictureListedTwiceIsNotFetchedAgain) {
  TBannerCacheFixture f;
  f.Cache->LoadList("*\r\n" + BannerGroup("a.gif", "l", "A", "5", "01Jan2030", "1") +
                        BannerGroup("A.GIF", "l", "A2", "5", "01Jan2030", "1") +
                        BannerGroup("b.gif", "l", "B", "5", "01Jan2030", "1"),
                    "http://h/");
  f.Cache->StorePicture("http://h/a.gif", std::nullopt);
  EXPECT_EQ(f.Asked, (std::vector<std::string>{"http://h/a.gif", "http://h/b.gif"}));
}

TEST(BannerChoice, OversizedPicturesAreRefused) {
  TBannerCacheFixture f;
  f.Cache->LoadList("*\r\n" + BannerGroup("a.gif", "l", "A", "5", "01Jan2030", "1") + BannerGroup("b.gif", "l", "B", "5", "01Jan2030", "1"),
                    "http://h/");
  const std::string before = BannerTestBytes(f.Path());
  f.Cache->StorePicture("http://h/a.gif", std::string(kMaxBannerPicture + 1, 'x'));
  EXPECT_FALSE(f.Cache->Entries()[0].Stored());
  EXPECT_EQ(f.Asked.back(), "http://h/b.gif");
  EXPECT_EQ(BannerTestBytes(f.Path()), before);
  EXPECT_FALSE(f.Cache->Choose());
}

// The cache file written by hand: little-endian numbers and length-prefixed strings.
struct TBannerBytes {
  std::string Out;
  TBannerBytes& I32(int32_t v) { return Raw(&v, 4); }
  TBannerBytes& F64(double v) { return Raw(&v, 8); }
  TBannerBytes& Str(const std::string& s) {
    const uint16_t n = static_cast<uint16_t>(s.size());
    Raw(&n, 2);
    Out += s;
    return *this;
  }
  TBannerBytes& Raw(const void* p, size_t n) {
    Out.append(static_cast<const char*>(p), n);
    return *this;
  }
};

TEST(BannerCacheFile, GoldenBytesWithPicturesInDownloadOrder) {
  TBannerCacheFixture f;
  StoreTwoBanners(f);
  const double expiry = ParseBannerDate("01Jan2030");
  // 8 header bytes, records of 4+4+(2+14)+(2+10)+(2+1)+4+8+4 = 55 bytes each.
  const int32_t a = 8 + 55 + 55, b = a + 5;
  TBannerBytes want;
  want.I32(1).I32(2);
  want.I32(a).I32(5).Str("http://h/a.gif").Str("http://l/a").Str("A").I32(3).F64(expiry).I32(5);
  want.I32(b).I32(5).Str("http://h/b.gif").Str("http://l/b").Str("B").I32(1).F64(expiry).I32(8);
  want.Out += "GIF-AGIF-B";
  EXPECT_EQ(BannerTestBytes(f.Path()), want.Out);
}

TEST(BannerCacheFile, RestartResumesDownloadsAfterTheRecords) {
  TBannerCacheFixture f;
  f.Cache->LoadList("*\r\n" + BannerGroup("a.gif", "l", "A", "5", "01Jan2030", "1") + BannerGroup("b.gif", "l", "B", "5", "01Jan2030", "1") +
                        BannerGroup("c.gif", "l", "C", "5", "01Jan2030", "1"),
                    "http://h/");
  f.Cache->StorePicture("http://h/b.gif", std::string("GIF-B"));  // b came first, a is still out
  f.Reopen();
  f.Asked.clear();
  f.Cache->Load();
  EXPECT_EQ(f.Asked, std::vector<std::string>{"http://h/a.gif"});
  std::vector<TLocalImage> e = f.Cache->Entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].AltText, "B");  // stored pictures come first
  f.Cache->StorePicture("http://h/a.gif", std::string("GIF-A"));
  f.Cache->StorePicture("http://h/c.gif", std::string("GIF-C"));
  f.Reopen();
  f.Cache->Load();
  e = f.Cache->Entries();
  // Every picture lies past every record.
  const int32_t lastRecord = std::max({e[0].RecordOffset, e[1].RecordOffset, e[2].RecordOffset});
  for (const TLocalImage& i : e) EXPECT_GT(i.DataOffset, lastRecord);
  std::map<std::string, std::string> pictures;
  f.Script = {0, 1, 2, 0, 1, 2};
  for (int i = 0; i < 3; ++i)
    if (std::optional<TChosenBanner> b = f.Cache->Choose()) pictures[b->AltText] = b->Picture;
  EXPECT_EQ(pictures, (std::map<std::string, std::string>{{"A", "GIF-A"}, {"B", "GIF-B"}, {"C", "GIF-C"}}));
}

TEST(BannerCacheFile, NewerVersionIgnoredDamagedRebuilt) {
  TBannerCacheFixture good;
  StoreTwoBanners(good);
  const std::string bytes = BannerTestBytes(good.Path());
  TBannerBytes empty;
  empty.I32(1).I32(0);
  std::string version2 = bytes;
  version2[0] = 2;
  std::string pictureOverRecords = bytes;
  const int32_t intoRecords = 12;
  std::memcpy(pictureOverRecords.data() + 8, &intoRecords, 4);
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string After;  // the file afterwards
  } cases[] = {
      {"version 2 is left alone", version2, version2},
      {"cut inside a record", bytes.substr(0, 40), empty.Out},
      {"picture past the end", bytes.substr(0, bytes.size() - 3), empty.Out},
      {"picture over the records", pictureOverRecords, empty.Out},
      {"huge count", std::string("\1\0\0\0\xff\xff\xff\x7f", 8), empty.Out},
      {"version 0", std::string(8, '\0'), empty.Out},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBannerCacheFixture f;
    WriteBannerTestFile(f.Path(), c.Bytes);
    f.Cache->Load();
    EXPECT_TRUE(f.Cache->Entries().empty());
    EXPECT_FALSE(f.Cache->Choose());
    f.Cache.reset();
    EXPECT_EQ(BannerTestBytes(f.Path()), c.After);
  }
}

class BannerManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Site.isValid() && Home.isValid());
    ASSERT_TRUE(QDir(Site.path()).mkpath("ads"));
    Log = Site.filePath("requests.log").toStdString();
    ASSERT_TRUE(Peer.Start("http_peer.py", {"--log", QString::fromStdString(Log), "--site", Site.path()})) << Peer.Error();
  }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Peer.Port()) + path; }
  std::unique_ptr<TBannerManager> Make() {
    auto m = std::make_unique<TBannerManager>(TBannerManager::TOptions{[](int32_t) { return 0; }, kBannerClock, "http://home/"});
    m->SetCacheFile(Home.filePath("banners.dat").toStdString());
    m->OnShowBanner = [this](const TBannerShown& b) { Shown.push_back(b); };
    return m;
  }
  void TickUntilShown(TBannerManager& m) {
    const size_t before = Shown.size();
    for (int i = 0; i < 100 && Shown.size() == before; ++i) m.Tick();
  }
  QTemporaryDir Site, Home;
  std::string Log;
  testsupport::TPythonPeer Peer;
  std::vector<TBannerShown> Shown;
};

TEST_F(BannerManager, DefaultBannerEveryTenSecondsAfterStart) {
  auto m = Make();
  EXPECT_EQ(m->Countdown(), -1);
  for (int i = 0; i < 30; ++i) m->Tick();
  EXPECT_TRUE(Shown.empty());
  m->Start();
  EXPECT_EQ(m->Countdown(), 10);
  for (int i = 0; i < 9; ++i) m->Tick();
  EXPECT_TRUE(Shown.empty());
  m->Tick();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Name, "default");
  EXPECT_EQ(Shown[0].AltText, "Click here for latest news and info");
  EXPECT_EQ(Shown[0].LinkURL, "http://home/");
  const QImage picture = QImage::fromData(QByteArray::fromStdString(Shown[0].Picture), "GIF");
  EXPECT_EQ(picture.size(), QSize(468, 60));
  EXPECT_EQ(m->Countdown(), 10);
  m->EnableRotation(false);
  EXPECT_FALSE(m->RotationOn());
  m->EnableRotation(true);
  EXPECT_TRUE(m->RotationOn());
}

TEST_F(BannerManager, ListAndPicturesFromTheServerThenEachBannersSeconds) {
  WriteBannerTestFile(Site.filePath("ads/a.gif").toStdString(), "GIF89a-first");
  WriteBannerTestFile(Site.filePath("ads/b.gif").toStdString(), "GIF89a-second");
  WriteBannerTestFile(Site.filePath("ads/list.txt").toStdString(),
            "Our banners\r\n*\r\n" + BannerGroup("a.gif", "http://127.0.0.1:{{PORT}}/a", "First", "4", "01Jan2030", "1") +
                BannerGroup("b.gif#part", "http://127.0.0.1:{{PORT}}/b", "Second", "6", "01Jan2030", "1") +
                BannerGroup("missing.gif", "http://127.0.0.1:{{PORT}}/m", "Missing", "6", "01Jan2030", "1"));
  auto m = Make();
  m->LoadList(URL("/ads/list.txt"));
  ASSERT_TRUE(Pump([&] {
    const std::vector<TLocalImage> e = m->Cache().Entries();
    return e.size() == 3 && e[0].Stored() && e[1].Stored() && m->Pending() == 0;
  }, 5000)) << m->Cache().Entries().size() << " entries, " << m->Pending() << " pending; " << BannerTestBytes(Log);
  EXPECT_FALSE(m->Cache().Entries()[2].Stored());
  const std::string log = BannerTestBytes(Log);
  EXPECT_NE(log.find("\"/ads/b.gif\""), std::string::npos) << log;  // no fragment on the wire
  m->Start();
  TickUntilShown(*m);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].AltText, "First");
  EXPECT_EQ(Shown[0].Picture, "GIF89a-first");
  EXPECT_EQ(m->Countdown(), 4);
  TickUntilShown(*m);
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[1].AltText, "Second");
  EXPECT_EQ(Shown[1].LinkURL, URL("/b"));
  EXPECT_EQ(m->Countdown(), 6);

  // A list that answers 404 leaves the cache as it was.
  const std::string before = BannerTestBytes(Home.filePath("banners.dat").toStdString());
  bool loaded = false;
  m->OnListLoaded = [&] { loaded = true; };
  m->LoadList(URL("/answer?status=404"));
  ASSERT_TRUE(Pump([&] { return m->Pending() == 0; }));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(BannerTestBytes(Home.filePath("banners.dat").toStdString()), before);
}

}  // namespace

// The share namespace against the server in this process: folder pages
// (golden files from fixture listings), hostile names, files in chunks,
// pictures, dropped requests, refusals and no connection. The engine's side
// is the scripted fake's request, which records the answer.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <fstream>
#include <set>
#include <tuple>
#include <regex>
#include <sstream>

#include "FakeBrowserEngine.h"
#include "analysis/OShareProtocol.h"
#include "browser/LiveServerTest.h"
#include "core/records/SharedEntries.h"
#include "platform/Paths.h"
#include "rpc/SharedFiles.h"
#include "testsupport/LiveClient.h"

namespace {

using testsupport::Pump;
using testsupport::TLiveClient;

std::string ShareFixturePath(const std::string& name) {
  return std::string(CV_TESTS_SOURCE_DIR) + "/analysis/fixtures/" + name;
}

// A file that can't be opened gives an empty string rather than an error, so a missing golden file
// shows up as a failed comparison. Binary mode keeps the "\r\n" line ends of the pages as they
// are.
std::string ShareReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream is a temporary that is closed at the end of the statement, so the bytes are on disk
// before a request asks for them. It doesn't create folders; those must exist beforehand.
void ShareWriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::unique_ptr<TServerSharedEntry> ShareEntry(const std::string& name, bool folder, uint64_t size,
                                               const std::string& type) {
  auto entry = std::make_unique<TServerSharedEntry>();
  entry->Name = name;
  entry->SetFindData(folder ? kFileAttributeFolder : 0x80, 0, 0, 0, size);
  entry->TypeName = type;
  return entry;
}

// The answer of one request through the namespace's protocol, once over.
std::shared_ptr<TFakeSchemeRequest> ShareFetch(const std::string& url) {
  // What Pump returns is dropped here, so a request that doesn't get over in time comes back as it
  // stands. Tests therefore look at Ended or Failed before they rely on the Body.
  auto request = std::make_shared<TFakeSchemeRequest>(url, "");
  StartShareRequest(request);
  Pump([&] { return request->Over(); });
  return request;
}

// The hrefs of a folder page's rows, in order (each twice: picture and name).
std::vector<std::string> ShareLinks(const std::string& page) {
  std::vector<std::string> links;
  // The last part wants a character other than "<" after the tag. That skips the link around a
  // picture, which is followed by another tag, so each row is counted once, by its name.
  const std::regex href("<a href=\"([^\"]*)\">[^<]");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it)
    links.push_back((*it)[1]);
  return links;
}

}  // namespace

// Golden folder pages: the listing's order, folders with "File Folder" and
// no size, ".." reading "Up one level", hostile names escaped as text and
// percent-encoded in links and pictures. CV_WRITE_SHARE_FIXTURES=1 writes
// the files again.
TEST(ShareFolderPage, MatchesTheGoldenPages) {
  struct TCase {
    const char* File;
    std::string Folder;
    std::vector<std::tuple<std::string, bool, uint64_t, std::string>> Entries;
    uint32_t RequestId;
  };
  // The request ids are fixed numbers because they appear in the picture addresses; an id that
  // changed from run to run would never match a stored page.
  const std::vector<TCase> cases = {
      {"share-folder.htm", "/docs", {{"sub", true, 0, ""}, {"big.bin", false, 10000, "binary data"},
                                     {"readme.txt", false, 14, "plain text document"}, {"..", true, 0, ""}}, 7},
      {"share-empty.htm", "", {}, 3},
      {"share-hostile.htm", "/odd <dir>&/",
       {{"a&b <x>.txt", false, 1, "plain \"text\""}, {"q?.htm", false, 2, "<script>"}, {"h#1", false, 3, ""},
        {"50%", false, 4, ""}, {"caf\xC3\xA9.txt", false, 5, ""}, {"x:y\"z'", true, 0, ""}}, 41},
  };
  for (const TCase& c : cases) {
    TServerSharedEntries listing;
    listing.FolderPath = c.Folder;
    for (const auto& [name, folder, size, type] : c.Entries) listing.AddCopy(*ShareEntry(name, folder, size, type));
    const std::string page = ShareFolderPage(listing, c.RequestId);
    // Writing comes before the comparison below, so with the variable set the test compares each
    // page with itself. The changed fixtures have to be read by eye before they are kept.
    if (std::getenv("CV_WRITE_SHARE_FIXTURES")) ShareWriteFile(ShareFixturePath(c.File), page);
    EXPECT_EQ(page, ShareReadFile(ShareFixturePath(c.File))) << c.File;
  }
}

TEST(ShareFolderPage, RequestTextsSplitIntoPathAndPicture) {
  struct TCase {
    std::string Text, Path, Query;
    uint32_t Id;
    int32_t Index;
  };
  // The text is split at "?" before the escapes are decoded, so "q%3F.htm" stays a path while
  // "x.txt?pic:12,3" gives picture 3 of request 12. A number that is absent, not numeric or too
  // big for 32 bits becomes 0: 99999999999 gives id 0, yet its index -1 is kept. Incomplete
  // escapes such as "%zz" and "%4" stay as text, and backslashes at the end are dropped.
  const std::vector<TCase> cases = {
      {"/", "/", "", 0, 0},
      {"/docs/a%26b%20%3Cx%3E.txt", "/docs/a&b <x>.txt", "", 0, 0},
      {"/docs/q%3F.htm", "/docs/q?.htm", "", 0, 0},
      {"/docs/x.txt?pic:12,3", "/docs/x.txt", "pic", 12, 3},
      {"/docs/x.txt?pic:12", "/docs/x.txt", "pic", 12, 0},
      {"/docs/x.txt?pic:a,b", "/docs/x.txt", "pic", 0, 0},
      {"/docs/x.txt?pic:99999999999,-1", "/docs/x.txt", "pic", 0, -1},
      {"/docs/x.txt?other:1,2", "/docs/x.txt", "other", 1, 2},
      {"/docs/50%25", "/docs/50%", "", 0, 0},
      {"/docs/bad%zz%4", "/docs/bad%zz%4", "", 0, 0},
      {"/docs/sub\\\\", "/docs/sub", "", 0, 0},
  };
  for (const TCase& c : cases) {
    const TShareRequestText request = ParseShareRequest(c.Text);
    EXPECT_EQ(request.Path, c.Path) << c.Text;
    EXPECT_EQ(request.QueryName, c.Query) << c.Text;
    EXPECT_EQ(request.PictureRequest, c.Id) << c.Text;
    EXPECT_EQ(request.PictureIndex, c.Index) << c.Text;
  }
  EXPECT_EQ(SharePathOfUrl("qdlshare:/docs/a.txt"), "/docs/a.txt");
  EXPECT_EQ(SharePathOfUrl("qdlshare:/docs\\"), "/docs");
}

// Builds a small share on disk below the live server's folder: a folder with files and a
// subfolder, an empty one, and one whose file names need escaping.
class ShareProtocolLive : public TLiveServerTest {
 protected:
  ShareProtocolLive() : TLiveServerTest("share-protocol") {}
  void SetUp() override {
    TLiveServerTest::SetUp();
    Share = JoinPath(Folder, "Projects.QDL/Share");
    ForceDirectories(Share + "/docs/sub");
    ForceDirectories(Share + "/empty");
    ForceDirectories(Share + "/odd");
    Three.resize(8192);
    // 7 is odd, so the bytes 3, 10, 17 and so on pass through all 256 values, zero included,
    // before they repeat. Any step that treated the content as text would alter it.
    for (size_t i = 0; i < Three.size(); ++i) Three[i] = static_cast<char>(i * 7 + 3);
    ShareWriteFile(Share + "/docs/three.bin", Three);
    ShareWriteFile(Share + "/docs/readme.txt", "Read me first\n");
    // Each file holds its own name, so a link that opens the wrong file can be told from the
    // content.
    for (const char* name : {"a&b <x>.txt", "q?.htm", "h#1", "50%", "caf\xC3\xA9.txt"})
      ShareWriteFile(Share + "/odd/" + name, std::string("content of ") + name);
  }
  std::string Share;
  std::string Three;
};

TEST_F(ShareProtocolLive, FolderPagesFilesAndPictures) {
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address, "admin", "secret"));
  // ShareFetch names no client; the protocol finds the connection through SharedFiles(), which
  // must be this client's for the requests below to reach the server.
  ASSERT_EQ(SharedFiles(), &admin.Api.SharedFiles);

  auto root = ShareFetch("qdlshare:/");
  ASSERT_TRUE(root->Ended) << root->Body;
  EXPECT_EQ(root->MimeType, "text/html");
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the page begins with this text.
  EXPECT_EQ(root->Body.rfind("<html><head><title>Vendimar Server Share Folder: /</title></head><body>\r\n"
                             "<h3>Vendimar Server Share Folder: /</h3>\r\n<table>\r\n",
                             0),
            0u)
      << root->Body;
  // Folders first, in name order, as the server listed them.
  EXPECT_EQ(ShareLinks(root->Body), (std::vector<std::string>{"/docs", "/empty", "/odd"}));
  EXPECT_NE(root->Body.find("<td>&nbsp;&nbsp;</td><td>File Folder</td>"), std::string::npos);

  // Below the top a folder always holds "..", which leads to its parent.
  auto empty = ShareFetch("qdlshare:/empty/");
  EXPECT_EQ(ShareLinks(empty->Body), (std::vector<std::string>{"/empty/.."}));
  // The parent's page is the top's (only the pictures' request ids differ).
  const std::regex ids("\\?pic:\\d+,");
  EXPECT_EQ(std::regex_replace(ShareFetch("qdlshare:/empty/..")->Body, ids, "?pic:"),
            std::regex_replace(root->Body, ids, "?pic:"));
  auto docs = ShareFetch("qdlshare:/docs");
  ASSERT_TRUE(docs->Ended);
  EXPECT_EQ(ShareLinks(docs->Body), (std::vector<std::string>{"/docs/sub", "/docs/readme.txt",
                                                               "/docs/three.bin", "/docs/.."}));
  EXPECT_NE(docs->Body.find("<a href=\"/docs/..\">Up one level</a>"), std::string::npos);

  // Each row's picture is a 16 x 16 GIF of the entry's icon while the
  // listing is kept; other numbers are not found.
  std::smatch picture;
  // The listing is sub, readme.txt, three.bin and "..", so readme.txt has index 1. The id is
  // captured by itself to build addresses with a valid id and a wrong index below.
  ASSERT_TRUE(std::regex_search(docs->Body, picture, std::regex("src=\"(readme.txt\\?pic:(\\d+),1)\"")));
  auto gif = ShareFetch("qdlshare:/docs/" + picture[1].str());
  ASSERT_TRUE(gif->Ended);
  EXPECT_EQ(gif->MimeType, "image/gif");
  EXPECT_EQ(gif->Body.substr(0, 6), "GIF89a");
  QImage image;
  // Decoding the whole picture proves more than the six signature bytes above.
  ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(gif->Body), "GIF"));
  EXPECT_EQ(image.size(), QSize(16, 16));
  const std::string id = picture[2].str();
  // The four entries have the indexes 0 to 3, so 4 is the first one past the end and -1 lies
  // before the start. The other two queries carry a different request id and no numbers at all.
  for (const std::string& query : std::vector<std::string>{"?pic:" + id + ",4", "?pic:" + id + ",-1", "?pic:1,0", "?pic:"}) {
    auto missing = ShareFetch("qdlshare:/docs/readme.txt" + query);
    EXPECT_TRUE(missing->Failed) << query;
    EXPECT_EQ(missing->Failure, ISchemeRequest::TFailure::NotFound) << query;
    EXPECT_FALSE(missing->Replied) << query;
  }

  // Files in chunks of 4096: each chunk, the last one too, is passed on and
  // answered with one step; an empty file is one empty chunk.
  for (const size_t size : {size_t{0}, size_t{4096}, size_t{8192}, size_t{8193}}) {
    // substr stops at the 8192 bytes there are, so only the size 8193 needs the extra "z", which
    // ends up alone in a third chunk.
    const std::string bytes = Three.substr(0, size) + std::string(size > Three.size() ? 1 : 0, 'z');
    ShareWriteFile(Share + "/docs/sized.bin", bytes);
    const int stepsBefore = admin.Api.Steps;
    auto file = ShareFetch("qdlshare:/docs/sized.bin");
    ASSERT_TRUE(file->Ended) << size;
    EXPECT_EQ(file->Body, bytes) << size;
    EXPECT_EQ(file->MimeType, "application/octet-stream");
    // Rounds up: 4096 gives 8191 / 4096 = 1 and 8193 gives 12288 / 4096 = 3. Size 0 would give 0,
    // but an empty file still takes one chunk, hence the separate case.
    const int chunks = size == 0 ? 1 : static_cast<int>((size + 4095) / 4096);
    EXPECT_EQ(file->Writes, chunks) << size;
    EXPECT_EQ(admin.Api.Steps - stepsBefore, chunks) << size;
  }
  EXPECT_EQ(ShareFetch("qdlshare:/docs/readme.txt")->MimeType, "text/plain");

  // Hostile names: escaped text, and every link opens its own file.
  auto odd = ShareFetch("qdlshare:/odd/");
  ASSERT_TRUE(odd->Ended);
  EXPECT_NE(odd->Body.find(">a&amp;b &lt;x&gt;.txt</a>"), std::string::npos) << odd->Body;
  std::vector<std::string> links = ShareLinks(odd->Body);
  std::erase(links, "/odd/..");
  ASSERT_EQ(links.size(), 5u) << odd->Body;
  // A set, so that two links leading to the same file would leave fewer than five contents.
  std::set<std::string> contents;
  for (const std::string& link : links) {
    // Any of these would end the path early or break out of the href. "%" is not among them, since
    // the escapes themselves need it.
    EXPECT_EQ(link.find_first_of("?#<>&\" "), std::string::npos) << link;
    auto opened = ShareFetch("qdlshare:" + link);
    ASSERT_TRUE(opened->Ended) << link;
    EXPECT_EQ(opened->Body.rfind("content of ", 0), 0u) << link;
    contents.insert(opened->Body);
  }
  EXPECT_EQ(contents.size(), 5u);
  EXPECT_EQ(RunningShareRequests(), 0u);
}

TEST_F(ShareProtocolLive, ADroppedRequestStopsTheServerSending) {
  std::string big(40000, 'b');
  ShareWriteFile(Share + "/docs/big.bin", big);
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address, "admin", "secret"));
  // With the steps held back the server gets no answer to its first chunk. It therefore waits
  // there with most of the 40000 bytes, ten chunks in all, still to send.
  admin.Api.HoldSteps = true;
  auto request = std::make_shared<TFakeSchemeRequest>("qdlshare:/docs/big.bin", "");
  StartShareRequest(request);
  ASSERT_TRUE(Pump([&] { return request->Writes == 1; }));
  auto chunks = [&admin] {
    int n = 0;
    // Only the low 16 bits are compared; whatever the code carries above them is ignored.
    for (const auto& m : admin.Api.Messages) n += (m.Code & 0xFFFF) == (scChunk | chSharedFiles);
    return n;
  };
  request->Drop();
  // Checked before any event is pumped: dropping the request must take it off the running ones at
  // once.
  EXPECT_EQ(RunningShareRequests(), 0u);
  // The held step goes out only after the drop. If the server had not been told to stop, this step
  // would bring the second chunk.
  admin.Api.ReleaseSteps();
  // The count below means something only after the server has had its chance to react to the
  // released step, so both Syncs must come first.
  ASSERT_TRUE(admin.Sync());
  ASSERT_TRUE(admin.Sync());
  EXPECT_EQ(chunks(), 1) << "the server streamed on after the cancel";
  EXPECT_EQ(request->Body.size(), 4096u);
  EXPECT_FALSE(request->Ended);
}

TEST_F(ShareProtocolLive, RefusalsShowTheServersErrorAndNoConnectionFailsAtOnce) {
  {
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address, "admin", "secret"));
    ASSERT_TRUE(admin.NewAccount("bob", "pw"));
    struct TCase {
      std::string Url, Page;
    };
    // A refusal is a page that ends normally, not a failed request. The second page is written out
    // in full to check that the name, decoded from "%3Cb%3E", is escaped again as text.
    const std::vector<TCase> cases = {
        {"qdlshare:/../../etc", ShareErrorPage(2170, "Cannot go to this parent folder")},
        {"qdlshare:/%3Cb%3Enope", "<html><head><title>Error</title></head><body><br><br><h3>Error 2171: File or "
                                  "Folder &quot;/&lt;b&gt;nope&quot; not found</h3></body></html>"},
    };
    for (const TCase& c : cases) {
      auto refused = ShareFetch(c.Url);
      ASSERT_TRUE(refused->Ended) << c.Url;
      EXPECT_EQ(refused->MimeType, "text/html");
      EXPECT_EQ(refused->Body, c.Page) << c.Url;
    }
  }
  {
    TLiveClient bob;
    ASSERT_TRUE(bob.ConnectAndLogon(Address, "bob", "pw"));
    // The folder exists and the administrator can list it, so only bob's rights can be the reason
    // for this refusal.
    auto refused = ShareFetch("qdlshare:/docs/");
    ASSERT_TRUE(refused->Ended);
    EXPECT_EQ(refused->Body, ShareErrorPage(2169, "No shared file access"));
  }
  {
    // A client that is not connected, then none at all: failed at once.
    TLiveClient idle;
    auto request = std::make_shared<TFakeSchemeRequest>("qdlshare:/", "");
    StartShareRequest(request);
    // There is no Pump before this check: the failure must be set by the time StartShareRequest
    // returns.
    EXPECT_TRUE(request->Failed);
  }
  // The clients above went out of scope with their blocks, so no client is left here.
  auto request = std::make_shared<TFakeSchemeRequest>("qdlshare:/", "");
  StartShareRequest(request);
  EXPECT_TRUE(request->Failed);
  EXPECT_EQ(RunningShareRequests(), 0u);
}

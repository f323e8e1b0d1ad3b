// The bookmark-file import of a drop on a bookmark pane, over real files in
// a temporary folder and a client whose requests stay in memory: what each
// mix of files gives (the bookmark dialog, the category dialog, messages,
// add-block requests decoded as the server reads them), odd and hostile
// files, and a list larger than one packet split below the packet limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fmt/format.h>

#include "BookmarkDropFiles.h"
#include "browser/services/BookmarkFileImport.h"
#include "browser/services/DroppedFileUploads.h"
#include "browser/services/ResourceServices.h"
#include "core/Streams.h"
#include "rpc/PacketCapturingClient.h"
#include "rpc/RemoteOperations.h"
#include "server/KeylessList.h"
#include "testsupport/InProcessServer.h"

namespace {

// An add-block request as the server reads it.
struct TAddBlock {
  int32_t Project = 0;
  std::vector<TEnumBookmark> Bookmarks;
  std::string Category;
  int32_t Flags = 0;
  uint32_t Bytes = 0;
};

// Picks the add-block requests out of everything the client captured, in the order they were sent.
// The fields follow one another in the packet without names, so the reads must keep this order:
// project, bookmark list, category name, flags.
std::vector<TAddBlock> AddBlocksSent(TPacketCapturingClient& client) {
  std::vector<TAddBlock> blocks;
  for (const auto& packet : client.Sent) {
    if (packet->Function() != opBookmarkAddBlock) continue;
    TAddBlock block;
    block.Bytes = packet->Length();
    block.Project = packet->GetI32();
    std::string list;
    packet->GetString(list);
    packet->GetString(block.Category);
    block.Flags = packet->GetI32();
    TSubmittedBookmarks read;  // the server's reader: new bookmarks come without ids
    TMemoryStream s(list);
    // EXPECT, because gtest's ASSERT macros need a function returning void; a list that fails to
    // load is reported and the decoding goes on.
    EXPECT_TRUE(read.LoadFromStream(s)) << "the list reads back";
    for (const auto& bookmark : read.Items()) block.Bookmarks.push_back(*bookmark);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// The dialogs and boxes of an import, answered as scripted.
struct TImportScript {
  bool ChooseOk = true;
  // -1 stands for a new category, and only then is NewCategory handed over as its name.
  int32_t ChosenCategory = -1;
  std::string NewCategory = "Imported";

  std::vector<std::string> Edited;  // "project url title category"
  int CategoryAsked = 0;
  std::vector<std::string> Messages;

  // The ports are positional: client, bookmark dialog, category dialog, message. The callbacks
  // write into this object, so the script has to outlive the import that uses them.
  TBookmarkImportPorts Ports(IBrowserClient& client) {
    return {client,
            [this](int32_t project, const TEnumBookmark& b) {
              Edited.push_back(fmt::format("{} {} {} {}", project, b.Url, b.Description, b.CategoryId));
            },
            [this](int32_t, int32_t& category, std::string& name) {
              // The question is counted and both outputs are filled even when ChooseOk is false,
              // so an import that ignored the cancelled answer would show up as an unexpected
              // request.
              ++CategoryAsked;
              category = ChosenCategory;
              name = ChosenCategory == -1 ? NewCategory : std::string();
              return ChooseOk;
            },
            [this](const std::string& text) { Messages.push_back(text); }};
  }
};

class BookmarkFileImport : public testing::Test {
 protected:
  void SetUp() override { Folder = testsupport::NewTempFolder("bookmark-file-import"); }
  std::string Path(const std::string& name) const { return JoinPath(Folder, name); }
  std::string Folder;
};

}  // namespace

// Writes one file of each kind, then runs a table of drops over them, each with a new client and
// script so that nothing carries over between rows. One shortcut alone opens the bookmark dialog,
// while the rows with three or four bookmarks send a request instead.
TEST_F(BookmarkFileImport, EachMixOfDroppedFilesGivesItsDialogsMessagesAndRequests) {
  // The blanks around name and address and the upper-case extension are deliberate: the dialog
  // must get the title "Laser Home" and the bare address.
  const std::string shortcut = dropfiles::WriteShortcut(Folder, " Laser Home .URL", "  http://127.0.0.1:9/laser  ");
  // The shortcut's own URL is present but empty, so the address comes from BASEURL. The title
  // "base" is the file name without its extension.
  const std::string baseOnly = dropfiles::Write(
      Folder, "base.url", "[DEFAULT]\r\nBASEURL=http://127.0.0.1:9/base\r\n[InternetShortcut]\r\nURL=\r\n");
  const std::string noUrl = dropfiles::Write(Folder, "nourl.url", "[InternetShortcut]\r\nIconIndex=0\r\n");
  const std::string three = dropfiles::WriteBookmarkFile(Folder, "bookmarks3.htm", 3);
  const std::string empty = dropfiles::WriteBookmarkFile(Folder, "bookmarks-empty.htm", 0);
  // Holds three entries like the .htm file, so that only the extension can be the reason for
  // skipping it.
  const std::string html = dropfiles::WriteBookmarkFile(Folder, "bookmarks.html", 3);
  const std::string text = dropfiles::Write(Folder, "notes.txt", "http://127.0.0.1:9/text\n");
  std::string binaryBytes;
  // 7919 is odd, so each run of 256 steps goes through all 256 byte values, starting 0, 239, 222.
  // The file thus holds zero bytes, yet its name is that of a bookmark file.
  for (int i = 0; i < 70000; ++i) binaryBytes += static_cast<char>((i * 7919) % 256);
  const std::string binary = dropfiles::Write(Folder, "bookmarks-binary.htm", binaryBytes);
  // Larger than any bookmark file: a sparse file costs no disk.
  const std::string huge = Path("bookmarks-huge.htm");
  // The file opens with a valid entry and is then stretched to 100 MiB. The row expects the
  // too-large message and not that entry, and the shortcut dropped beside it must still reach the
  // dialog.
  std::filesystem::resize_file(dropfiles::Write(Folder, "bookmarks-huge.htm", "<DT><A HREF=\"http://x/\">x</A>\n"),
                               100ll << 20);
  const std::string folder = Path("bookmarks-folder.htm");
  std::filesystem::create_directory(folder);
  const std::string missing = Path("bookmarks-missing.htm");
  const std::string dangling = Path("bookmarks-link.htm");
  std::filesystem::create_symlink(Path("nowhere"), dangling);
  const std::string device = Path("bookmarks-device.htm");
  // Reading /dev/zero never reaches an end, so an import that read until end of file would hang
  // here.
  std::filesystem::create_symlink("/dev/zero", device);

  auto none = [&](const std::string& file) { return fmt::format("File \"{}\" contains no bookmarks to add", file); };
  const struct {
    const char* Name;
    std::vector<std::string> Files;
    int32_t Category;
    bool ChooseOk;
    std::vector<std::string> Edited;
    int CategoryAsked;
    std::vector<std::string> Messages;
    size_t Sent;           // bookmarks in the requests
    int32_t SentCategory;  // of every bookmark sent
    const char* SentName;  // the category name of the requests
  } cases[] = {
      {"one shortcut: the dialog, trimmed, no request", {text, shortcut}, 5, true,
       {"40 http://127.0.0.1:9/laser Laser Home 5"}, 0, {}, 0, 0, ""},
      {"the base address stands in for an empty one", {baseOnly}, -1, true,
       {"40 http://127.0.0.1:9/base base -1"}, 0, {}, 0, 0, ""},
      {"a shortcut without an address adds nothing", {noUrl}, 5, true, {}, 0, {}, 0, 0, ""},
      {"three entries on a category row", {three}, 5, true, {}, 0, {}, 3, 5, ""},
      {"three entries below the rows: the new category named", {three}, -1, true, {}, 1, {}, 3, -1, "Imported"},
      {"the category dialog cancelled", {three}, -1, false, {}, 1, {}, 0, 0, ""},
      {"a shortcut and three entries", {shortcut, three}, 7, true, {}, 0, {}, 4, 7, ""},
      {"no entries", {empty}, 5, true, {}, 0, {none(empty)}, 0, 0, ""},
      {"a .html file and a text file are skipped", {html, text}, 5, true, {}, 0, {}, 0, 0, ""},
      {"a binary bookmark file", {binary}, 5, true, {}, 0, {none(binary)}, 0, 0, ""},
      {"a bookmark file too large to read", {huge, shortcut}, 5, true, {"40 http://127.0.0.1:9/laser Laser Home 5"}, 0,
       {fmt::format("File \"{}\" is too large to read bookmarks from", huge)}, 0, 0, ""},
      {"a folder, a missing file, a dangling link and a device",
       {folder, missing, dangling, device},
       5,
       true,
       {},
       0,
       {none(folder), none(missing), none(dangling), none(device)},
       0,
       0,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPacketCapturingClient client;
    TImportScript script;
    script.ChooseOk = c.ChooseOk;
    ImportBookmarkFiles(script.Ports(client), c.Category, c.Files, 40);
    EXPECT_EQ(script.Edited, c.Edited);
    EXPECT_EQ(script.CategoryAsked, c.CategoryAsked);
    EXPECT_EQ(script.Messages, c.Messages);
    const std::vector<TAddBlock> blocks = AddBlocksSent(client);
    // These lists are small, so whatever a drop sends fits in one request: the shortcut with the
    // three entries gives a single block of four.
    EXPECT_EQ(blocks.size(), c.Sent ? 1u : 0u);
    if (blocks.empty()) continue;
    const TAddBlock& block = blocks[0];
    EXPECT_EQ(block.Project, 40);
    EXPECT_EQ(block.Flags, 1);
    EXPECT_EQ(block.Category, c.SentName);
    ASSERT_EQ(block.Bookmarks.size(), c.Sent);
    for (const TEnumBookmark& b : block.Bookmarks) {
      // The category applies to every bookmark of the drop: in the mixed row the shortcut carries
      // 7 like the three entries. For a new category the number stays -1 and the block's name
      // tells which one is meant.
      EXPECT_EQ(b.CategoryId, c.SentCategory);
      EXPECT_EQ(b.RatingUnknown, 1);
    }
    // The file's entries in its order, titled by their text.
    const TEnumBookmark& last = block.Bookmarks.back();
    // Entries count from 0, so the third is number 2. This holds for every row that sends, because
    // each ends with the three-entry file; a row ending in another file would need its own
    // expectation.
    EXPECT_EQ(last.Url, dropfiles::EntryUrl(2));
    EXPECT_EQ(last.Description, "Entry 2");
  }
}

TEST_F(BookmarkFileImport, AListLargerThanAPacketGoesInSeveralRequestsEachBelowTheLimitNamingTheCategory) {
  const std::string file = dropfiles::WriteBookmarkFile(Folder, "bookmarks-20k.htm", 20000);
  TPacketCapturingClient client;
  TImportScript script;
  script.NewCategory = "Imported 20k";
  ImportBookmarkFiles(script.Ports(client), -1, {file}, 41);
  // One question for the whole drop, not one per request.
  EXPECT_EQ(script.CategoryAsked, 1);
  const std::vector<TAddBlock> blocks = AddBlocksSent(client);
  ASSERT_GT(blocks.size(), 1u) << "one request would pass the packet limit";
  int next = 0;
  for (const TAddBlock& block : blocks) {
    EXPECT_LT(block.Bytes, kRPCMaxPacket);
    EXPECT_EQ(block.Category, "Imported 20k");
    EXPECT_EQ(block.Project, 41);
    EXPECT_EQ(block.Flags, 1);
    // The counter runs on across the blocks. If entry 500 were lost, 501 would meet the expected
    // 500, every later comparison would fail too, and the final count would be 19999.
    for (const TEnumBookmark& b : block.Bookmarks) EXPECT_EQ(b.Url, dropfiles::EntryUrl(next++));
  }
  EXPECT_EQ(next, 20000) << "every entry once, in the file's order";

  // A bookmark no request could carry is left out; the rest still go.
  std::vector<TEnumBookmark> list(2);
  // The address alone is 19 bytes longer than kRPCMaxPacket, so no way of splitting the list can
  // make it fit. It stands first to show that leaving it out does not stop the entry after it.
  list[0].Url = "http://127.0.0.1:9/" + std::string(kRPCMaxPacket, 'x');
  list[1].Url = "http://127.0.0.1:9/small";
  TPacketCapturingClient second;
  EXPECT_EQ(SendBookmarkBlocks(second, 41, list, {}), 1u);
  const std::vector<TAddBlock> sent = AddBlocksSent(second);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].Bookmarks.size(), 1u);
  EXPECT_EQ(sent[0].Bookmarks[0].Url, "http://127.0.0.1:9/small");
}

namespace {

// Starts every upload and keeps what it was given.
class TRecordingUploads : public IResourceManager {
 public:
  bool UploadFile(int32_t projectId, const std::string& file, const std::string&, uint32_t flags,
                  const TEnumResource& resource, const std::string& categoryName, const std::string&) override {
    // With no category name two spaces meet, which is why the table expects "9 file-0.txt
    // file-0.txt 3  0"; with a new category the end reads "-1 Shots 0".
    Started.push_back(fmt::format("{} {} {} {} {} {}", projectId, ExtractFileName(file), resource.FileName,
                                  resource.CategoryId, categoryName, flags));
    return true;
  }
  bool GetURLFileType(const std::string&, TUrlFileType&) override { return false; }
  bool UploadURL(int32_t, const std::string&, const std::string&, const TEnumResource&, const std::string&, const std::string&) override {
    return false;
  }
  void ClearExtHandlers() override {}
  void RegisterExtHandler(const TExtHandlerRec&) override {}
  std::vector<std::string> Started;
};

}  // namespace

// Runs a table of drops on the resources pane for project 9. Whether the properties dialog opens
// depends on the number of names dropped, not on the usable files: one name opens it, but a
// folder, a missing file and one plain file start an upload without it.
TEST_F(BookmarkFileImport, FilesForTheResourcesPaneUploadAtMostAHundredPlainFiles) {
  std::vector<std::string> many;
  // Only names so far; the next line writes the first 150 of them. With the limit of a hundred,
  // the 10,000-name row must not need the others.
  for (int i = 0; i < 10000; ++i) many.push_back(Path("file-" + std::to_string(i) + ".txt"));
  for (int i = 0; i < 150; ++i) dropfiles::Write(Folder, "file-" + std::to_string(i) + ".txt", "x");
  std::filesystem::create_directory(Path("a folder"));
  // Both 0 and -1 as category lead to the category dialog, as the new-category row and the
  // cancelled one show.
  const struct {
    const char* Name;
    std::vector<std::string> Files;
    int32_t Category;
    bool ChooseOk;
    int Uploads;
    const char* First;  // the first upload started
    std::vector<std::string> Single, Messages;
    int CategoryAsked;
  } cases[] = {
      {"one file: its properties dialog", {many[0]}, 3, true, 0, "", {"9 file-0.txt 3"}, {}, 0},
      {"two on a category", {many[0], many[1]}, 3, true, 2, "9 file-0.txt file-0.txt 3  0", {}, {}, 0},
      {"two below the rows: a new category", {many[0], many[1]}, 0, true, 2, "9 file-0.txt file-0.txt -1 Shots 0",
       {}, {}, 1},
      {"the category dialog cancelled", {many[0], many[1]}, -1, false, 0, "", {}, {}, 1},
      {"a folder and a missing file are passed over", {Path("a folder"), Path("nothing"), many[2]}, 3, true, 1,
       "9 file-2.txt file-2.txt 3  0", {}, {}, 0},
      {"150 files: the first hundred",
       std::vector<std::string>(many.begin(), many.begin() + 150), 3, true, 100, "9 file-0.txt file-0.txt 3  0", {},
       {"Only a maximum of 100 files can dropped at a time"}, 0},
      {"10,000 names: the first hundred", many, 3, true, 100, "9 file-0.txt file-0.txt 3  0", {},
       {"Only a maximum of 100 files can dropped at a time"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingUploads manager;
    std::vector<std::string> single, messages;
    int asked = 0;
    TDroppedUploadPorts ports{manager,
                              [&](int32_t project, const std::string& file, int32_t category) {
                                single.push_back(fmt::format("{} {} {}", project, ExtractFileName(file), category));
                              },
                              [&](int32_t, int32_t& category, std::string& name) {
                                // The outputs are set even on a cancel, so an upload to "Shots" in
                                // that row would mean the answer was ignored.
                                ++asked;
                                category = -1;
                                name = "Shots";
                                return c.ChooseOk;
                              },
                              [&](const std::string& text) { messages.push_back(text); }};
    EXPECT_EQ(UploadDroppedFiles(ports, 9, c.Category, c.Files), c.Uploads);
    EXPECT_EQ(static_cast<int>(manager.Started.size()), c.Uploads);
    if (!manager.Started.empty()) EXPECT_EQ(manager.Started[0], c.First);
    EXPECT_EQ(single, c.Single);
    EXPECT_EQ(messages, c.Messages);
    EXPECT_EQ(asked, c.CategoryAsked);
  }
}

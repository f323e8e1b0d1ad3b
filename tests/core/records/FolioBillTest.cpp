/*
 * Exercises the folio and billing code lists, each backed by a text file in one folder. LoadFiles
 * reads both files, the Add calls append codes in memory and mark their own list as changed, and
 * SaveFiles clears a mark once that file has been written. The fixture gives each of its tests a
 * separate folder and helpers for raw file bytes. The last test passes the codes through a record
 * string instead, where the file lines play no part.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/ErrorRec.h"
#include "core/records/FolioBillRead.h"
#include "platform/Paths.h"

namespace {

class FolioFiles : public ::testing::Test {
 protected:
  // The folder is named after the running test and outlives it, so the files of an earlier run are
  // removed first; otherwise a test that expects missing files would find old ones.
  void SetUp() override {
    fFolder = JoinPath(TempDir(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(ForceDirectories(fFolder));
    std::remove(Path("folio.txt").c_str());
    std::remove(Path("billing.txt").c_str());
  }
  std::string Path(const char* name) const { return JoinPath(fFolder, name); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before LoadFiles runs. Binary mode keeps the line breaks exactly as given.
  void Write(const char* name, const std::string& text) const { std::ofstream(Path(name), std::ios::binary) << text; }
  std::string Read(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string fFolder;
};

TEST_F(FolioFiles, CodesAreTheTrimmedTextBeforeTheBar) {
  Write("folio.txt",
        "!Matter code|Client Name|Description\r\n"
        "A100|Smith & Co|Patent search\r\n"
        "   B7   \r\n"
        "|no code here\n"
        "\n"
        "  !not a comment once trimmed\n"
        "C3|last line without a break");
  TFolioBillRead codes;
  codes.LoadFiles(fFolder);
  // The comment mark is tested on the raw line, before trimming: the indented "!" line counts as a
  // code, while the header line does not. Lines with nothing before the bar give no code, yet all
  // seven lines are kept.
  EXPECT_EQ(codes.FolioCodes(), (std::vector<std::string>{"A100", "B7", "!not a comment once trimmed", "C3"}));
  EXPECT_EQ(codes.FolioLines().size(), 7u);
  EXPECT_FALSE(codes.FolioChanged());
  EXPECT_TRUE(codes.BillingCodes().empty());
  EXPECT_TRUE(codes.BillingChanged());  // missing: gets its header
}

TEST_F(FolioFiles, MissingFilesAreCreatedWithTheirHeadersAtSave) {
  TFolioBillRead codes;
  codes.LoadFiles(fFolder);
  // Loading a missing file only marks the list as changed; nothing is created on disk until
  // SaveFiles.
  EXPECT_FALSE(FileExists(Path("folio.txt")));
  ASSERT_TRUE(codes.SaveFiles());
  EXPECT_EQ(Read("folio.txt"),
            "!This text file contains list entries for the project 'Folio Reference' list box\n"
            "!Edit manually if required, to add client name/description fields\n"
            "!Matter code|Client Name|Description\n");
  EXPECT_EQ(Read("billing.txt"),
            "!This text file contains list entries for the project 'Billing Reference' list box\n"
            "!Edit manually if required, to add client name/description fields\n"
            "!See also, Billing folder for accumulated user charges/session\n"
            "!Matter code|Client Name|Description\n");
  EXPECT_FALSE(codes.FolioChanged());
  EXPECT_FALSE(codes.BillingChanged());

  TFolioBillRead again;
  again.LoadFiles(fFolder);
  // The saved headers start with "!", so they read back as no codes, and because the file now
  // exists its list is not marked.
  EXPECT_TRUE(again.FolioCodes().empty());
  EXPECT_FALSE(again.FolioChanged());
}

TEST_F(FolioFiles, AddedCodesAreAppendedAsLinesOfTheirOwn) {
  Write("folio.txt", "!header\nA100|Smith & Co|Patent search\n");
  Write("billing.txt", "!header\n");
  TFolioBillRead codes;
  codes.LoadFiles(fFolder);
  // Codes are compared without regard to case, so "a100" is a duplicate of A100. Duplicates and
  // empty codes are refused without marking the list.
  EXPECT_FALSE(codes.AddFolioCode("a100"));
  EXPECT_FALSE(codes.AddFolioCode(""));
  EXPECT_FALSE(codes.FolioChanged());
  EXPECT_TRUE(codes.AddFolioCode("Z9"));
  EXPECT_TRUE(codes.AddBillingCode("A100"));  // the two lists are separate
  EXPECT_FALSE(codes.AddBillingCode("A100"));
  ASSERT_TRUE(codes.SaveFiles());
  EXPECT_EQ(Read("folio.txt"), "!header\nA100|Smith & Co|Patent search\nZ9\n");
  EXPECT_EQ(Read("billing.txt"), "!header\nA100\n");
}

// A folder where a code file belongs can be neither read nor replaced.
TEST_F(FolioFiles, FailuresAreLoggedAndTheFileStaysMarked) {
  Write("folio.txt", "A1\n");
  ASSERT_TRUE(ForceDirectories(JoinPath(Path("billing.txt"), "inside")));
  bool reported = false;
  // The handler shows whether a failure is reported to the thread's handler, which must not happen
  // here. It captures a local by reference, so it has to be taken off before the test returns.
  SetThreadErrorHandler([&](const TDoErrorRec&) { reported = true; });
  TFolioBillRead codes;
  codes.LoadFiles(fFolder);  // 5042 for billing.txt
  EXPECT_EQ(codes.FolioCodes(), (std::vector<std::string>{"A1"}));
  EXPECT_TRUE(codes.BillingCodes().empty());
  codes.AddFolioCode("A2");
  EXPECT_FALSE(codes.SaveFiles());  // 5043 for billing.txt; folio.txt is still written
  SetThreadErrorHandler(nullptr);
  EXPECT_FALSE(reported);
  EXPECT_TRUE(codes.BillingChanged());
  EXPECT_FALSE(codes.FolioChanged());
  EXPECT_EQ(Read("folio.txt"), "A1\nA2\n");
  // A failed save must not leave its temporary file behind.
  EXPECT_FALSE(FileExists(Path("billing.txt.tmp")));

  // The inner folder goes first because remove only deletes an empty folder. The billing list is
  // still marked, so the next save writes it without any new code being added.
  std::remove(JoinPath(Path("billing.txt"), "inside").c_str());
  std::remove(Path("billing.txt").c_str());
  EXPECT_TRUE(codes.SaveFiles());
  EXPECT_FALSE(codes.BillingChanged());
  EXPECT_EQ(Read("billing.txt").substr(0, 12), "!This text f");
}

TEST(FolioStream, ReplacesTheCodeListsOnly) {
  TFolioBillRead server;
  server.AddBillingCode("B1");
  server.AddFolioCode("F1");
  server.AddFolioCode("F2");
  std::string record;
  ASSERT_TRUE(server.SaveToStr(record));
  // envelope of type 23, u32 1 "B1", u32 2 "F1" "F2"
  EXPECT_EQ(record.substr(8), std::string("\x01\x00\x00\x00\x02\x00" "B1" "\x02\x00\x00\x00\x02\x00" "F1"
                                          "\x02\x00" "F2", 20));
  // The type follows the version, length and check words, so it sits at bytes 6 and 7; 0x17 is 23.
  EXPECT_EQ(record.substr(6, 2), std::string("\x17\x00", 2));

  TFolioBillRead client;
  client.AddFolioCode("old");
  ASSERT_TRUE(client.LoadFromStr(record));
  EXPECT_EQ(client.FolioCodes(), server.FolioCodes());
  EXPECT_EQ(client.BillingCodes(), server.BillingCodes());
  // The record holds codes only, so "old" leaves the code list but stays among the lines, which
  // loading a record does not touch.
  EXPECT_EQ(client.FolioLines(), (std::vector<std::string>{"old"}));
  EXPECT_FALSE(client.LoadFromStr(record.substr(0, record.size() - 1)));
  // The refused short record leaves the codes of the earlier good load in place.
  EXPECT_EQ(client.FolioCodes(), server.FolioCodes());
}

}  // namespace

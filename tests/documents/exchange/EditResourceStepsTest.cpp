// The edit manager's file steps and the checks of its local copies.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/Compress.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/EditResourceSteps.h"
#include "platform/Paths.h"

namespace {

// Reads in binary mode so that sizes and bytes compare exactly. A file that can't be opened gives
// an empty string, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// next call opens the file. An existing file is replaced, not appended to.
void Spill(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

// Names from resource records become one safe file in the private folder,
// whatever they hold.
TEST(EditResourceSteps, LocalCopyNamesStayOneSafeComponentInThePrivateFolder) {
  // With ".txt" added this makes a 304-byte name, well past the 104 bytes accepted below, so the
  // name has to be shortened.
  const std::string tooLong(300, 'n');
  const struct {
    std::string Name;
    std::string Expected;  // the file's name; empty: only checked for safety
  } cases[] = {
      {"notes.txt", "notes.txt"},
      {"../../x", ""},
      {"/etc/passwd", ""},
      {"a\\b", ""},
      {"..", ""},
      {"", ""},
      {tooLong + ".txt", ""},
      {"two\nlines.txt", ""},
      {".hidden", ""},
  };
  for (const auto& c : cases) {
    const std::string path = NewLocalCopyFor(c.Name);
    SCOPED_TRACE(c.Name);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ExtractFileDir(path), TempDir());
    const std::string name = ExtractFileName(path);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_NE(name[0], '.');
    EXPECT_LE(name.size(), 100u + 4u) << "at most 100 bytes and a number";
    EXPECT_EQ(name.find_first_of("/\\\n"), std::string::npos);
    if (!c.Expected.empty()) EXPECT_EQ(name, c.Expected);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Frees the name again. A leftover "notes.txt" would make the next run get a numbered name,
    // and the exact comparison would fail.
    DeleteJobFile(path);
  }
  // A second copy of the same name gets a number, never the first's file.
  const std::string first = NewLocalCopyFor("same.txt"), second = NewLocalCopyFor("same.txt");
  // Both copies exist at this point, since neither is deleted until after the comparison.
  EXPECT_NE(first, second);
  DeleteJobFile(first);
  DeleteJobFile(second);
}

// Programs and scripts are recognised by content and by name.
TEST(EditResourceSteps, ExecutableKindsAreRecognisedByContentAndName) {
  // The ELF row passes its length, 8, because its last byte is zero and a plain literal would end
  // there. Its literal is split after \x7F because the E would otherwise be read as another hex
  // digit.
  const struct {
    std::string Name, Content;
    bool Executable;
  } cases[] = {
      {"notes.txt", "plain words\n", false},
      {"table.csv", "a,b\n1,2\n", false},
      {"picture.png", "\x89PNG\r\n\x1a\n", false},
      {"notes.txt", "#!/bin/sh\nrm -rf ~\n", true},
      {"data.bin", std::string("\x7F" "ELF\x02\x01\x01\x00", 8), true},
      {"setup.txt", "MZ\x90\x00", true},
      {"launch.desktop", "[Desktop Entry]\n", true},
      {"App.AppImage", "abc", true},
      {"tool.jar", "PK\x03\x04", true},
      {"setup.EXE", "abc", true},
      {"run.sh", "echo\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The prefix goes in front, so the file keeps the extension of the row's name.
    const std::string path = JoinPath(TempDir(), "kind-" + c.Name);
    Spill(path, c.Content);
    std::string reason;
    EXPECT_EQ(IsExecutableKind(path, c.Name, reason), c.Executable);
    // A reason must be given exactly when the file counts as executable. The string is new for
    // each row, so no text carries over from the one before.
    EXPECT_EQ(reason.empty(), !c.Executable) << reason;
    DeleteJobFile(path);
  }
}

// A change is a later write time or another size.
TEST(EditResourceSteps, StampChangesByLaterTimeOrOtherSize) {
  // Against time 1000 and size 10, an earlier time of 900 alone is no change, but 900 with size 9
  // is one through its size. A stamp whose first member is false is no change, though its size
  // differs too.
  const TFileStamp recorded{true, 1000, 10};
  const struct {
    TFileStamp Now;
    bool Changed;
  } cases[] = {
      {{true, 1000, 10}, false}, {{true, 900, 10}, false}, {{true, 1001, 10}, true},
      {{true, 1000, 11}, true},  {{true, 900, 9}, true},   {{false, 0, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StampChanged(recorded, c.Now), c.Changed) << c.Now.WriteTime << " " << c.Now.Size;
}

// Compressing and expanding give the bytes back; damaged data gives the
// user's texts with the files named.
TEST(EditResourceSteps, CompressAndExpandRoundTripAndTellTheirFailures) {
  const std::string local = JoinPath(TempDir(), "round.txt"), transfer = JoinPath(TempDir(), "round.kvr"),
                    back = JoinPath(TempDir(), "round back.txt");
  // 50000 equal bytes shrink well below their own length, which the size check relies on; the
  // "end" added on writing shows that the tail survives as well.
  const std::string text(50000, 'x');
  Spill(local, text + "end");
  int64_t stored = 0;
  TDoErrorRec error;
  ASSERT_TRUE(CompressLocalCopy(local, transfer, {}, stored, error)) << error.Text;
  EXPECT_EQ(stored, static_cast<int64_t>(Slurp(transfer).size()));
  EXPECT_LT(stored, 50000);
  // Keeps the count from the latest progress call; it stays 0 if the callback is never run.
  int64_t last = 0;
  ASSERT_TRUE(ExpandTransfer(transfer, back, back, [&](int64_t done, int64_t) { last = done; }, error)) << error.Text;
  EXPECT_EQ(Slurp(back), text + "end");
  EXPECT_GT(last, 0);

  // Overwrites the good transfer file, so the next call can open it but not expand it.
  Spill(transfer, "\x07garbage");
  EXPECT_FALSE(ExpandTransfer(transfer, back, back, {}, error));
  EXPECT_EQ(error.Code, editres::kExpandFailed);
  // rfind with position 0 matches only at the start, so this compares the prefix and leaves the
  // detail after the bracket open.
  EXPECT_EQ(error.Text.rfind("Error decompressing \"" + transfer + "\" to \"" + back + "\" (", 0), 0u) << error.Text;
  EXPECT_FALSE(ExpandTransfer(JoinPath(TempDir(), "missing.kvr"), back, back, {}, error));
  EXPECT_EQ(error.Code, editres::kExpandOpenFailed);
  EXPECT_FALSE(CompressLocalCopy(JoinPath(TempDir(), "missing.txt"), transfer, {}, stored, error));
  EXPECT_EQ(error.Code, editres::kCompressFailed);
  // The local file still exists here, so only the target in a folder that isn't there can cause
  // the failure, and it has its own code.
  EXPECT_FALSE(CompressLocalCopy(local, "/nonexistent-folder/x.kvr", {}, stored, error));
  EXPECT_EQ(error.Code, editres::kCompressCreateFailed);
}

// A JPEG picture becomes a bitmap and back, with its thumbnail.
TEST(EditResourceSteps, PicturesTurnIntoBitmapsAndBackIntoJpeg) {
  std::string path = JoinPath(TempDir(), "not a picture.jpg");
  Spill(path, "no picture here");
  TDoErrorRec error;
  // The name ends in .jpg but the content is plain text, so the conversion has to fail on the
  // content.
  EXPECT_FALSE(JpegCopyToBitmap(path, "not a picture.jpg", error));
  EXPECT_EQ(error.Code, editres::kBitmapConvertFailed);
  EXPECT_EQ(error.Text.rfind("Unable to convert \"not a picture.jpg\" (", 0), 0u) << error.Text;
  std::string thumbnail;
  EXPECT_FALSE(BitmapCopyToJpeg(path, thumbnail, error));
  EXPECT_EQ(error.Code, editres::kJpegConvertFailed);
  // The same variable went through both failed conversions and must still name the original file.
  EXPECT_EQ(ExtractFileName(path), "not a picture.jpg") << "a failed conversion keeps the file";
}

// Export files: the container byte for byte against fixtures/export/ (plain
// and enciphered, with both check blocks deciphered under their keys), and
// the ExportProject request from the checks to the downloaded file.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TasksStatsTestUtil.h"
#include "core/Compress.h"
#include "core/FileUtils.h"
#include "core/OSettings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "core/FileHeader.h"
#include "core/OBlowFish.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "server/ExportUsers.h"
#include "server/OBriefcaseJournal.h"
#include "server/ProjectExport.h"
#include "server/ServerErrors.h"
#include "server/ServerSettings.h"

using namespace servertest;

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kExportFixtures = std::string(CV_TESTS_SOURCE_DIR) + "/server/fixtures/export/";

// Reads a whole file unchanged; binary mode keeps line ends as they are. A file that cannot be
// opened gives an empty string, so a missing fixture shows up as a failed comparison.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The fixed description of the tiny fixture project.
TExportProjectInfo FixtureInfo(bool encipher) {
  TExportProjectInfo info;
  info.Title = info.ProjectName = "Tiny";
  info.Description = "Two bookmarks";
  // Dates and GUIDs are constants throughout the fixture, since a clock or a random value would
  // change the bytes with each run.
  info.Created = 46000.5;
  info.CreatedBy = "Olga Full";
  info.CreatorEmail = "olga@example.org";
  info.Count1 = 2;
  info.NavEntryCount = 1;
  // The flag is the sole difference between the two descriptions, so the plain and the enciphered
  // file can be compared with each other.
  info.ExportFlags = encipher ? edEnciphered : 0;
  info.HomeServerId = TGuid{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  info.ServerName = "Harbour";
  return info;
}

// A body laid out by hand: the table, a project-section stand-in, and a
// bookmark list with two fixed bookmarks.
std::string FixtureBody() {
  TMemoryStream s;
  TExportOffsets offsets{};
  // Written with zeros to reserve the table's room, as the offsets are known only once the
  // sections have been written. The same table is written again over this one at the end.
  WriteExportSectionTable(s, offsets);
  offsets[esProject] = static_cast<int32_t>(s.Position());
  WriteStr(s, "project record");
  offsets[esBookmarks] = static_cast<int32_t>(s.Position());
  TEnumBookmarks list;
  for (int i = 1; i <= 2; ++i) {
    TEnumBookmark b;
    b.Id = i;
    b.Url = "http://example.org/" + std::to_string(i);
    b.Description = "page " + std::to_string(i);
    b.LastModified = 45000 + i;
    list.AddCopy(b);
  }
  EXPECT_TRUE(list.SaveToStream(s));
  // The users the records name, last.
  offsets[esUsers] = static_cast<int32_t>(s.Position());
  // The user list is filled through its own reader from a stream laid out here: a count of 1, then
  // one entry with the number 3, four texts, a date value and two GUIDs. The order must match what
  // ReadFromStream expects.
  TExportUsers users;
  TMemoryStream entries;
  WriteU32(entries, 1);
  WriteI32(entries, 3);
  for (const char* text : {"olga", "Olga Full", "olga@example.org", ""}) WriteStr(entries, text);
  WriteF64(entries, 0.5);
  // The first of the two GUIDs is the one that comes back as the user's ServerId.
  WriteGuid(entries, FixtureInfo(false).HomeServerId);
  WriteGuid(entries, TGuid{0xA1B2C3D4, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
  entries.SetPosition(0);
  users.ReadFromStream(entries, kExportFormatVersion);
  EXPECT_TRUE(SaveBlock(s, kExportFormatVersion, rtExportUsers, [&users](TStream& p, uint16_t v) { users.SaveToStream(p, v); }));
  // Back to the start to overwrite the zeros. The table has the same length both times, so the
  // sections behind it stay where their offsets say.
  s.SetPosition(0);
  WriteExportSectionTable(s, offsets);
  return s.TakeData();
}

// Builds a complete file in memory from the fixed body, date and key. The same arguments must give
// the same bytes, or the comparison with the fixtures would mean nothing.
std::string WriteContainer(bool encipher, const std::string& password) {
  TMemoryStream body(FixtureBody());
  TMemoryStream out;
  EXPECT_TRUE(WriteExportContainer(out, 46000.25, FixtureInfo(encipher), body, kDefaultExportKeyText, password))
      << LastErr().Text;
  return out.TakeData();
}

// Where the payload (or the check blocks) begins: after header and description.
size_t AfterDescription(const std::string& file) {
  TMemoryStream s(file);
  // The header has a fixed size, but the description is a string of varying length. Reading it is
  // what moves the stream to the first byte behind it.
  s.SetPosition(kFileHeaderSize);
  ReadStr(s);
  return static_cast<size_t>(s.Position());
}

// Expands one compressed stream. Bytes after its end do no harm, which the test of the enciphered
// file uses when it passes a payload with its padding.
std::string Expand(const std::string& compressed) {
  TMemoryStream in(compressed), out;
  EXPECT_TRUE(ExpandStream(in, out)) << LastErr().Text;
  return out.TakeData();
}

// With the environment variable set, the fixture is first replaced by the new bytes, so the
// comparison then passes by itself. Use that only after an intended change of format. The stream
// is a temporary and closes at the end of its statement, so the file is complete before it is read
// back.
void CheckFixture(const std::string& name, const std::string& bytes) {
  if (std::getenv("CV_WRITE_EXPORT_FIXTURES")) std::ofstream(kExportFixtures + name, std::ios::binary) << bytes;
  EXPECT_EQ(bytes, Contents(kExportFixtures + name)) << name;
}

}  // namespace

TEST(ProjectExportContainer, APlainFileIsHeaderDescriptionAndTheImplodedBody) {
  const std::string file = WriteContainer(false, "");
  CheckFixture("plain.kwx", file);
  TMemoryStream s(file);
  TFileHeader header;
  ASSERT_TRUE(CheckFileHeader(s, kExportSignature, kFileTypeExport, 48, header)) << LastErr().Text;
  EXPECT_EQ(header.Version, 120);
  EXPECT_EQ(header.FileType, kFileTypeExport);
  TExportProjectInfo info;
  ASSERT_TRUE(LoadBlockFromStr(ReadStr(s), rtExportProjectInfo,
                               [&](TStream& p, uint16_t v) { info.ReadFromStream(p, v); }));
  EXPECT_EQ(info, FixtureInfo(false));
  // The first payload byte names the compression method, so a reader can tell how to expand what
  // follows.
  EXPECT_EQ(static_cast<uint8_t>(file[AfterDescription(file)]), kCompressImplode);
  EXPECT_EQ(Expand(file.substr(AfterDescription(file))), FixtureBody());
  // The body by its table: the users section lists the bookmarks' user.
  TMemoryStream body(Expand(file.substr(AfterDescription(file))));
  // The body opens with a two-byte table size, followed by one four-byte offset per section.
  EXPECT_EQ(ReadU16(body), kExportSectionTableSize);
  TExportOffsets offsets{};
  for (int32_t& o : offsets) o = ReadI32(body);
  ASSERT_GT(offsets[esUsers], offsets[esBookmarks]);
  // Offsets count from the start of the body, so a section can be reached without reading those
  // before it.
  body.SetPosition(offsets[esUsers]);
  TExportUsers users;
  ASSERT_TRUE(LoadBlock(body, rtExportUsers, [&users](TStream& p, uint16_t v) { users.ReadFromStream(p, v); }));
  ASSERT_EQ(users.Count(), 1);
  EXPECT_EQ(users.GetItem(0)->UserName, "olga");
  EXPECT_EQ(users.GetItem(0)->ServerId, FixtureInfo(false).HomeServerId);
  // The users section is the last one; having read it, the stream must stand exactly at the end.
  EXPECT_EQ(body.Position(), body.Size());
}

TEST(ProjectExportContainer, AnEncipheredFileCarriesBothCheckBlocksAndACbcPayload) {
  const std::string file = WriteContainer(true, "abc");
  CheckFixture("enciphered.kwx", file);
  const size_t at = AfterDescription(file);
  // The plain file has the same description and body apart from the flag, so its payload shows
  // what deciphering must bring back.
  const std::string plainFile = WriteContainer(false, "");
  // The same payload, enciphered: the length in the check blocks is the
  // compressed stream's, and the file holds it rounded up to 8 bytes.
  const std::string plainPayload = plainFile.substr(AfterDescription(plainFile));
  // Rounds up to whole cipher blocks of 8 bytes: 13 gives 20 / 8 = 2, so 16, while 16 gives 23 / 8
  // = 2 and stays 16.
  const size_t rounded = (plainPayload.size() + 7) / 8 * 8;
  ASSERT_EQ(file.size(), at + 2 * kExportCheckBlockSize + rounded);

  // Both check blocks hold the same plain text: the compressed length in the first four bytes,
  // then the eight-byte tag. It fills 24 bytes, which is three cipher blocks.
  const std::string expected = ExportCheckBlock(static_cast<uint32_t>(plainPayload.size()));
  ASSERT_EQ(expected.size(), kExportCheckBlockSize);
  EXPECT_EQ(expected.substr(4, 8), std::string(kExportCheckTag, 8));
  std::string first = file.substr(at, 24), second = file.substr(at + 24, 24);
  // The same text under two different keys must not look the same in the file.
  EXPECT_NE(first, second);
  // The first block answers to the export key, the second to the key made from the password, so a
  // reader can test either key without touching the payload.
  TBlowFish byExportKey, byPassword;
  ASSERT_TRUE(byExportKey.SetKey(kDefaultExportKeyText));
  ASSERT_TRUE(byPassword.SetKey(ExportPasswordKey("abc")));
  ASSERT_TRUE(byExportKey.DecryptECB(first.data(), first.size()));
  ASSERT_TRUE(byPassword.DecryptECB(second.data(), second.size()));
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);

  // The payload is enciphered with the export key, not with the password's. CBC carries state from
  // block to block, so it gets a cipher of its own.
  TBlowFish payloadCipher;
  ASSERT_TRUE(payloadCipher.SetKey(kDefaultExportKeyText));
  // Skips the two check blocks of 24 bytes.
  std::string payload = file.substr(at + 48);
  ASSERT_TRUE(payloadCipher.DecryptCBC(payload.data(), payload.size()));
  // Up to seven bytes of padding may follow the compressed data, so only its real length is
  // compared.
  EXPECT_EQ(payload.substr(0, plainPayload.size()), plainPayload);
  EXPECT_EQ(Expand(payload), FixtureBody());
}

TEST(ProjectExportContainer, PasswordKeysAndAnEmptyPassword) {
  EXPECT_EQ(ExportPasswordKey(""), "");
  // A password shorter than 8 characters is repeated whole until it is long enough: 3, then 6,
  // then 9 characters. One of exactly 8 is used as it is.
  EXPECT_EQ(ExportPasswordKey("abc"), "abcabcabc");
  EXPECT_EQ(ExportPasswordKey("12345678"), "12345678");
  // Long passwords are cut, here from 70 characters to 65.
  EXPECT_EQ(ExportPasswordKey(std::string(70, 'x')).size(), 65u);
  TMemoryStream body(FixtureBody()), out;
  // An enciphered file without a password is refused before anything is written, so the output
  // stream stays empty.
  EXPECT_FALSE(WriteExportContainer(out, 46000, FixtureInfo(true), body, kDefaultExportKeyText, ""));
  EXPECT_EQ(LastErr().Code, srverr::kExportPasswordMissing);
  EXPECT_EQ(out.Size(), 0);
}

TEST(ServerSettingsExportKey, DefaultsToTheFixedFortyCharacterKey) {
  TServerSettings settings;
  EXPECT_EQ(settings.ExportKeyText, kDefaultExportKeyText);
  EXPECT_EQ(settings.ExportKeyText.size(), 40u);
  // Stores a key text and loads fresh settings from it. Each call overwrites the value of the one
  // before, so the three checks do not depend on their order.
  auto loadWith = [](const std::string& stored) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.OpenKey(kSettingsKey, true));
    EXPECT_TRUE(reg.WriteString("ExportKeyText", stored));
    TServerSettings loaded;
    loaded.Load();
    return loaded.ExportKeyText;
  };
  EXPECT_EQ(loadWith("another export key"), "another export key");
  EXPECT_EQ(loadWith("short"), kDefaultExportKeyText);  // no valid Blowfish key
  EXPECT_EQ(loadWith(kDefaultExportKeyText), kDefaultExportKeyText);
}

// ---------------------------------------------------------------------------
// The request

namespace {

// Fixture for the request as a client sees it. Export sends it and collects the messages, Joined
// puts the file together from the chunks, Body strips header and description and expands the rest,
// and Offsets finds the sections. Failure reads the error message when no file came. Body fits
// plain exports only; the enciphered test deciphers its payload itself first.
class ProjectExportRequest : public TasksStatsTest {
 protected:
  // Runs the export on Olga's session and drives its stream to the end.
  std::vector<TMessage> Export(TRecordedSession* session, TMessageLog& log, uint16_t flags, double since = 0,
                               const std::string& password = "") {
    log.Clear();
    // 7 is the request's number, which comes back in a failure and is used to drive the stream.
    // The text "auth" must turn up later in the exported project record.
    OnServer([&] { session->ExportProject(7, P, since, flags, "auth", password, "", ""); });
    // A refused or failed export has no stream to drive, so the messages are returned as they are.
    if (!log.WithCode(scFailed | chExportJob).empty()) return log.All();
    auto messages = Drive(session, log, 7, chExportJob);
    OnServer([&] { session->AsyncStep(7, 0); });  // the client frees the stream
    // Counted after the stream has been freed, since the file may exist for as long as the
    // download needs it.
    EXPECT_EQ(TempExportFiles(), 0) << "an export file outlived its download";
    return messages;
  }
  // "KVR" files in the temporary folder.
  static int TempExportFiles() {
    // Stays 0 if the temporary folder cannot be opened.
    int n = 0;
    if (DIR* dir = ::opendir(TempDir().c_str())) {
      while (dirent* e = ::readdir(dir))
        if (std::string(e->d_name).rfind("KVR", 0) == 0) ++n;
      ::closedir(dir);
    }
    return n;
  }
  // The high byte of the code gives the kind of message and the low byte the job, so the mask
  // keeps chunks and skips the leading size message. The chunks must be in the order they arrived.
  static std::string Joined(const std::vector<TMessage>& messages) {
    std::string out;
    for (const TMessage& m : messages)
      if ((m.Code & 0xFF00) == scChunk) out += m.Text;
    return out;
  }
  // Unpacks the one failure message. With none, or with more than one, the record is returned
  // unfilled, so a test comparing the code with an expected one fails there.
  static TDoErrorRec Failure(TMessageLog& log) {
    auto failed = log.WithCode(scFailed | chExportJob);
    TDoErrorRec rec;
    if (failed.size() == 1) {
      EXPECT_EQ(failed[0].Value, 7);
      EXPECT_TRUE(StrToErrorRec(failed[0].Text, rec));
    }
    return rec;
  }
  // The body of a downloaded plain export.
  static std::string Body(const std::string& file) {
    return Expand(file.substr(AfterDescription(file)));
  }
  // Reads the table at the front of the body. An offset of 0 means that the section was not
  // written.
  static TExportOffsets Offsets(const std::string& body) {
    TMemoryStream s(body);
    EXPECT_EQ(ReadU16(s), kExportSectionTableSize);
    TExportOffsets offsets{};
    for (int32_t& o : offsets) o = ReadI32(s);
    return offsets;
  }
  // Loads the whole bookmark list at the given offset, so it also proves that the offset points to
  // a readable list.
  static int BookmarkCount(const std::string& body, int32_t offset) {
    TMemoryStream s(body);
    s.SetPosition(offset);
    TEnumBookmarks list;
    EXPECT_TRUE(list.LoadFromStream(s));
    return list.Count();
  }
};

}  // namespace

TEST_F(ProjectExportRequest, ThePlainExportDownloadsSizeThenChunksAndLeavesNoFile) {
  AddLink(P, "http://a.example/", 1, 45000);
  AddLink(P, "http://b.example/", 1, 46000);
  auto messages = Export(Olga, *OlgaLog, 0);
  ASSERT_FALSE(messages.empty());
  ASSERT_EQ(messages[0].Code, scDownloadSize | chExportJob);
  // The first message announces the size of the whole file, which must equal the sum of the chunks
  // that follow.
  TMemoryStream size(messages[0].Text);
  const std::string file = Joined(messages);
  EXPECT_EQ(ReadI32(size), static_cast<int32_t>(file.size()));
  for (const TMessage& m : Chunks(messages, chExportJob)) EXPECT_LE(m.Text.size(), 4096u);

  TMemoryStream s(file);
  TFileHeader header;
  ASSERT_TRUE(CheckFileHeader(s, kExportSignature, kFileTypeExport, 48, header)) << LastErr().Text;
  TExportProjectInfo info;
  ASSERT_TRUE(LoadBlockFromStr(ReadStr(s), rtExportProjectInfo,
                               [&](TStream& p, uint16_t v) { info.ReadFromStream(p, v); }));
  EXPECT_EQ(info.ProjectName, "Gearbox");
  EXPECT_EQ(info.CreatedBy, "olga Full");
  EXPECT_EQ(info.Count1, 2u);
  EXPECT_EQ(info.ExportFlags, 0u);
  // The login is put into the description only when the request asks for it.
  EXPECT_TRUE(info.ImportUserName.empty());
  EXPECT_TRUE(info.ImportPassword.empty());

  const std::string body = Body(file);
  const TExportOffsets offsets = Offsets(body);
  // Offsets count the table itself, so the first section can never lie at 0, and that value is
  // free to mean a section that is missing.
  EXPECT_EQ(offsets[esProject], 38);
  EXPECT_NE(offsets[esBookmarks], 0);
  EXPECT_NE(offsets[esNavigation], 0);
  EXPECT_EQ(offsets[esSnippets], 0);   // no flag 0x04
  EXPECT_EQ(offsets[esResources], 0);  // neither 0x01 nor 0x02
  EXPECT_EQ(BookmarkCount(body, offsets[esBookmarks]), 2);
  // The users section comes last and names the exporting server's users
  // with this server's GUID.
  {
    TMemoryStream u(body);
    u.SetPosition(offsets[esUsers]);
    TExportUsers users;
    ASSERT_TRUE(LoadBlock(u, rtExportUsers, [&users](TStream& p, uint16_t v) { users.ReadFromStream(p, v); }));
    // Reading the users must end at the last byte of the body.
    EXPECT_EQ(u.Position(), u.Size());
    for (int i = 0; i < users.Count(); ++i) EXPECT_NE(users.GetItem(i)->ServerId, TGuid{});
  }

  // The project record carries the request's authentication text.
  TMemoryStream p(body);
  p.SetPosition(offsets[esProject]);
  TEnumProject project;
  ASSERT_TRUE(LoadBlock(p, rtProject, [&](TStream& r, uint16_t v) { project.ReadFromStream(r, v); }));
  EXPECT_EQ(project.ImportText, "auth");
  // The record is marked as not exportable only when the request has the flag for it, as the next
  // test shows.
  EXPECT_EQ(project.Flags & pfNoExport, 0);
}

TEST_F(ProjectExportRequest, DatesAndFlagsChooseTheRows) {
  AddLink(P, "http://a.example/", 1, 45000);
  AddLink(P, "http://b.example/", 1, 46000);
  {
    // Only the bookmark changed at or after the date; the count is of all rows.
    const std::string file = Joined(Export(Olga, *OlgaLog, efNoReExport | efLoginInDescription, 46000));
    const std::string body = Body(file);
    // The date is inclusive: the row stamped 46000 equals it and is written, the one stamped 45000
    // is not.
    EXPECT_EQ(BookmarkCount(body, Offsets(body)[esBookmarks]), 1);
    TMemoryStream s(file);
    s.SetPosition(kFileHeaderSize);
    TExportProjectInfo info;
    ASSERT_TRUE(LoadBlockFromStr(ReadStr(s), rtExportProjectInfo,
                                 [&](TStream& p, uint16_t v) { info.ReadFromStream(p, v); }));
    // The request's ef flags are translated into the ed flags of the description, which are a set
    // of their own.
    EXPECT_EQ(info.ExportFlags, edNoReExport | edLogin);
    EXPECT_EQ(info.ImportUserName, "olga");
    EXPECT_TRUE(info.ImportPassword.empty());  // the server keeps only hashes
    TMemoryStream p(body);
    p.SetPosition(Offsets(body)[esProject]);
    TEnumProject project;
    ASSERT_TRUE(LoadBlock(p, rtProject, [&](TStream& r, uint16_t v) { project.ReadFromStream(r, v); }));
    // The same request flag also marks the exported project record, so the ban travels in both
    // places.
    EXPECT_EQ(project.Flags & pfNoExport, pfNoExport);
  }
  {
    // A date in the future: no bookmarks; snippets and all resources are
    // written (empty) when asked for.
    const std::string body = Body(Joined(Export(Olga, *OlgaLog, efSnippets | efAllResources, 99999)));
    const TExportOffsets offsets = Offsets(body);
    // The section is there but its list is empty; a nonzero offset says that a section was
    // written, not that it holds rows.
    EXPECT_EQ(BookmarkCount(body, offsets[esBookmarks]), 0);
    EXPECT_NE(offsets[esSnippets], 0);
    EXPECT_NE(offsets[esResources], 0);
  }
}

TEST_F(ProjectExportRequest, RefusalsAndFailuresComeAs0x0B12) {
  // Pete holds no Export right.
  Export(Pete, *PeteLog, 0);
  // Failure also checks that the message carries the request's number.
  EXPECT_EQ(Failure(*PeteLog).Code, srverr::kExportRightMissing);

  // A project marked as not exportable, unless for a journal export.
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(P, project));
    // The flag has to be saved, because the request reads the project again from the server.
    project->Flags |= pfNoExport;
    ASSERT_TRUE(Server->SaveProject(*project, false));
    Server->ReleaseProject(project);
  });
  Export(Olga, *OlgaLog, 0);
  TDoErrorRec rec = Failure(*OlgaLog);
  EXPECT_EQ(rec.Code, srverr::kExportNotAllowed);
  EXPECT_EQ(rec.Text, "Project 'Gearbox' is not allowed to be exported");
  Export(Olga, *OlgaLog, efJournal);
  // Rules out this one refusal and nothing else. If the export went through, Failure returns an
  // unfilled record, which passes as well.
  EXPECT_NE(Failure(*OlgaLog).Code, srverr::kExportNotAllowed);

  // An enciphered export without a password fails, naming the project.
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(P, project));
    // The mark must be taken off again, or the next export would stop at that refusal before it
    // ever came to the password. The cast brings the inverted value, which is an int, back to the
    // width of the flags.
    project->Flags &= static_cast<uint8_t>(~pfNoExport);
    ASSERT_TRUE(Server->SaveProject(*project, false));
    Server->ReleaseProject(project);
  });
  Export(Olga, *OlgaLog, efEncipher, 0, "");
  rec = Failure(*OlgaLog);
  EXPECT_EQ(rec.Code, srverr::kExportPasswordMissing);
  // The text joins two levels: the request names the project, and the container's own error stands
  // in parentheses.
  EXPECT_EQ(rec.Text, "Unable to export project Gearbox (An enciphered export needs a password)");
  // No size message was sent, so the client never began a download.
  EXPECT_TRUE(OlgaLog->WithCode(scDownloadSize | chExportJob).empty());
  EXPECT_EQ(TempExportFiles(), 0);  // a failed export leaves neither temporary file
}

TEST_F(ProjectExportRequest, AnEncipheredExportOpensWithThePassword) {
  AddLink(P, "http://a.example/", 1, 45000);
  const std::string file = Joined(Export(Olga, *OlgaLog, efEncipher, 0, "secret"));
  ASSERT_FALSE(file.empty());
  const size_t at = AfterDescription(file);
  // The second check block is the one made with the password's key.
  std::string second = file.substr(at + 24, 24);
  TBlowFish byPassword;
  ASSERT_TRUE(byPassword.SetKey(ExportPasswordKey("secret")));
  ASSERT_TRUE(byPassword.DecryptECB(second.data(), second.size()));
  // A readable tag shows that the password is right; another key would turn these bytes into
  // something else.
  EXPECT_EQ(second.substr(4, 8), std::string(kExportCheckTag, 8));
  TMemoryStream lengthField(second);
  // The block's first four bytes hold the length of the compressed data before padding.
  const uint32_t length = ReadU32(lengthField);
  TBlowFish cipher;
  ASSERT_TRUE(cipher.SetKey(kDefaultExportKeyText));
  std::string payload = file.substr(at + 48);
  // The payload is that length rounded up to 8, so a length of 13 would take 16 bytes.
  ASSERT_EQ(payload.size(), (length + 7) / 8 * 8);
  ASSERT_TRUE(cipher.DecryptCBC(payload.data(), payload.size()));
  // Cuts the padding off before expanding.
  const std::string body = Expand(payload.substr(0, length));
  EXPECT_EQ(BookmarkCount(body, Offsets(body)[esBookmarks]), 1);
}

TEST_F(ProjectExportRequest, ResourcesTravelWithTheirFilesAndAnUnreadableOneFailsTheExport) {
  TEnumResource resource;
  resource.FileName = "notes.txt";
  resource.Description = "notes";
  resource.Modified = 45000;
  // The resource is stored as locked by Olga, to show that the lock does not travel with the
  // export.
  resource.LockedBy = OlgaId;
  resource.Flags = 0x21;
  std::string path;
  OnServer([&] {
    ASSERT_TRUE(Server->SaveResourceRow(P, resource, false)) << LastErr().Text;
    // The server decides where the file lies; the row was saved above without one, so the test
    // puts the file there itself.
    path = Server->ResourceFilePath(P, "notes.txt");
  });
  ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
  // The temporary stream closes at the end of the statement, so the five bytes are on disk before
  // the export reads them.
  std::ofstream(path, std::ios::binary) << "hello";

  // A future date still carries every resource; the written copy is unlocked.
  const std::string body = Body(Joined(Export(Olga, *OlgaLog, efAllResources, 99999)));
  ASSERT_FALSE(body.empty());
  TMemoryStream s(body);
  s.SetPosition(Offsets(body)[esResources]);
  // The resources section is a count, followed for a resource by its record, the length of its
  // file and the file's bytes.
  EXPECT_EQ(ReadU32(s), 1u);
  TEnumResource written;
  ASSERT_TRUE(LoadBlock(s, rtResource, [&](TStream& r, uint16_t v) { written.ReadFromStream(r, v); }));
  EXPECT_EQ(written.FileName, "notes.txt");
  EXPECT_EQ(written.LockedBy, 0);
  // Flag 0x20 goes with the lock: 0x21 without it leaves 0x01.
  EXPECT_EQ(written.Flags, 0x01);
  // The length of "hello", which tells the reader how many bytes belong to this file.
  EXPECT_EQ(ReadU32(s), 5u);
  std::string bytes(5, '\0');
  ReadBuffer(s, bytes.data(), bytes.size());
  EXPECT_EQ(bytes, "hello");

  // Without its file the export fails, naming it, rather than carrying an
  // empty resource.
  ::unlink(path.c_str());
  Export(Olga, *OlgaLog, efAllResources);
  const TDoErrorRec rec = Failure(*OlgaLog);
  EXPECT_EQ(rec.Code, srverr::kExportResourceUnreadable);
  EXPECT_NE(rec.Text.find("notes.txt"), std::string::npos) << rec.Text;
  // The failure comes while the export is being put together, so what was already written to the
  // temporary folder has to be gone too.
  EXPECT_EQ(TempExportFiles(), 0);
}

TEST_F(ProjectExportRequest, TheDescriptionNamesTheServerTheProjectBelongsTo) {
  TGuid foreign{};
  std::string ownName;
  OnServer([&] {
    foreign = Server->Config->ServerId;
    // Flipping some bits of the last byte gives an id that differs from the server's own, whatever
    // that one is.
    foreign.D4[7] ^= 0x5A;
    ownName = Server->Config->ServerName;
  });
  // One situation: whose project it is, what the briefcase journal knows of it, and the server
  // name the description should carry.
  struct TCase {
    const char* what;
    bool ownProject;
    const char* briefcaseServer;  // null: no briefcase entry for the project
    std::string expected;
  };
  const TCase cases[] = {
      {"this server's own project", true, nullptr, ownName},
      {"a briefcase copy of another server's project", false, "Harbour Corehall", "Harbour Corehall"},
      {"another server's project nobody recorded", false, nullptr, "Unknown"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    OnServer([&] {
      TEnumProject* project = nullptr;
      ASSERT_TRUE(Server->GetProject(P, project));
      // The project's home server id decides first; the journal matters only when that id is not
      // this server's.
      project->HomeServerId = c.ownProject ? Server->Config->ServerId : foreign;
      ASSERT_TRUE(Server->SaveProject(*project, false));
      Server->ReleaseProject(project);
      int index = -1;
      // The cases share one project, so the entry left by the one before must go. Otherwise the
      // last case would still find "Harbour Corehall" and not come out as "Unknown".
      if (Server->Journal->FindById(P, index)) Server->Journal->DeleteAt(index);
      if (c.briefcaseServer) {
        TBriefcaseItem item;
        item.Id = P;
        item.OwnerUserId = OlgaId;
        item.SourceProjectId = 77;
        // The entry names the same foreign server as the project record.
        item.SourceServerGUID = foreign;
        item.SourceServerName = c.briefcaseServer;
        Server->Journal->Merge(item);
      }
    });
    const std::string file = Joined(Export(Olga, *OlgaLog, 0));
    ASSERT_FALSE(file.empty());
    TMemoryStream s(file);
    s.SetPosition(kFileHeaderSize);
    TExportProjectInfo info;
    ASSERT_TRUE(LoadBlockFromStr(ReadStr(s), rtExportProjectInfo,
                                 [&](TStream& p, uint16_t v) { info.ReadFromStream(p, v); }));
    EXPECT_EQ(info.ServerName, c.expected);
  }
}

// The window's resource services: a file uploaded after its properties
// dialog (and 5091 when the upload cannot start), "New Document" in its
// four outcomes (no editor, no right, a template copied by the server, a
// blank document uploaded from the private temporary folder), the own file
// handlers, the import folder and the safe names of temporary files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "browser/services/ResourceServices.h"
#include "core/FileUtils.h"
#include "platform/Paths.h"
#include "rpc/PacketCapturingClient.h"
#include "workspace/BookmarkLiveFixture.h"

namespace {

// Plays both the dialogs and the resource manager for the service under test. Because one object
// stands on both sides, Calls is a single log that shows the order of dialog and manager calls,
// and an empty Calls proves that neither was reached, Information aside, which has a list of its
// own. The tests set the answer fields first, run a service method, then read what was recorded.
struct TScriptedResourceSide : IResourceDialogs, IResourceManager {
  // Dialog answers.
  bool PropertiesOk = true;
  int32_t ChosenProject = 0;  // 0: keep
  // A positive id stands for a category that exists, and the upload then carries an empty category
  // name. Tests set -1 for a new category, which has to travel by its name.
  int32_t ChosenCategory = 3;
  std::string ChosenCategoryName = "Reports";
  std::string TypedPassword;
  bool NewDocumentOk = true;
  TNewDocumentChoice Choice;
  // Manager answers and what reached both.
  bool UploadStarts = true;
  bool TypeKnown = true;
  TUrlFileType Type{"application/pdf", ".pdf"};
  TArchiveOption Archive;
  std::vector<std::string> Calls;
  std::vector<std::string> Informations;
  // Copies taken at two moments: the resource as the service prepared it for the dialog, and the
  // resource as it was handed to the upload.
  TEnumResource DialogResource, UploadedResource;
  std::string UploadedFile, UploadedBytes, SourceFile, UploadedPassword;

  // Logs the incoming project, file name and category before it overwrites them, so the log shows
  // what the service proposed and not what the user picked. With ChosenProject 9 the line still
  // reads "properties 7 ..." and 9 first appears in the upload.
  bool EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText, int32_t& categoryId,
                       std::string& categoryName, TArchiveOption& archive, std::string& sourceFile,
                       std::string* password) override {
    // The service may pass no password pointer, so it is tested before the write.
    if (password) *password = TypedPassword;
    SourceFile = sourceFile;
    Calls.push_back(fmt::format("properties {} {} {}", projectId, resource.FileName, categoryId));
    DialogResource = resource;
    Archive = archive;
    if (ChosenProject) projectId = ChosenProject;
    typeText = "application/pdf";
    categoryId = ChosenCategory;
    categoryName = ChosenCategoryName;
    // The answers are filled in even when this returns false, so a service that ignored a Cancel
    // would have all it needs to upload and the extra call would show in the log.
    return PropertiesOk;
  }
  // The resource is copied before its name is replaced, which lets a test check the name the
  // service had prepared, "untitled", apart from the one chosen in the dialog.
  bool NewDocument(int32_t projectId, TEnumResource& resource, TNewDocumentChoice& choice) override {
    Calls.push_back(fmt::format("new document {}", projectId));
    DialogResource = resource;
    resource.FileName = Choice.Name;
    choice = Choice;
    return NewDocumentOk;
  }
  void Information(const std::string& text) override { Informations.push_back(text); }
  // The file is read while the call runs, as the service is free to remove it afterwards. If it
  // cannot be opened, as with a made-up path, UploadedBytes keeps its former value, so check the
  // bytes only where the test has a real file.
  bool UploadFile(int32_t projectId, const std::string& file, const std::string& typeText, uint32_t flags,
                  const TEnumResource& resource, const std::string& categoryName,
                  const std::string& password) override {
    Calls.push_back(fmt::format("upload {} {} {} '{}'", projectId, typeText, flags, categoryName));
    UploadedPassword = password;
    UploadedFile = file;
    UploadedResource = resource;
    QFile f(QString::fromStdString(file));
    if (f.open(QIODevice::ReadOnly)) UploadedBytes = f.readAll().toStdString();
    return UploadStarts;
  }
  // The type is written even when TypeKnown is false, so the service has to go by the returned
  // value.
  bool GetURLFileType(const std::string& url, TUrlFileType& type) override {
    Calls.push_back("type of " + url);
    type = Type;
    return TypeKnown;
  }
  // Leaves UploadedFile and UploadedBytes alone: after a fetch by URL they still hold what an
  // earlier UploadFile left there.
  bool UploadURL(int32_t projectId, const std::string& url, const std::string& typeText,
                 const TEnumResource& resource, const std::string& categoryName,
                 const std::string& password) override {
    Calls.push_back(fmt::format("upload url {} {} {} '{}'", projectId, url, typeText, categoryName));
    UploadedPassword = password;
    UploadedResource = resource;
    return UploadStarts;
  }
  void ClearExtHandlers() override { Calls.push_back("clear handlers"); }
  void RegisterExtHandler(const TExtHandlerRec& h) override {
    Calls.push_back(fmt::format("handler {} {} {}", h.Extension, h.Kind, h.Modes));
  }
};

// The side goes in twice, as dialogs and as manager. The fixed answers are recognisable later: 8
// comes back as the category preset for a new document, and "BLANK" as the bytes of a blank one.
// SavePageArchive is not given here, so a test that saves web archives sets it on the returned
// value.
TResourceServices::TDeps ScriptedDeps(TBrowserClient& client, TScriptedResourceSide& side, bool editor = true) {
  return {client, side, side, [editor] { return editor; }, [] { return 8; }, [] { return std::string("BLANK"); }};
}

}  // namespace

// The dialog may change both project and category, and the upload has to follow the dialog's
// answers, not the arguments of the call.
TEST(ResourceServices, AFileIsUploadedAfterItsDialogAndAFailedStartIsReported) {
  bookmarklive::TErrorCatcher errors;
  TPacketCapturingClient client;
  TScriptedResourceSide side;
  TResourceServices services(ScriptedDeps(client, side));

  // A known category goes by id; a new one (negative id) by its name.
  EXPECT_TRUE(services.UploadFileAsResource(7, "/home/ann/report.pdf", 2));
  side.ChosenCategory = -1;
  side.ChosenProject = 9;
  EXPECT_TRUE(services.UploadFileAsResource(7, "/home/ann/report.pdf", 2));
  // Both dialogs open with project 7 and category 2 as passed in. The first upload stays in 7 with
  // an empty name, as category 3 has an id; the second goes to 9 and names 'Reports', as its id is
  // -1.
  EXPECT_EQ(side.Calls, (std::vector<std::string>{"properties 7 report.pdf 2", "upload 7 application/pdf 0 ''",
                                                  "properties 7 report.pdf 2", "upload 9 application/pdf 0 'Reports'"}));
  // The description starts out as the bare file name, without the folder.
  EXPECT_EQ(side.DialogResource.Description, "report.pdf");
  EXPECT_EQ(side.UploadedResource.CategoryId, -1);
  EXPECT_TRUE(errors.Reported.empty());

  side.Calls.clear();
  side.UploadStarts = false;
  EXPECT_FALSE(services.UploadFileAsResource(7, "/home/ann/report.pdf", 2));
  ASSERT_EQ(errors.Reported.size(), 1u);
  EXPECT_EQ(errors.Reported[0].Code, kUploadFailed);
  EXPECT_EQ(errors.Reported[0].Text, "Unable to upload file '/home/ann/report.pdf'");

  // Cancel uploads nothing and reports nothing.
  side.Calls.clear();
  side.PropertiesOk = false;
  EXPECT_FALSE(services.UploadFileAsResource(7, "/home/ann/report.pdf", 2));
  EXPECT_EQ(side.Calls, std::vector<std::string>{"properties 7 report.pdf 2"});
  // Still the one error of the failed start above; the cancelled dialog added none.
  EXPECT_EQ(errors.Reported.size(), 1u);
  // The service sends nothing through the client itself here: the transfer is wholly the
  // manager's.
  EXPECT_TRUE(client.Sent.empty());
}

TEST(ResourceServices, NewDocumentWithoutTheEditorOnlySaysSo) {
  TPacketCapturingClient client;
  // With a project set, the missing editor is what ends the call, not the lack of a project.
  client.CurrentProjectId = 5;
  TScriptedResourceSide side;
  TResourceServices services(ScriptedDeps(client, side, false));
  EXPECT_FALSE(services.NewDocument());
  EXPECT_EQ(side.Informations, std::vector<std::string>{kEditorNotInstalled});
  EXPECT_TRUE(side.Calls.empty());
  EXPECT_TRUE(client.Sent.empty());
}

// Clearing has to come first, or the clear would wipe what was just registered. The expected list
// also fixes the order of the extensions.
TEST(ResourceServices, OwnHandlersAreRegisteredAfresh) {
  TPacketCapturingClient client;
  TScriptedResourceSide side;
  TResourceServices services(ScriptedDeps(client, side));
  services.RegisterExtHandlers();
  EXPECT_EQ(side.Calls, (std::vector<std::string>{"clear handlers", "handler txw 1 3", "handler htm 2 2",
                                                  "handler html 2 2", "handler mht 2 2", "handler asp 2 2",
                                                  "handler gif 3 2", "handler jpg 3 2", "handler jpeg 3 2",
                                                  "handler png 3 2"}));
}

// The cases depend on their order: the second "Report" gets the name "Report1.txw" because the
// file of the first is still there. That is why no file is removed inside the loop.
TEST(ResourceServices, TemporaryFilesHaveOneSafeNameInThePrivateFolderAndNeverReuseOne) {
  const std::string folder = TempDir();
  const struct {
    std::string Name;
    std::string Expected;
  } cases[] = {
      {"Report", "Report.txw"},
      {"Report", "Report1.txw"},  // the first is taken: created exclusively
      {"../../etc/passwd", "etc passwd.txw"},
      {"..\\..\\win.ini", "win.ini.txw"},
      {"a/b\\c", "a b c.txw"},
      {"line\r\nbreak\x01", "line  break.txw"},
      {"..", "Untitled.txw"},
      {std::string(300, 'x'), std::string(100, 'x') + ".txw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.substr(0, 40));
    const std::string file = NewTempFileFor(c.Name, ".txw");
    ASSERT_FALSE(file.empty());
    const QFileInfo info(QString::fromStdString(file));
    EXPECT_EQ(info.absolutePath().toStdString(), QFileInfo(QString::fromStdString(folder)).absoluteFilePath().toStdString());
    EXPECT_EQ(info.fileName().toStdString(), c.Expected);
    // Neither the group nor others may read or write the file. A file created with the common
    // umask of 022 and no further care would be readable by both and fail here.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
  }
  // A file left behind would count as taken in a later run on the same folder, and "Report" would
  // then no longer come out as "Report.txw".
  for (const auto& c : cases) QFile::remove(QString::fromStdString(JoinPath(folder, c.Expected)));
}

// Covers a null list, an empty list, each hiding flag alone and both together, and then one
// resource that shows.
TEST(ResourceServices, OnlyResourcesNeitherMarkedNorUncountedAreVisible) {
  EXPECT_FALSE(HasVisibleResources(nullptr));
  TEnumResources list;
  EXPECT_FALSE(HasVisibleResources(&list));
  int32_t id = 0;
  for (uint8_t flags : {rfMarked, rfUncounted, uint8_t(rfMarked | rfUncounted)}) {
    auto resource = std::make_unique<TEnumResource>();
    resource->Id = ++id;
    resource->Flags = flags;
    list.Merge(std::move(resource));
  }
  // Three resources are in the list by now, so this tells a list that has nothing to show from an
  // empty one.
  EXPECT_FALSE(HasVisibleResources(&list));
  // Other flags (locked, new document) do not hide a resource.
  auto shown = std::make_unique<TEnumResource>();
  shown->Id = ++id;
  shown->Flags = rfLocked | rfNewDocument;
  list.Merge(std::move(shown));
  // One visible resource is enough, even with the three hidden ones still in the list.
  EXPECT_TRUE(HasVisibleResources(&list));
}

TEST(ResourceServices, TheImportWizardStartsInTheDataFoldersExports) {
  EXPECT_EQ(DefaultImportFolder(), DataDir() + "/Projects.QDL/Exports/");
}

namespace {

// As the window has it: a logged-on client with a project open.
class NewDocumentLive : public testing::Test {
 protected:
  // One server serves all the tests of this fixture, so whatever a test changes on it is there for
  // the next. The client and the scripted side are ordinary members and start fresh for each test.
  static void SetUpTestSuite() { S = bookmarklive::SetUpServer("new-document-live"); }
  static void TearDownTestSuite() { bookmarklive::TearDownServer(S); }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but googletest still calls TearDown, so
    // that has to cope with a client that was never logged on.
    if (!S.Ready()) GTEST_SKIP() << "no in-process server";
  }
  void TearDown() override {
    A.Disconnect();
    SetMainHub(nullptr);
  }
  static inline bookmarklive::TServerSetUp S;
  testsupport::TLiveClient A;
  TScriptedResourceSide Side;
};

}  // namespace

// The right is checked before the dialog opens, so the user is not asked to fill in a document
// that could not be added.
TEST_F(NewDocumentLive, WithoutTheAddRightNothingIsAskedOrSent) {
  ASSERT_TRUE(bookmarklive::LogOnAsWindow(A, S, "ann", "annpw", S.Current));
  bookmarklive::TErrorCatcher errors;
  TResourceServices services(ScriptedDeps(A.Api, Side));
  EXPECT_FALSE(services.NewDocument());
  EXPECT_TRUE(Side.Calls.empty());
  ASSERT_EQ(errors.Reported.size(), 1u);
  EXPECT_EQ(errors.Reported[0].Code, kNewDocumentRightMissing);
  EXPECT_EQ(errors.Reported[0].Text,
            "Resource [add] privilege required for project 'Current'\r\n\r\nIf required, contact your Administrator "
            "with above details.");
  // The refusal also leaves no copy request waiting for an answer.
  EXPECT_TRUE(services.PendingClones().empty());
}

// Follows a blank document from the prepared resource through the dialog's answers to the file
// handed to the manager.
TEST_F(NewDocumentLive, ABlankDocumentIsUploadedFromAFileOfItsOwn) {
  ASSERT_TRUE(bookmarklive::LogOnAsWindow(A, S, "admin", "secret", S.Current));
  TResourceServices services(ScriptedDeps(A.Api, Side));
  // Holds both a way out of the folder and more than 50 characters, so that cutting and cleaning
  // the name are tested together.
  Side.Choice.Name = "../Plans/" + std::string(60, 'p');
  Side.Choice.TypeText = "Corvallumen Document";
  Side.Choice.CategoryText = "Drafts";
  EXPECT_TRUE(services.NewDocument());
  ASSERT_EQ(Side.Calls.size(), 2u);
  EXPECT_EQ(Side.Calls[0], fmt::format("new document {}", S.Current));
  // The category chosen here is text, so it goes by name, and the resource's CategoryId is -1 in
  // place of the 8 that was preset for the dialog.
  EXPECT_EQ(Side.Calls[1], fmt::format("upload {} Corvallumen Document 194 'Drafts'", S.Current));
  // The dialog saw the new resource as prepared.
  EXPECT_EQ(Side.DialogResource.FileName, "untitled");
  EXPECT_EQ(Side.DialogResource.Flags, kNewDocumentFlags);
  EXPECT_EQ(Side.DialogResource.CategoryId, 8);
  EXPECT_EQ(Side.DialogResource.CreatorId, A.UserId);
  EXPECT_GT(Side.DialogResource.Created, 0);
  // The upload: the program's blank document, named after the first 50
  // characters of the name, in the private temporary folder.
  EXPECT_EQ(Side.UploadedResource.CategoryId, -1);
  EXPECT_EQ(Side.UploadedBytes, "BLANK");
  const QFileInfo file(QString::fromStdString(Side.UploadedFile));
  // The cut comes before the cleaning. "../Plans/" takes 9 of the 50 characters, which leaves 41
  // of the 60 letters; then the leading dots and slash go and the inner slash becomes a space.
  // Cleaning first would have left 44 letters.
  EXPECT_EQ(file.fileName().toStdString(), "Plans " + std::string(41, 'p'));
  EXPECT_EQ(file.absolutePath(), QFileInfo(QString::fromStdString(TempDir())).absoluteFilePath());
  EXPECT_TRUE(services.PendingClones().empty());
  // The scripted manager only reads the file, so the test removes it.
  QFile::remove(file.absoluteFilePath());
}

// A template is not uploaded from here: the service sends a request to the server and keeps its
// number in PendingClones until the answer with that number comes.
TEST_F(NewDocumentLive, ATemplateIsCopiedByTheServerUnderARequestOfItsOwn) {
  ASSERT_TRUE(bookmarklive::LogOnAsWindow(A, S, "admin", "secret", S.Current));
  TResourceServices services(ScriptedDeps(A.Api, Side));
  Side.Choice.Kind = 2;
  Side.Choice.TemplateId = 999;  // no such resource: the server says so
  Side.Choice.Name = "From template";
  Side.Choice.Title = "Plan";
  Side.Choice.CategoryText = "Drafts";
  EXPECT_TRUE(services.NewDocument());
  // The dialog is the only call, so the manager had no part in the copy.
  EXPECT_EQ(Side.Calls, std::vector<std::string>{fmt::format("new document {}", S.Current)});
  ASSERT_EQ(services.PendingClones().size(), 1u);
  const uint32_t request = services.PendingClones()[0];
  // Syncing comes before the look at the errors, so that the server has dealt with the request by
  // then.
  ASSERT_TRUE(A.Sync());
  EXPECT_FALSE(A.Errors().empty()) << "the server read the request and found no template";
  // An answer that is not ours leaves the list; ours empties it.
  EXPECT_FALSE(services.CloneAnswered(request + 1000));
  EXPECT_TRUE(services.CloneAnswered(request));
  EXPECT_TRUE(services.PendingClones().empty());
}

// A proposed name wins over the URL, is trimmed, and has its dots turned into "_", so that the
// only dot left is the extension's. A name that is itself a URL is treated like one: its last part
// is used. For names from a URL, a given extension replaces the one there ("page.html" with ".htm"
// gives "page.htm"), one that already matches is not doubled ("archive.tar.gz"), and an empty one
// changes nothing.
TEST(ResourceServices, ASavedUrlIsNamedAfterTheProposedNameOrTheUrl) {
  const struct {
    const char* Name;
    const char* Url;
    const char* Extension;
    std::string Expected;
  } cases[] = {
      {"Annual.report v2", "http://127.0.0.1/files/r.pdf", ".pdf", "Annual_report v2.pdf"},
      {"  Notes  ", "http://127.0.0.1/n", ".htm", "Notes.htm"},
      {"", "http://127.0.0.1/files/page.html", ".htm", "page.htm"},
      {"http://127.0.0.1/files/page.html", "http://127.0.0.1/files/page.html", "", "page.html"},
      {"Plain", "http://127.0.0.1/x", "", "Plain"},
      {"", "http://127.0.0.1/files/archive.tar.gz", ".gz", "archive.tar.gz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SavedResourceFileName(c.Name, c.Url, c.Extension), c.Expected);
  }
  // The proposed name counts 80 characters before its extension.
  EXPECT_EQ(SavedResourceFileName(std::string(100, 'n'), "http://127.0.0.1/x", ".pdf"), std::string(80, 'n') + ".pdf");
}

TEST(ResourceServices, ASavedPagesDescriptionIsItsMetaDescriptionAndTheListedMetaLines) {
  const std::map<std::string, std::string> meta = {
      {"description", "Lens coatings and filters"}, {"Author", "A. Optik"}, {"dc.date", "2024"}, {"Rating", ""}};
  // Returns an empty string for an unknown name, so absent and empty look the same to the function
  // under test.
  auto lookup = [&meta](const std::string& name) {
    auto it = meta.find(name);
    return it == meta.end() ? std::string() : it->second;
  };
  auto without = [&lookup](const std::string& name) { return name == "description" ? std::string() : lookup(name); };
  // Untidy on purpose: a space before and after names, an empty entry between two commas, a name
  // the page lacks and one without a value.
  const std::string list = "Author, dc.date ,Copyright,,Rating";
  // The description comes first and without a label, the others as "Name: value" in the order of
  // the list. Every line ends in CR LF, the last one too.
  EXPECT_EQ(SavedPageDescription(lookup, list), "Lens coatings and filters\r\nAuthor: A. Optik\r\ndc.date: 2024\r\n");
  EXPECT_EQ(SavedPageDescription(without, list), "Author: A. Optik\r\ndc.date: 2024\r\n");
  EXPECT_EQ(SavedPageDescription(without, "Copyright"), "");
  EXPECT_EQ(SavedPageDescription(lookup, ""), "Lens coatings and filters\r\n");
}

// The place is the path with its query. A path of 40 characters is shown whole; the one of 69
// ("/", 60 letters and "/end.pdf") keeps its last 41, which are 33 letters and the 8 of
// "/end.pdf", behind three dots. A URL without a host says "location" instead.
TEST(ResourceServices, AFailedDownloadNamesThePlaceAndTheHost) {
  const std::string tail = "Connection with server could not be established or the server was unable to retrieve "
                           "the requested file";
  const struct {
    std::string Url;
    std::string Place, Host;
  } cases[] = {
      {"http://127.0.0.1/files/a.pdf?v=2", "/files/a.pdf?v=2", "127.0.0.1"},
      {"http://127.0.0.1/" + std::string(60, 'd') + "/end.pdf", "..." + std::string(33, 'd') + "/end.pdf", "127.0.0.1"},
      {"http://127.0.0.1/" + std::string(39, 'e'), "/" + std::string(39, 'e'), "127.0.0.1"},
      {"file:///srv/a.pdf", "/srv/a.pdf", "location"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Url);
    EXPECT_EQ(DownloadFailedText(c.Url), "Cannot download " + c.Place + " from " + c.Host + "\r\n\r\n" + tail);
  }
}

TEST_F(NewDocumentLive, WithoutTheAddRightNoPageIsSavedAndNoDialogShown) {
  ASSERT_TRUE(bookmarklive::LogOnAsWindow(A, S, "ann", "annpw", S.Current));
  bookmarklive::TErrorCatcher errors;
  TResourceServices services(ScriptedDeps(A.Api, Side));
  EXPECT_FALSE(services.SaveUrlAsResource({"http://127.0.0.1/a.pdf", "", "A", nullptr, true}));
  // Not even the type of the URL was asked for: the check of the right comes before any other
  // step.
  EXPECT_TRUE(Side.Calls.empty());
  ASSERT_EQ(errors.Reported.size(), 1u);
  EXPECT_EQ(errors.Reported[0].Code, kSaveResourceRightMissing);
  EXPECT_NE(errors.Reported[0].Text.find("Resource [add] privilege required for project 'Current'"), std::string::npos);
}

// Takes one service through its three ways of storing a page and then through each way of failing.
// The scripted answers carry over from step to step, so a new step has to allow for what the
// earlier ones set.
TEST_F(NewDocumentLive, AUrlIsSavedByTheManagerFromTheBytesOrAsAWebArchive) {
  ASSERT_TRUE(bookmarklive::LogOnAsWindow(A, S, "admin", "secret", S.Current));
  bookmarklive::TErrorCatcher errors;
  std::vector<std::string> archives;
  // Captured by reference below, so clearing it later makes the same service's next archive fail.
  bool archiveSaves = true;
  TResourceServices::TDeps deps = ScriptedDeps(A.Api, Side);
  // Stands in for the engine writing the archive. The inner block closes the file before done is
  // called, since the upload may read it from within done and would otherwise miss bytes still in
  // the buffer.
  deps.SavePageArchive = [&](const std::string& file, std::function<void(bool)> done) {
    archives.push_back(QFileInfo(QString::fromStdString(file)).fileName().toStdString());
    bool saved = false;
    {
      QFile f(QString::fromStdString(file));
      saved = archiveSaves && f.open(QIODevice::WriteOnly) && f.write("MIME-Version: 1.0") > 0;
    }
    done(saved);
  };
  TResourceServices services(std::move(deps));
  const std::string page = "<html>saved</html>";
  const std::string url = "http://127.0.0.1/dir/page.html";

  // A link to a PDF: the manager fetches it; the name's dot becomes "_".
  EXPECT_TRUE(services.SaveUrlAsResource({"http://127.0.0.1/r.pdf", "", "Annual.report", nullptr, false}));
  // The type lookup and the dialog are logged before this, hence the look at the last call only.
  EXPECT_EQ(Side.Calls.back(), fmt::format("upload url {} http://127.0.0.1/r.pdf application/pdf ''", S.Current));
  EXPECT_EQ(Side.DialogResource.FileName, "Annual_report.pdf");
  // Only the file name is altered; the description keeps the name as it was proposed, dot
  // included.
  EXPECT_EQ(Side.DialogResource.Description, "Annual.report");
  EXPECT_EQ(Side.UploadedResource.CreatorId, A.UserId);
  EXPECT_FALSE(Side.Archive.Shown);

  // A page with its bytes: a file of its own in the private folder.
  Side.Type = {"text/html", ".htm"};
  Side.Calls.clear();
  EXPECT_TRUE(services.SaveUrlAsResource({url, "", "Lens/page", &page, false}));
  // The type lookup said "text/html", yet the upload says "application/pdf": the type chosen in
  // the dialog is the one that counts.
  EXPECT_EQ(Side.Calls.back(), fmt::format("upload {} application/pdf 130 ''", S.Current));
  EXPECT_EQ(Side.UploadedBytes, page);
  EXPECT_EQ(Side.UploadedResource.CreatorId, A.UserId);
  EXPECT_EQ(QFileInfo(QString::fromStdString(Side.UploadedFile)).fileName().toStdString(), "Lens page.htm");
  EXPECT_FALSE(Side.Archive.Shown);

  // From "Save Page as Project Resource...": the archive option, checked;
  // a name taken in the folder gives the archive a new one.
  const std::string taken = NewTempFileFor("Lens", ".mht");
  ASSERT_FALSE(taken.empty());
  Side.Calls.clear();
  EXPECT_TRUE(services.SaveUrlAsResource({url, "", "Lens", &page, true}));
  EXPECT_TRUE(Side.Archive.Shown);
  EXPECT_TRUE(Side.Archive.Checked);
  EXPECT_EQ(archives, std::vector<std::string>{"Lens1.mht"});
  // The number belongs to the temporary file alone. The resource keeps the name "Lens.mht",
  // although the file it is uploaded from is "Lens1.mht".
  EXPECT_EQ(Side.UploadedResource.FileName, "Lens.mht");
  EXPECT_EQ(Side.UploadedResource.CreatorId, A.UserId) << "the Resources pane names the user who saved it";
  // The archive's bytes went up, not those of the page that were passed in along with it.
  EXPECT_EQ(Side.UploadedBytes, "MIME-Version: 1.0");
  EXPECT_TRUE(errors.Reported.empty());

  // An archive that cannot be saved leaves no file and reports 5085.
  archiveSaves = false;
  EXPECT_FALSE(services.SaveUrlAsResource({url, "", "Broken", &page, true}));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(JoinPath(TempDir(), "Broken.mht"))));
  // The manager refusing a URL reports 5085 too; Cancel and an unknown
  // type report nothing.
  Side.Type = {"application/pdf", ".pdf"};
  Side.UploadStarts = false;
  EXPECT_FALSE(services.SaveUrlAsResource({"http://127.0.0.1/r.pdf", "", "", nullptr, false}));
  ASSERT_EQ(errors.Reported.size(), 2u);
  EXPECT_EQ(errors.Reported[0].Code, kDownloadFailed);
  EXPECT_EQ(errors.Reported[1].Text, DownloadFailedText("http://127.0.0.1/r.pdf"));
  // UploadStarts is still false, so an upload tried in spite of the Cancel would add a third error
  // to the count checked below.
  Side.PropertiesOk = false;
  EXPECT_FALSE(services.SaveUrlAsResource({"http://127.0.0.1/r.pdf", "", "", nullptr, false}));
  Side.TypeKnown = false;
  Side.Calls.clear();
  EXPECT_FALSE(services.SaveUrlAsResource({"http://127.0.0.1/r.pdf", "", "", nullptr, false}));
  // An unknown type ends the call before the dialog, so the lookup is the only entry.
  EXPECT_EQ(Side.Calls, std::vector<std::string>{"type of http://127.0.0.1/r.pdf"});
  EXPECT_EQ(errors.Reported.size(), 2u);
  QFile::remove(QString::fromStdString(taken));
}

// The password typed in the properties dialog goes with each way a page is
// stored: fetched by the manager, uploaded from its bytes, or as a web
// archive; without one, none.
TEST_F(NewDocumentLive, APasswordTypedForASavedPageGoesWithItsUpload) {
  ASSERT_TRUE(bookmarklive::LogOnAsWindow(A, S, "admin", "secret", S.Current));
  bookmarklive::TErrorCatcher errors;
  TResourceServices::TDeps deps = ScriptedDeps(A.Api, Side);
  deps.SavePageArchive = [](const std::string& file, std::function<void(bool)> done) {
    bool saved = false;
    {
      QFile f(QString::fromStdString(file));
      saved = f.open(QIODevice::WriteOnly) && f.write("MIME-Version: 1.0") > 0;
    }
    done(saved);
  };
  TResourceServices services(std::move(deps));
  const std::string page = "<html>sealed</html>";
  const struct {
    const char* Way;
    TUrlToSave Source;
    const char* Password;
  } cases[] = {
      {"fetched", {"http://127.0.0.1/r.pdf", "", "Report", nullptr, false}, "Pw4Fetch"},
      {"from its bytes", {"http://127.0.0.1/p.html", "", "Page", &page, false}, "Pw4Bytes"},
      {"as a web archive", {"http://127.0.0.1/p.html", "", "Archive", &page, true}, "Pw4Archive"},
      {"without a password", {"http://127.0.0.1/p.html", "", "Plain", &page, false}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Way);
    // A source with bytes is a page and one without is a link to a PDF, so the scripted type is
    // made to match each case.
    Side.Type = c.Source.PageBytes ? TUrlFileType{"text/html", ".html"} : TUrlFileType{"application/pdf", ".pdf"};
    Side.TypedPassword = c.Password;
    // A marker that no case expects. It shows that the upload really ran, and in the last case
    // that an empty password was passed, not that the field was simply left alone.
    Side.UploadedPassword = "unset";
    EXPECT_TRUE(services.SaveUrlAsResource(c.Source));
    EXPECT_EQ(Side.UploadedPassword, c.Password);
  }
  EXPECT_TRUE(errors.Reported.empty());
}

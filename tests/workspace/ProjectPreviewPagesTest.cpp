// The project manager's preview pages from fixture records, each against
// its golden HTML (golden/preview-pages/<name>.htm; "{time:<n>}" stands for
// the fixture's n-th time as the page formats it, so the files hold in any
// time zone). CV_PREVIEW_UPDATE_GOLDEN=1 writes the files anew.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectCategories.h"
#include "core/records/ProjectRecords.h"
#include "rpc/CollectionDisplay.h"
#include "workspace/ProjectPreviewPages.h"

namespace previewpages {
namespace {

// The path leads into the source tree, so files written in update mode land beside the tests.
const char kGoldenFolder[] = CV_TESTS_SOURCE_DIR "/workspace/golden/preview-pages/";

// Two fixture times (UTC), in the page's two forms.
constexpr double kCreated = 46000.25;   // 8 December 2025 06:00
// The whole part counts days and the fraction is the time of day: .25 is 06:00 and .5 is 12:00.
// The two times differ, so a page that mixes up created and modified fails.
constexpr double kModified = 46001.5;   // 9 December 2025 12:00

// Longest first: the folder's form is the start of the item's.
std::vector<std::pair<std::string, std::string>> TimeTexts() {
  // The item times are turned into local time while the folder's is taken as stored, so the texts
  // depend on the machine's zone. In UTC the folder's text is the first 15 characters of the
  // modified one; replaced first, it would leave a stray ":00" behind.
  return {{"{time:created}", FormatLocalDateTime("ddMMMyyyy hh:nn:ss", kCreated)},
          {"{time:modified}", FormatLocalDateTime("ddMMMyyyy hh:nn:ss", kModified)},
          {"{folder:modified}", FormatDateTimeAsStored("ddMMMyyyy hh:nn", kModified)}};
}

// Works both ways: times become placeholders when a golden file is written, and placeholders
// become times when it is read.
std::string WithTimes(std::string text, bool toPlaceholders) {
  for (const auto& [placeholder, value] : TimeTexts()) {
    const std::string& from = toPlaceholders ? value : placeholder;
    const std::string& to = toPlaceholders ? placeholder : value;
    // The search goes on behind the text just put in, so a replacement is never searched again.
    // The check for an empty text is needed because find would match it at each position.
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

void ExpectGolden(const std::string& name, const std::string& html) {
  const QString path = QString(kGoldenFolder) + QString::fromStdString(name) + ".htm";
  // The variable counts as set whatever its value, even "0". In this mode the page is written and
  // nothing is compared.
  if (std::getenv("CV_PREVIEW_UPDATE_GOLDEN")) {
    QDir().mkpath(kGoldenFolder);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QByteArray::fromStdString(WithTimes(html, true) + "\n"));
    return;
  }
  QFile in(path);
  // A missing file ends this call only; the caller goes on with its other pages.
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
  std::string golden = in.readAll().toStdString();
  // Takes off the one newline that the writing added, so a page that ends in a newline itself
  // still compares equal.
  if (!golden.empty() && golden.back() == '\n') golden.pop_back();
  EXPECT_EQ(html, WithTimes(golden, false)) << name;
}

// The pages look names up here: users 2 and 3 and the template project 40 are known, and the
// records use other ids, such as 99 or 41, to get the texts for unknown ones.
struct TPreviewFixture {
  TEnumUsers Users;
  TEnumFolders Folders;
  TPreviewFixture() {
    // The full names carry angle brackets and both kinds of quotes, so that a page that fails to
    // escape a user's name shows it.
    for (auto [id, name] : {std::pair{2, "Ann <Admin>"}, std::pair{3, "Bob \"B\" O'Neil"}}) {
      TEnumUser* user = Users.AddNew();
      user->Id = id;
      user->UserName = "u" + std::to_string(id);
      user->FullName = name;
    }
    TEnumFolder* templ = Folders.AddNew();
    templ->Id = 40;
    templ->Kind = fkProject;
    templ->Name = "Lab & <Template>";
  }
};

TEnumBookmark FixtureBookmark() {
  TEnumBookmark bm;
  bm.Id = 7;
  bm.Status = 0x01;
  bm.Description = "<b>x</b>";
  bm.Url = "http://127.0.0.1/a?b=1&c=\"2\"";
  bm.AutoKeywords = "laser, optics";
  bm.CreatorId = 3;
  bm.ModifierId = 99;  // nobody known
  bm.CreatedTime = kCreated;
  bm.LastModified = kModified;
  TBookmarkCommentRec comment;
  comment.Text = "first <i>note</i>";
  comment.UserId = 3;
  bm.Comments.push_back(comment);
  // push_back has stored a copy, so the record can be used again; the second comment keeps user 3.
  // Its line break comes out as a single space on the page.
  comment.Text = "second\r\nline";
  bm.Comments.push_back(comment);
  return bm;
}

TEST(ProjectPreviewPages, EachPageMatchesItsGoldenHtml) {
  TPreviewFixture f;
  const TEnumBookmark bookmark = FixtureBookmark();
  TEnumBookmark page = bookmark;
  page.Status = 0;  // visited, never bookmarked
  page.CreatorId = 0;

  TEnumSnippet snippet;
  snippet.Caption = "Quote";
  snippet.NoteText = "<u>mine</u>";
  snippet.SourceUrl = "http://localhost/optics";
  snippet.Content = "<p onclick=\"steal()\">A &quot;quotation&quot;</p><script>alert(1)</script>";
  snippet.Colour = 0;
  snippet.CreatorId = 2;
  snippet.ModifierId = 0;
  snippet.Created = kCreated;
  snippet.Modified = kModified;
  // Each variant is copied from the one before and changes a few fields: sized also has the empty
  // content, the empty source and the creator -1 of external. A change to an earlier record
  // therefore reaches the later goldens.
  TEnumSnippet external = snippet;
  external.Content.clear();
  external.SourceUrl.clear();
  external.Colour = 255;
  external.CreatorId = -1;
  TEnumSnippet sized = external;
  sized.Colour = 37;

  TEnumResource resource;
  resource.FileName = "report.doc";
  resource.Description = "Q&A";
  resource.Application = "Writer";
  resource.Size = 123456;
  resource.CreatorId = 7;  // unknown: "??"
  resource.ModifierId = 0;
  resource.Created = kCreated;
  resource.Modified = kModified;

  TProjectCategoryRec category;
  category.Id = 4;
  category.Name = "R&D";
  category.BookmarkCount = 3;
  category.SnippetCount = 1;
  category.ResourceCount = 0;

  TEnumProjectStatus status;
  status.StatusText1 = "Beam";
  status.StatusText2 = "Lasers <and> optics";
  status.Keywords = "laser, optics";
  status.Modified = kCreated;
  status.LastModified = kModified;
  status.OwnerId = 2;
  // Copied before the flags are set, so the plain status page stays without the imported and
  // template details.
  TEnumProjectStatus imported = status;
  imported.Flags = kProjectImportedFlag | kProjectFromTemplateFlag;
  imported.Time3 = kModified;
  imported.EditorId = 55;  // not in the users: "Unknown"
  imported.TemplateId = 40;
  imported.OwnerId = 77;   // not in the users: "None"
  TEnumProjectStatus lostTemplate = status;
  // Template 41 is not among the fixture's folders, where 40 is, which tests a template that has
  // since been removed.
  lostTemplate.Flags = kProjectFromTemplateFlag;
  lostTemplate.TemplateId = 41;  // no such node: no row

  TEnumFolder folder;
  folder.Id = 12;
  folder.Kind = fkFolder;
  folder.Name = "R&D";
  folder.Modified = kModified;
  folder.OwnerId = 3;
  TEnumFolder ownerless = folder;
  ownerless.OwnerId = 0;

  // The first of each pair is the golden file's name without its extension; a new page needs a
  // name of its own, or it would share another's file.
  const std::pair<const char*, std::string> pages[] = {
      {"bookmark", BookmarkStatusPage(bookmark, &f.Users)},
      {"url", BookmarkStatusPage(page, &f.Users)},
      {"snippet", SnippetStatusPage(snippet, &f.Users)},
      {"snippet-external", SnippetStatusPage(external, &f.Users)},
      {"snippet-sized", SnippetStatusPage(sized, &f.Users)},
      {"resource", ResourceStatusPage(resource, &f.Users)},
      {"category", CategoryStatusPage(category)},
      {"project", ProjectStatusPage(status, &f.Users, &f.Folders)},
      {"project-imported", ProjectStatusPage(imported, &f.Users, &f.Folders)},
      {"project-template-gone", ProjectStatusPage(lostTemplate, &f.Users, &f.Folders)},
      {"folder", FolderStatusPage(folder, &f.Users)},
      {"folder-ownerless", FolderStatusPage(ownerless, &f.Users)},
      {"message", MessagePage("Folder <status> not found")},
  };
  for (const auto& [name, html] : pages) {
    SCOPED_TRACE(name);
    ExpectGolden(name, html);
  }
}

// What the goldens show, said once more where a slip would matter most:
// the other users' words never become markup.
TEST(ProjectPreviewPages, OtherUsersWordsStayText) {
  TPreviewFixture f;
  const std::string html = BookmarkStatusPage(FixtureBookmark(), &f.Users);
  EXPECT_NE(html.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<b>x"), std::string::npos);
  // Both quotes are escaped as well as the angle brackets, since these words could also stand
  // inside an attribute.
  EXPECT_NE(html.find("Bob &quot;B&quot; O&#39;Neil"), std::string::npos);
  EXPECT_NE(html.find("first &lt;i&gt;note&lt;/i&gt; second line"), std::string::npos);
  TEnumSnippet snippet;
  snippet.Content = "<script>alert(1)</script>";
  const std::string withContent = SnippetStatusPage(snippet, &f.Users);
  // The content is not placed in the page itself but in the srcdoc of a sandboxed frame, escaped
  // once as an attribute value.
  EXPECT_NE(withContent.find("<iframe sandbox=\"\""), std::string::npos);
  EXPECT_NE(withContent.find("srcdoc=\"&lt;script&gt;alert(1)&lt;/script&gt;\""), std::string::npos);
  // Holds for the page's whole text: the tag appears just in its escaped form, as the line above
  // finds it.
  EXPECT_EQ(withContent.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace previewpages

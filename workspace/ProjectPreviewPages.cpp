/*
 * Builds small HTML documents as strings from record fields. Each status page lists its caption
 * and value pairs, and Page adds the heading, shading and table around them; AppendRow escapes
 * both texts, so callers hand over raw field values. User and folder lists may be null, in which
 * case a name becomes a fixed text or its row is left out. ServerMessageText reduces an HTML reply
 * to text, which suits MessagePage because that escapes what it is given.
 */
#include "workspace/ProjectPreviewPages.h"

#include <vector>

#include "core/HtmlScan.h"
#include "core/TextUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectCategories.h"
#include "core/records/ProjectRecords.h"
#include "rpc/CollectionDisplay.h"

namespace preview_pages {

constexpr const char* kItemDateFormat = "ddMMMyyyy hh:nn:ss";
constexpr const char* kFolderDateFormat = "ddMMMyyyy hh:nn";
constexpr const char* kRowColour = "#FFFFA0";

// One caption and value row; the value is escaped here.
struct TRow {
  std::string Caption;
  std::string Value;
  bool Shaded = false;  // set by the page as the rows alternate
};

// Plain is as wide as its content needs; the other two fill the width, and Spaced also leaves one
// pixel between cells.
enum class TTableKind { Plain, FullWidth, Spaced };

std::string PreviewUserName(const TEnumUsers* users, int32_t id) { return users ? users->FullNameOf(id) : "??"; }

// "None" for an id of 0 or less, else the user's name.
std::string UserOrNone(const TEnumUsers* users, int32_t id) { return id <= 0 ? "None" : PreviewUserName(users, id); }

// "None" only when the name is empty.
std::string NameOrNone(const std::string& name) { return name.empty() ? "None" : name; }

// Leaves the body open for Page to add the table and closing tags. The title goes in as markup
// without escaping, so pass fixed text only.
std::string PageStart(const char* title) {
  std::string html =
      "<HTML><BODY bgcolor=\"#FFFFC2\" topmargin=\"0\" leftmargin=\"0\" rightmargin=\"0\" bottommargin=\"0\">";
  html += "<font face=\"TimesRoman\" size=\"2\"><B>";
  html += title;
  html += "</B><br>";
  return html;
}

std::string TableStart(TTableKind kind) {
  switch (kind) {
    case TTableKind::FullWidth:
      return "<table bgcolor=\"#FFFFC2\" cellspacing=\"0\" cellpadding=\"1\" border=\"0\" width=\"100%\">";
    case TTableKind::Spaced:
      return "<table bgcolor=\"#FFFFC2\" cellspacing=\"1\" cellpadding=\"1\" border=\"0\" width=\"100%\">";
    case TTableKind::Plain:
      break;
  }
  return "<table bgcolor=\"#FFFFC2\" cellspacing=\"0\" cellpadding=\"1\" border=\"0\">";
}

void AppendRow(std::string& html, const TRow& row) {
  html += row.Shaded ? std::string("<tr bgcolor=\"") + kRowColour + "\">" : std::string("<tr>");
  html += "<td><font face=\"TimesRoman\" size=\"1\">";
  html += HtmlEscaped(row.Caption);
  html += "</td><td><font face=\"TimesRoman\" size=\"1\" color=\"#000090\">";
  html += HtmlEscaped(row.Value);
  html += "</td></tr>";
}

// Rows alternate shaded and plain, starting shaded; `shadedFirst` more rows
// at the top are all shaded.
std::string Page(const char* title, TTableKind kind, std::vector<TRow> rows, const std::string& before = {},
                 size_t shadedFirst = 1) {
  std::string html = PageStart(title);
  // Goes in as ready markup, unlike the rows, so whoever builds it must do the escaping.
  html += before;
  html += TableStart(kind);
  for (size_t i = 0; i < rows.size(); ++i) {
    // The first test also keeps the unsigned subtraction from wrapping. With shadedFirst 1, rows
    // 0, 2 and 4 are shaded; with 2, rows 0, 1, 3 and 5.
    rows[i].Shaded = i < shadedFirst || (i - shadedFirst + 1) % 2 == 0;
    AppendRow(html, rows[i]);
  }
  html += "</table></BODY></HTML>";
  return html;
}

std::string ItemDate(double utc) { return FormatLocalDateTime(kItemDateFormat, utc); }

// The snippet's size byte: 255 kept outside, 0 below one per cent.
std::string SnippetSizeText(uint8_t size) {
  if (size == 255) return "[External]";
  if (size == 0) return "<1%";
  return std::to_string(size) + "%";
}

// The clipped content as its own document in a frame that may run nothing.
std::string SnippetContentTable(const std::string& content) {
  std::string html = "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\" border=\"0\"><tr><td>";
  html += "<iframe sandbox=\"\" width=\"100%\" frameborder=\"0\" srcdoc=\"";
  // The escaping belongs to the attribute: the browser undoes it once and parses the result as the
  // frame's own document, so the clip's tags still work as markup.
  html += HtmlEscaped(content);
  html += "\"></iframe></td></tr><tr><td><hr></td></tr></table>";
  return html;
}

}  // namespace preview_pages



// Bit 0x01 of the status changes only the heading. The names go through NameOrNone, so "None"
// depends on an empty name and not on the id.
std::string BookmarkStatusPage(const TEnumBookmark& bookmark, const TEnumUsers* users) {
  const bool bookmarked = (bookmark.Status & 0x01) != 0;
  return preview_pages::Page(bookmarked ? "Bookmark Status" : "Url Status", preview_pages::TTableKind::FullWidth,
              {{"Title", bookmark.Description},
               {"Comments", bookmark.GetCommentsText()},
               {"Keywords", bookmark.AutoKeywords},
               {"URL", bookmark.Url},
               {"Created", preview_pages::ItemDate(bookmark.CreatedTime)},
               {"Pioneer", preview_pages::NameOrNone(preview_pages::PreviewUserName(users, bookmark.CreatorId))},
               {"Last Modified", preview_pages::ItemDate(bookmark.LastModified)},
               {"Last User", preview_pages::NameOrNone(preview_pages::PreviewUserName(users, bookmark.ModifierId))}});
}

// The size byte is read from Colour. A snippet with content puts its frame above the table;
// without content no empty frame is added.
std::string SnippetStatusPage(const TEnumSnippet& snippet, const TEnumUsers* users) {
  return preview_pages::Page("Snippet Status", preview_pages::TTableKind::Plain,
              {{"Title", snippet.Caption},
               {"Annotation", snippet.NoteText},
               {"URL", snippet.SourceUrl.empty() ? "-" : snippet.SourceUrl},
               {"Size", preview_pages::SnippetSizeText(snippet.Colour)},
               {"Created", preview_pages::ItemDate(snippet.Created)},
               {"Creator", preview_pages::UserOrNone(users, snippet.CreatorId)},
               {"Last Modified", preview_pages::ItemDate(snippet.Modified)},
               {"Last User", preview_pages::UserOrNone(users, snippet.ModifierId)}},
              snippet.Content.empty() ? std::string() : preview_pages::SnippetContentTable(snippet.Content));
}

std::string ResourceStatusPage(const TEnumResource& resource, const TEnumUsers* users) {
  return preview_pages::Page("Resource Status", preview_pages::TTableKind::Plain,
              {{"Filename", resource.FileName},
               {"Description", resource.Description},
               {"Editor", resource.Application},
               {"Size (bytes)", std::to_string(resource.Size)},
               {"Created", preview_pages::ItemDate(resource.Created)},
               {"Creator", preview_pages::PreviewUserName(users, resource.CreatorId)},
               {"Last Modified", preview_pages::ItemDate(resource.Modified)},
               {"Last User", preview_pages::UserOrNone(users, resource.ModifierId)}});
}

std::string CategoryStatusPage(const TProjectCategoryRec& category) {
  return preview_pages::Page("Category Status", preview_pages::TTableKind::Plain,
              {{"Name" + std::string(25, ' '), category.Name},
               {"Bookmarks", std::to_string(category.BookmarkCount)},
               {"Snippets", std::to_string(category.SnippetCount)},
               {"Resources", std::to_string(category.ResourceCount)}});
}

std::string ProjectStatusPage(const TEnumProjectStatus& status, const TEnumUsers* users, const TEnumFolders* folders) {
  // Unlike PreviewUserName, this gives the caller's word for both a null list and an unknown id,
  // so an author reads "None" and an importer "Unknown".
  auto knownName = [&](uint32_t id, const char* unknown) -> std::string {
    const TEnumUser* user = users ? users->FindById(static_cast<int32_t>(id)) : nullptr;
    return user ? user->FullName : unknown;
  };
  // The Created row comes from the field called Modified, the change date from LastModified.
  std::vector<preview_pages::TRow> rows = {{"Title", status.StatusText1},
                            {"Description", status.StatusText2},
                            {"Keywords", status.Keywords},
                            {"Created", preview_pages::ItemDate(status.Modified)},
                            {"Last Modified", preview_pages::ItemDate(status.LastModified)},
                            {"Author", knownName(status.OwnerId, "None")}};
  // The import time and user are read only under this flag, so other projects get neither row.
  if (status.Flags & kProjectImportedFlag) {
    rows.push_back({"Imported", preview_pages::ItemDate(status.Time3)});
    rows.push_back({"Imported by", knownName(status.EditorId, "Unknown")});
  }
  if (status.Flags & kProjectFromTemplateFlag) {
    const TEnumFolder* node = folders ? folders->FindById(static_cast<int32_t>(status.TemplateId)) : nullptr;
    // A template id that the folder list does not know, or a null list, drops the row instead of
    // showing a bare id.
    if (node) rows.push_back({"Template", node->Name});
  }
  return preview_pages::Page("Project Status", preview_pages::TTableKind::Spaced, std::move(rows));
}

// The date is printed as stored, without the local-time conversion ItemDate makes. Title and date
// are both shaded, so "Created by" comes out plain; an unknown owner gets no such row.
std::string FolderStatusPage(const TEnumFolder& folder, const TEnumUsers* users) {
  std::vector<preview_pages::TRow> rows = {{"Title", folder.Name},
                            {"Last modified", FormatDateTimeAsStored(preview_pages::kFolderDateFormat, folder.Modified)}};
  if (const TEnumUser* owner = users ? users->FindById(folder.OwnerId) : nullptr)
    rows.push_back({"Created by", owner->FullName});
  return preview_pages::Page("Folder Topic Status", preview_pages::TTableKind::Spaced, std::move(rows), {}, 2);
}

// Leading white space is skipped only for the test, so a plain or blank message comes back
// unchanged. The lengths 5 and 9 are those of the two names compared, and substr simply returns
// less for a shorter text.
std::string ServerMessageText(std::string_view message) {
  const size_t first = message.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::string(message);
  const std::string_view start = message.substr(first);
  const bool document = SameHtmlName(start.substr(0, 5), "<HTML") || SameHtmlName(start.substr(0, 9), "<!DOCTYPE");
  if (!document) return std::string(message);
  // Tags go before entities are decoded; the other way round, an escaped angle bracket in the text
  // could turn into a tag and be lost.
  return Trim(DecodeHtmlText(HtmlToPlainText(std::string(message)), false));
}

// Has no heading or table; markup in the text is escaped and shows as characters.
std::string MessagePage(std::string_view text) {
  std::string html =
      "<HTML><BODY bgcolor=\"#FFFFC2\" topmargin=\"0\" leftmargin=\"0\" rightmargin=\"0\" bottommargin=\"0\">";
  html += "<font face=\"TimesRoman\" size=\"2\">";
  html += HtmlEscaped(text);
  html += "</BODY></HTML>";
  return html;
}

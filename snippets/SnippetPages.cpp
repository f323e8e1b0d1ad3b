/*
 * Builds the snippet pages as strings, with no state kept between calls. Head opens each page and
 * leaves its HEAD element open, so that the page functions can add their META and BASE elements
 * before closing it. CategoryPage runs AppendSnippet for the live snippets, and SnippetCells takes
 * the info line and the note from the same helpers, so a cell replaced in a shown page reads like
 * a freshly written one. The element ids are a contract with the code that works in the shown
 * pages: "S" and the category id on a category's BODY, "C" and the id on its list cell, the bare
 * snippet id on a snippet's section.
 */
#include "snippets/SnippetPages.h"

#include <QUrl>

#include "core/TextUtils.h"
#include "rpc/CollectionDisplay.h"
#include "snippets/PageSanitiser.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetPageNames.h"

namespace snippet_pages {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kBodyColours =
    "BGCOLOR=\"#FFFFFF\" TEXT=\"#110000\" LINK=\"#EE5500\" ALINK=\"#40C040\" VLINK=\"#AA0000\"";
constexpr const char* kDateFormat = "ddmmmyyyy hh:nn";

// The title goes in as it is, so a caller must pass it escaped, as CategoryPage does with the
// category name.
std::string Head(const std::string& title) { return "<HTML><HEAD>" + std::string(kCsp) + "<TITLE>" + title + "</TITLE>"; }

std::string UserNameOf(const TPageContext& context, int32_t id) {
  return HtmlEscaped(context.UserName ? context.UserName(id) : std::string("??"));
}

// Gives the text a command picture carries as its ID: verb "move", category 12 and snippet 345
// make "snippet:move?12,345".
std::string Command(const char* verb, int32_t categoryId, int32_t snippetId) {
  return std::string("snippet:") + verb + "?" + std::to_string(categoryId) + "," + std::to_string(snippetId);
}

// The caption is escaped once and used in either case; a source address that is empty or not
// allowed costs only the link, not the title.
std::string TitleWithLink(const TEnumSnippet& snippet) {
  const std::string title = HtmlEscaped(snippet.Caption);
  if (snippet.SourceUrl.empty() || !IsAllowedLink(snippet.SourceUrl)) return title;
  return "<A HREF=\"" + HtmlEscaped(snippet.SourceUrl) + "\">" + title + "</A>";
}

std::string InfoLine(const TPageContext& context, const TEnumSnippet& snippet) {
  return "Added by " + UserNameOf(context, snippet.CreatorId) + " - Last modified by " +
         UserNameOf(context, snippet.ModifierId) + " (" + FormatLocalDateTime(kDateFormat, snippet.Modified) + ")";
}

std::string NoteCell(const TEnumSnippet& snippet) {
  return "<FONT COLOR=\"#808080\"><I>" + SanitiseSnippetHtml(snippet.NoteText) + "</I></FONT>";
}

// Appends one snippet's section: a table with the title, info and note rows, then a second table
// with the content on the snippet's own colour. Without actions the three picture strings stay
// empty but their cell is still written, so the columns stay the same.
void AppendSnippet(std::string& page, const TPageContext& context, const TEnumSnippet& snippet, bool withActions) {
  const std::string id = std::to_string(snippet.Id);
  page += "<SPAN CLASS=\"snippet\" ID=\"" + id +
          "\"><TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\" WIDTH=\"100%\">" + kCrLf;
  std::string annotate, remove, move;
  if (withActions) {
    annotate = CommandImage(1, Command("annotate", snippet.CategoryId, snippet.Id));
    remove = CommandImage(2, Command("delete", snippet.CategoryId, snippet.Id));
    move = CommandImage(3, Command("move", snippet.CategoryId, snippet.Id));
  }
  page += "<TR BGCOLOR=\"#C0FFC0\"><TD ALIGN=\"left\" VALIGN=\"middle\" WIDTH=\"50\" nowrap>" + move + remove + annotate +
          "</TD><TD ALIGN=\"left\" WIDTH=\"95%\" CLASS=\"snippetLink\">" +
          FormatLocalDateTime(kDateFormat, snippet.Created) + " " + TitleWithLink(snippet) +
          "</TD><TD ALIGN=\"right\" WIDTH=\"40\">" + ShareText(SnippetShare(snippet)) + "</TD></TR>";
  page += "<TR BGCOLOR=\"#C0FFC0\"><TD COLSPAN=\"3\" ALIGN=\"left\" width=\"95%\" CLASS=\"snippetInfo\">" +
          InfoLine(context, snippet) + "</TD></TR>";
  page += "<TR><TD COLSPAN=\"3\" CLASS=\"snippetNote\" ID=\"" + id + "\" width=\"95%\">" + NoteCell(snippet) +
          "</TD></TR></TABLE>" + kCrLf;
  page += "<TABLE WIDTH=\"100%\" BGCOLOR=\"#" + ColourHex(SnippetBackColour(snippet)) + "\"><TR><TD>" +
          SanitiseSnippetHtml(snippet.Content) + "</TD></TR></TABLE><BR>" + kCrLf;
  // A browser ignores attributes on an end tag. The CLASS marks this end in the page source, where
  // an end tag from the content cannot look like it, because the sanitiser writes end tags with
  // the name alone.
  page += std::string("</SPAN CLASS=\"snippet\">") + kCrLf + kCrLf;
}

}  // namespace

TActionImage ActionImage(int action) {
  switch (action) {
    case 1: return {"notepad.gif", "Annotate Snippet"};
    case 2: return {"delete.gif", "Delete Snippet"};
    case 3: return {"move.gif", "Move or copy Snippet"};
    case 4: return {"edit.gif", "Edit Snippet Categories"};
    case 5: return {"email.gif", "Email Category to a Friend"};
    default: return {};
  }
}

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// pages name their pictures by bare file name, so this list has to agree with ActionImage and
// kLogoFile.
const std::vector<TPictureFile>& PictureFiles() {
  static const std::vector<TPictureFile> files = {{"notepad.gif", "snip_notepad"}, {"delete.gif", "snip_delete"},
                                                  {"move.gif", "snip_move"},       {"edit.gif", "snip_edit"},
                                                  {"email.gif", "snip_email"},     {"hq_icon.gif", "hq_icon"}};
  return files;
}

// The command goes into the attribute unescaped and must hold no quote; those built here consist
// of fixed words and numbers.
std::string CommandImage(int action, const std::string& command) {
  const TActionImage image = ActionImage(action);
  return "<IMG ALT=\"" + image.Tooltip + "\" BORDER=\"0\" NAME=\"snippetid\" ID=\"" + command + "\" SRC=\"" +
         image.File + "\">";
}

// The result is HTML, not plain text, hence the entity for "less than". The external mark must be
// caught before the last line, which would print it as a percentage.
std::string ShareText(uint8_t share) {
  if (share == kShareExternal) return "[External]";
  if (share == 0) return "&lt;1%";
  return std::to_string(share) + "%";
}

std::string ColourHex(uint32_t colour) {
  if ((colour & 0xFF000000u) != 0) colour = kSnippetWhite;
  static const char kHex[] = "0123456789ABCDEF";
  // The lowest byte is red, so taking the bytes from low to high gives the order HTML wants:
  // 0x00FF8000 yields 00, 80, FF and so "0080FF".
  const uint8_t parts[3] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                            static_cast<uint8_t>((colour >> 16) & 0xFF)};
  std::string out;
  for (uint8_t part : parts) {
    out += kHex[part >> 4];
    out += kHex[part & 0x0F];
  }
  return out;
}

std::string MetaBlock(const TPageContext& context) {
  // Only the host is shown; for an address without one QUrl gives an empty string and the brackets
  // stay empty.
  const std::string domain = QUrl(QString::fromStdString(context.HomeSiteBase)).host().toStdString();
  return "<META name=\"Vor Adevadez\" content=\"1.3\"><META name=\"Company\" content=\"Barrowmede Optics "
         "Collaborative (" +
         HtmlEscaped(domain) + ")\">";
}

std::string FramesetPage() {
  // The frame names matter elsewhere: the list page's BASE element targets "contents", and the
  // page driver looks for both. The two file names hold no "%", so they need no LinkTarget.
  return Head(kPageTitle) + "</HEAD><FRAMESET ID=SNIPPETSFRAMESET COLS=\"20%,*\"><FRAME NAME=\"list\" SRC=\"" +
         std::string(snippet_names::kListFile) + "\"><FRAME NAME=\"contents\" SRC=\"" + snippet_names::kInfoFile +
         "\"></FRAMESET></HTML>" + kCrLf;
}

std::string WelcomePage(const TPageContext& context) {
  // The BODY gets no ID, unlike a category page's, which is how the welcome page counts as no
  // category. Links open in a new window instead of replacing the frame.
  return Head("Snippets Welcome Page") + MetaBlock(context) + "<BASE TARGET=\"_blank\"></HEAD><BODY " + kBodyColours +
         "><CENTER><H2>Welcome to Rudi'd'Idod Edazarev</H2><BR><TABLE BORDER=0 CELLSPACING=1 CELLPADDING=1 "
         "WIDTH=\"80%\"><TR><TD>You can use Snippets to collect and store those gems of information you find during "
         "your web research - news items, definitions, contacts, prices etc. To add your snippets, simply drag and "
         "drop web page text on the Snippets Toolbar button.<BR><BR></TD></TR><TR BGCOLOR=\"#000000\"><TD><TABLE "
         "BORDER=0 CELLSPACING=0 CELLPADDING=3 WIDTH=\"100%\"><TR BGCOLOR=\"#FFFFC2\"><TD "
         "ALIGN=\"left\"><B>Tips:</B><OL><LI>To view your snippets, choose a category at the left window.<LI>To edit "
         "snippet categories, click the icon above your category list<LI>To copy, move, delete or annotate "
         "snippets, click the icons above each snippet</OL></TD></TR></TABLE></TD></TR></TABLE></CENTER></BODY>"
         "</HTML>" +
         kCrLf;
}

// The BASE target sends a clicked category into the contents frame, while the logo's own target
// replaces the whole frameset. Whether there are categories is told by anyCategory and not by the
// rows: true with no rows gives an empty table.
std::string ListPage(const TPageContext& context, const std::vector<TListRow>& rows, bool anyCategory) {
  std::string logo = std::string("<IMG BORDER=\"0\" SRC=\"") + kLogoFile + "\">";
  if (IsAllowedLink(context.HomeSiteBase))
    logo = "<A HREF=\"" + HtmlEscaped(context.HomeSiteBase) + "\" target=\"_top\">" + logo + "</A>";
  std::string page = Head("Snippets Category Page") + "<BASE TARGET=\"contents\"></HEAD><BODY " + kBodyColours + ">" +
                     logo + "<BR>" + CommandImage(4, "snippet:edit") +
                     "<B>Snippet <BR>Categories</B><HR COLOR=red>" + kCrLf;
  if (anyCategory) {
    page += std::string("<TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\" WIDTH=\"100%\" BGCOLOR=\"#FFFFFF\">") +
            kCrLf;
    for (const TListRow& row : rows) {
      const std::string id = std::to_string(row.Id);
      // The HREF needs no HTML escaping, because an encoded name holds only letters, digits,
      // blanks, "-", "_", "." and "%". Category "R&D", id 12, with 3 snippets gets the cell id
      // "C12", the link id "12" and the text "R&amp;D" followed by [3].
      page += "<TR><TD ID=\"C" + id + "\"><A ID=\"" + id + "\" HREF=\"" +
              snippet_names::LinkTarget(snippet_names::CategoryPageFile(row.Name, row.Id)) + "\">" +
              HtmlEscaped(row.Name) + "</A> [" + std::to_string(row.Count) + "]</TD></TR>" + kCrLf;
    }
    page += std::string("</TABLE>") + kCrLf;
  } else {
    page += std::string("No Categories") + kCrLf;
  }
  page += std::string("<HR COLOR=\"red\"></BODY></HTML>") + kCrLf;
  return page;
}

TSnippetCells SnippetCells(const TPageContext& context, const TEnumSnippet& snippet) {
  TSnippetCells cells;
  // Left unescaped because it is set as plain text; the other three cells are HTML and arrive
  // escaped or sanitised.
  cells.Title = snippet.Caption;
  cells.Link = FormatLocalDateTime(kDateFormat, snippet.Modified) + " " + HtmlEscaped(snippet.Caption);
  cells.Info = InfoLine(context, snippet);
  cells.Note = NoteCell(snippet);
  return cells;
}

std::string CategoryPage(const TPageContext& context, int32_t categoryId, const std::string& categoryName,
                         const std::vector<const TEnumSnippet*>& snippets, bool withActions) {
  // Escaped once for all its places: the title, the quoted NAME of the BODY and the heading.
  const std::string name = HtmlEscaped(categoryName);
  const std::string mail =
      withActions ? CommandImage(5, "snippet:email?" + std::to_string(categoryId)) : std::string();
  std::string page = Head(std::string(kPageTitle) + " - " + name) + MetaBlock(context) +
                     "<BASE TARGET=\"_blank\"></HEAD><BODY NAME=\"" + name + "\" ID=\"S" +
                     std::to_string(categoryId) + "\" " + kBodyColours + "><CENTER><H2>" + kPageTitle + " - " + name +
                     "</H2></CENTER><BR><CENTER>" + mail + "</CENTER><HR COLOR=\"red\"><SPAN CLASS=\"snippets\">" +
                     kCrLf;
  // Null entries are tolerated, and a snippet waiting for its deletion is skipped. If none is
  // left, the page is still complete, with an empty section.
  for (const TEnumSnippet* snippet : snippets)
    if (snippet && (snippet->Flags & sfDeletedPending) == 0) AppendSnippet(page, context, *snippet, withActions);
  page += std::string("</SPAN CLASS=\"snippets\"><HR COLOR=\"red\"></BODY></HTML>") + kCrLf;
  return page;
}

}  // namespace snippet_pages

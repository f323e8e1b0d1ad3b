// The texts of the snippet view pages: the frameset, the welcome page, the
// category list and one page per category. Pure functions: the manager
// (snippets/SnippetManager.h) decides which to write and where.
//
// Every page is UTF-8 with CR LF line ends, and its HEAD opens with a
// Content-Security-Policy META that lets no script or plug-in run (a scheme
// reply carries no headers). Titles, category and user names are escaped;
// notes and contents pass the page sanitiser (snippets/PageSanitiser.h); a
// source URL is a link only for http, https and mailto. Command pictures are
// IMG elements with NAME "snippetid" and the command in ID.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/records/EnumSnippets.h"

namespace snippet_pages {

inline constexpr const char* kPageTitle = "Rudi'd'Idod Edazarev";
inline constexpr const char* kListFailedText = "Unable to refresh snippet categories (try using F5 to refresh contents)";
inline constexpr const char* kCsp =
    "<META http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'\">";

// The pictures of the commands, actions 1 to 5, and the logo.
struct TActionImage {
  std::string File;
  std::string Tooltip;
};
// Both empty for a number outside 1..5.
TActionImage ActionImage(int action);
inline constexpr const char* kLogoFile = "hq_icon.gif";
// The six picture files of the folder with the names of their pictures.
struct TPictureFile {
  const char* File;
  const char* Resource;
};
const std::vector<TPictureFile>& PictureFiles();

// `<IMG ALT=... BORDER="0" NAME="snippetid" ID=command SRC=...>` of an action.
std::string CommandImage(int action, const std::string& command);

// "[External]" for 255, "&lt;1%" for 0, else "n%".
std::string ShareText(uint8_t share);
// A colour 0x00BBGGRR as six upper-case hex digits RRGGBB; system colours
// (the top byte set) are shown as the window's white.
std::string ColourHex(uint32_t colour);

// What the pages take from outside the records.
struct TPageContext {
  // The site base of the home page: the list page's logo link, and its host
  // is the maker's domain of the META block.
  std::string HomeSiteBase;
  // Full name of a user id ("??" for an unknown one).
  std::function<std::string(int32_t)> UserName;
};

// The two META elements heading the welcome and category pages.
std::string MetaBlock(const TPageContext& context);
std::string FramesetPage();
std::string WelcomePage(const TPageContext& context);

struct TListRow {
  int32_t Id = 0;
  std::string Name;
  int Count = 0;  // live snippets
};
// `rows` in the order shown; with `anyCategory` false "No Categories".
std::string ListPage(const TPageContext& context, const std::vector<TListRow>& rows, bool anyCategory);

// A shown snippet's cells as an update in place writes them: the title as
// plain text (a linked title's text), the title cell without a link (the
// modification time and the title), the "Added by" line and the note, as
// the category page writes them.
struct TSnippetCells {
  std::string Title, Link, Info, Note;
};
TSnippetCells SnippetCells(const TPageContext& context, const TEnumSnippet& snippet);

// One category's page; snippets marked deleted pending are left out.
std::string CategoryPage(const TPageContext& context, int32_t categoryId, const std::string& categoryName,
                         const std::vector<const TEnumSnippet*>& snippets, bool withActions);

}  // namespace snippet_pages

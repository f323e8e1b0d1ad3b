// The pages of the project manager's preview: one HTML text per kind of
// thing clicked (a bookmark, snippet, resource or category group line) or
// selected (a project's status, a folder). The pages are plain tables on a
// pale yellow ground.
//
// Every value is HTML-escaped: titles, comments, names and URLs are other
// users' words, and the page must show them, never run them. A snippet's
// clipped content is a page of its own, so it goes into a sandboxed frame
// (scripts, forms and plugins off) as its escaped source document.
//
// Plain functions without state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TEnumBookmark;
class TEnumFolder;
class TEnumFolders;
class TEnumUsers;
struct TEnumProjectStatus;
struct TEnumResource;
struct TEnumSnippet;
struct TProjectCategoryRec;

// The status flags of a project the status page reads.
constexpr uint32_t kProjectImportedFlag = 8;
constexpr uint32_t kProjectFromTemplateFlag = 16;

// Users are named through the collection ("??" for an unknown id); a null
// collection knows nobody.
std::string BookmarkStatusPage(const TEnumBookmark& bookmark, const TEnumUsers* users);
std::string SnippetStatusPage(const TEnumSnippet& snippet, const TEnumUsers* users);
std::string ResourceStatusPage(const TEnumResource& resource, const TEnumUsers* users);
std::string CategoryStatusPage(const TProjectCategoryRec& category);
// The template's name is looked up in the folder tree (null: unknown).
std::string ProjectStatusPage(const TEnumProjectStatus& status, const TEnumUsers* users, const TEnumFolders* folders);
std::string FolderStatusPage(const TEnumFolder& folder, const TEnumUsers* users);
// A page holding only a message (the server's refusal of a status request).
std::string MessagePage(std::string_view text);
// The words of a server's message for MessagePage: a message written as an
// HTML document loses its markup (entities decoded), so the user reads its
// text and not its tags; any other message is plain text and stays as it is.
std::string ServerMessageText(std::string_view message);

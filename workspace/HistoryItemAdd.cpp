// The history window's commands that make something new of an item:
// a bookmark (in the project, the Scrapbook or from a dropped link), a
// to-do task, a blocked URL, a project resource from a URL.
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/ResourceFields.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/ProjectItem.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryWindowPort.h"

namespace {

constexpr uint16_t kSaveUrlFailed = 5106;
constexpr const char* kSaveUrlFailedText = "Unable to save URL \"%s\" as project resource (%d)";
constexpr size_t kTitleNameLength = 80;

// The first `count` characters of UTF-8 text (never half a letter).
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen++ == count) break;
  }
  return text.substr(0, at);
}

// The file name with the extension ("." and letters) in place of its own.
std::string ReplaceExtension(const std::string& name, const std::string& extension) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  const bool hasOwn = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasOwn ? name.substr(0, dot) : name) + extension;
}

// The name a URL is saved under: the title (80 characters, dots made
// underscores) unless it is empty or the URL itself, then the URL's own
// title; with the extension the URL's content has.
std::string ResourceFileName(const std::string& title, const std::string& url, const std::string& extension) {
  std::string name;
  if (!title.empty() && title != url) {
    name = FirstCharacters(title, kTitleNameLength);
    for (char& c : name)
      if (c == '.') c = '_';
  } else {
    name = TitleFromURL(url, "");
  }
  return extension.empty() ? name : ReplaceExtension(name, extension);
}

}  // namespace

void THistoryCommands::AddToBookmarks(bool scrapbook) {
  IHistoryWindowPort* port = fForm.Port();
  const TEnumUrl* entry = THistoryForm::SelectedRecord(fForm.CurrentView()).Url();
  if (!port || !entry) return;
  TBrowserClient& client = fForm.Client();
  TEnumBookmark bookmark;
  bookmark.Url = entry->Url;
  bookmark.Description = entry->Title;
  bookmark.AutoKeywords = entry->AutoKeywords;
  bookmark.Measures = entry->Measures;
  // The user has not rated the page yet.
  bookmark.RatingUnknown = 1;
  if (scrapbook)
    port->EditBookmarkProperties(client.User.ScrapbookFolderId, bookmark, true, true, "Scrapbook/Other Project");
  else
    port->EditBookmarkProperties(client.CurrentProjectId, bookmark, true, false, "Current Project");
}

void THistoryCommands::AddToDoTask(bool community) {
  IHistoryWindowPort* port = fForm.Port();
  const TEnumUrl* entry = THistoryForm::SelectedRecord(fForm.CurrentView()).Url();
  if (!port || !entry) return;
  const TBrowserClient& client = fForm.Client();
  const int32_t project =
      community ? static_cast<int32_t>(client.ServerConfig.CommunityFolderId) : client.CurrentProjectId;
  if (project > 0) port->AddToDoTask(&fForm, project, entry->Url);
}

void THistoryCommands::BlockUrlClick() {
  IHistoryWindowPort* port = fForm.Port();
  const TEnumUrl* entry = THistoryForm::SelectedRecord(fForm.CurrentView()).Url();
  if (!port || !entry) return;
  std::string url = entry->Url, content;
  if (!port->ChooseBlockedUrl(url, content)) return;
  TBannedURL banned;
  banned.UrlPattern = url;
  banned.ContentPattern = content;
  std::string record;
  if (!SaveBlockToStr(
          kRecordVersion, TBannedURL::Tag, [&banned](TStream& s, uint16_t v) { banned.WriteToStream(s, v); }, record))
    return;
  TBrowserClient& client = fForm.Client();
  client.BanUrlUpdate(client.CurrentProjectId, record);
}

void THistoryCommands::SaveEntryAsResource() {
  if (const TEnumUrl* entry = THistoryForm::SelectedRecord(fForm.CurrentView()).Url())
    SaveUrlAsResource(entry->Url, entry->Title);
}

void THistoryCommands::SaveItemAsResource() {
  const TProxyRecord record = THistoryForm::SelectedRecord(fForm.ContentsView());
  TProjectItem item(nullptr, &fForm.Client().Users);
  if (const TEnumBookmark* bookmark = record.Bookmark())
    item.Record = bookmark;
  else if (const TEnumSnippet* snippet = record.Snippet())
    item.Record = snippet;
  else if (const TEnumResource* resource = record.Resource())
    item.Record = resource;
  else
    return;
  const std::string url = Trim(item.GetURL());
  // The item cursor shows a missing URL as a dash.
  if (!url.empty() && url != "-") SaveUrlAsResource(url, Trim(item.GetName()));
}

void THistoryCommands::SaveUrlAsResource(const std::string& url, const std::string& title) {
  IHistoryWindowPort* port = fForm.Port();
  if (!port) return;
  std::string contentType, extension;
  if (!port->UrlFileType(url, contentType, extension)) return;
  std::string description = Trim(title);
  TEnumResource resource;
  resource.FileName = ResourceFileName(description, url, extension);
  if (description.empty()) description = resource.FileName;
  resource.Description = description;
  SetResourceSourceUrl(resource, url);
  int32_t project = fForm.Client().CurrentProjectId, category = 0;
  std::string typeText, categoryName, password;
  if (!port->EditNewResource(project, resource, typeText, category, categoryName, password)) return;
  // Only a new category travels by name.
  if (category >= 0) categoryName.clear();
  resource.CategoryId = category;
  if (const int32_t result = port->UploadUrl(project, url, typeText, resource, categoryName, password);
      result != 0)
    DoError(kSaveUrlFailed, 0, fmt::sprintf(kSaveUrlFailedText, url, result));
}

void THistoryCommands::DropUrl(QObject*, const std::string& url, const std::string& title, int32_t projectId,
                               int32_t categoryId) {
  IHistoryWindowPort* port = fForm.Port();
  if (!port) return;
  TEnumBookmark bookmark;
  bookmark.Url = url;
  bookmark.Description = title;
  bookmark.CategoryId = categoryId;
  bookmark.RatingUnknown = 1;
  port->EditBookmarkProperties(projectId, bookmark, true, false, "Project");
}

// The project wizard's rules that need no window: what each of its folder
// views offers (the template tree, the all-projects tree and the two
// topic-folder filters), the order of the recent list, the page Back goes
// to, the texts built from counts, the resource size of a template, the
// download progress, which items count as live and the default category
// names. Each takes plain facts, so tables of cases can test them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TEnumBookmark;
struct TEnumSnippet;
struct TEnumResource;
class TEnumFolder;

// The four folder views of the wizard.
enum class TWizardFilter { Template, AllProjects, WorkTopic, PersonalTopic };

// What a filter needs to know of a node and the logged-on user.
struct TWizardFolderFacts {
  int32_t Me = 0;
  std::function<int32_t(int32_t id)> HomeUser;   // 0 when the node is in no user's home
  std::function<uint8_t(int32_t id)> RootKind;   // the kind of the node's top folder
  std::function<bool(int32_t id)> CanView, CanAdd, CanModify;  // project access rights
  std::function<const TEnumFolder*(int32_t id)> Find;          // null when unknown
  int Limit = 1 << 20;  // steps up the parents before a looping tree counts as unknown
};

// The state (ui/adapters/FolderAccess.h: 0 carrier, 1 selectable, 2 grey,
// 3 hidden) the filter gives the node.
int32_t WizardFolderState(TWizardFilter filter, const TEnumFolder& node, const TWizardFolderFacts& facts);
// The recent list's state of a node: 3 when it is not among the recent
// ids, else 1 when the home user is none or me and I hold modify, else 2.
int32_t RecentProjectState(const TEnumFolder& node, const std::array<int32_t, 16>& recent,
                           const TWizardFolderFacts& facts);
// The recent list's order: the position among the recent ids (absent last).
int RecentPosition(int32_t id, const std::array<int32_t, 16>& recent);

// The page Back goes to from `page` (1 to 7); `itemsOrTemplate`: the new
// project holds a bookmark or a template was chosen.
int WizardBackPage(int page, bool itemsOrTemplate);

// A template's resource size as the inclusion question shows it (in K).
std::string TemplateResourceSizeText(uint32_t bytes);
// The download progress in percent over the three kinds together.
int TemplateProgress(int64_t held, int64_t expected);

// Live items count in their category.
bool IsLiveBookmark(const TEnumBookmark& bookmark);
bool IsLiveSnippet(const TEnumSnippet& snippet);
bool IsLiveResource(const TEnumResource& resource);

// The default category names of the server's text (one per line); an
// empty text stands for the built-in six.
std::vector<std::string> DefaultCategoryNames(const std::string& text);

// "%d of %d bookmarks added ..." for hits of which some were already in.
std::string BookmarksAddedText(int merged, int selected, int included);
// The names of categories a project already has, as the message says them.
std::string CategoriesExistText(const std::vector<std::string>& names);

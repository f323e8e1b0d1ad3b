/*
 * Answers the wizard's questions as pure functions: folder states come from the callbacks in the
 * facts struct, the rest from plain arguments. WizardFolderState sends the two topic filters to
 * TopicState and handles the tree filters itself, while RecentProjectState shares its ownership
 * test with the tree views. TopicState and ProjectInTopicState call each other to climb from a
 * project to its parent. Nothing is kept between calls.
 */
#include "workspace/NewProjectWizRules.h"

#include <cmath>
#include <fmt/printf.h>

#include "core/TextUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "ui/adapters/FolderAccess.h"

namespace wizard_rules {

bool MineOrNobodys(int32_t id, const TWizardFolderFacts& facts) {
  const int32_t home = facts.HomeUser(id);
  return home == 0 || home == facts.Me;
}

// A project in the two project trees: openable when it is nobody's or mine
// and I may change it.
int32_t ProjectNodeState(const TEnumFolder& node, const TWizardFolderFacts& facts) {
  return MineOrNobodys(node.Id, facts) && facts.CanModify(node.Id) ? fsSelectable : fsCarrier;
}

int32_t TopicState(TWizardFilter filter, const TEnumFolder& node, const TWizardFolderFacts& facts, int depth);

// A project in a topic-folder view takes its folder's state: it is never
// the folder itself, only shown beside the folders it could go with.
int32_t ProjectInTopicState(TWizardFilter filter, const TEnumFolder& node, const TWizardFolderFacts& facts,
                            int depth) {
  const TEnumFolder* parent = facts.Find(node.ParentId);
  // Each step from a project to its parent raises depth, so a chain of nested projects ends at
  // Limit even when the parents loop. An unknown parent or a spent limit hides the project.
  const int32_t state = parent && depth < facts.Limit ? TopicState(filter, *parent, facts, depth + 1) : fsHidden;
  // Carrier, grey and hidden pass down unchanged; the project's own rights count only under a
  // selectable parent.
  if (state != fsSelectable) return state;
  if (facts.CanModify(node.Id)) return fsGrey;
  return filter == TWizardFilter::WorkTopic ? fsHidden : fsSelectable;
}

int32_t TopicState(TWizardFilter filter, const TEnumFolder& node, const TWizardFolderFacts& facts, int depth) {
  const bool work = filter == TWizardFilter::WorkTopic;
  switch (node.Kind) {
    case fkTop0:
      return work ? fsGrey : fsCarrier;
    case fkTop1:
      return work ? fsCarrier : fsHidden;
    case fkFolder:
    case fkPersonal:
      if (work) {
        if (node.Kind != fkFolder) return fsCarrier;
        // A work topic must sit under the fkTop0 root and let the user add to it; otherwise it
        // stays a carrier.
        return facts.RootKind(node.Id) == fkTop0 && facts.CanAdd(node.Id) ? fsSelectable : fsCarrier;
      }
      return facts.RootKind(node.Id) == fkTop1 && facts.HomeUser(node.Id) == facts.Me && facts.CanAdd(node.Id)
                 ? fsSelectable
                 : fsCarrier;
    case fkBriefcase:
      return work ? fsCarrier : fsHidden;
    case fkProject:
      return ProjectInTopicState(filter, node, facts, depth);
    case fkScrapbook:
    case fkUserHome:
    case fkSearchResults:
      return work ? fsCarrier : fsHidden;
    default:
      return fsCarrier;
  }
}

}  // namespace wizard_rules

using namespace wizard_rules;

int32_t WizardFolderState(TWizardFilter filter, const TEnumFolder& node, const TWizardFolderFacts& facts) {
  if (filter == TWizardFilter::WorkTopic || filter == TWizardFilter::PersonalTopic)
    return TopicState(filter, node, facts, 0);
  switch (node.Kind) {
    case fkTop0:
    case fkTop1:
      return fsGrey;
    case fkProject:
    case fkScrapbook:
      return ProjectNodeState(node, facts);
    case fkBriefcase:
    case fkPersonal:
    case fkFolder:
      if (filter == TWizardFilter::Template) return fsCarrier;
      {
        const int32_t home = facts.HomeUser(node.Id);
        // My own folders are grey without asking for view rights; nobody's need CanView, and
        // another user's home gives a carrier whatever the rights.
        return home == facts.Me || (home == 0 && facts.CanView(node.Id)) ? fsGrey : fsCarrier;
      }
    default:
      return fsCarrier;
  }
}

// Id 0 never matches, so zero entries cannot claim a node. A duplicate id gives its first
// position; an absent one gives 16, which sorts after positions 0 to 15.
int RecentPosition(int32_t id, const std::array<int32_t, 16>& recent) {
  for (size_t i = 0; i < recent.size(); ++i)
    if (id != 0 && recent[i] == id) return static_cast<int>(i);
  return static_cast<int>(recent.size());
}

int32_t RecentProjectState(const TEnumFolder& node, const std::array<int32_t, 16>& recent,
                           const TWizardFolderFacts& facts) {
  if (RecentPosition(node.Id, recent) >= static_cast<int>(recent.size())) return fsHidden;
  return MineOrNobodys(node.Id, facts) && facts.CanModify(node.Id) ? fsSelectable : fsGrey;
}

// Page 5 returns to 4 when there are items or a template and otherwise skips to 3. Page 6 falls to
// the default and stays where it is.
int WizardBackPage(int page, bool itemsOrTemplate) {
  switch (page) {
    case 1:
    case 7:
      return 6;
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return itemsOrTemplate ? 4 : 3;
    default:
      return page;
  }
}

// 1023 bytes give "<1", 1024 give "1", 2560 (2.5) give "2" and 3584 (3.5) give "4".
std::string TemplateResourceSizeText(uint32_t bytes) {
  if (bytes < 1024) return "<1";
  // Halves go to the even number, as the default rounding of the FPU does.
  return fmt::format("{}", static_cast<int64_t>(std::nearbyint(bytes / 1024.0)));
}

int TemplateProgress(int64_t held, int64_t expected) {
  // Guards the division when nothing is expected. Past it, 5 of 8 is 62.5 and rounds to 62.
  if (expected <= 0) return 0;
  return static_cast<int>(std::nearbyint(static_cast<double>(held) / static_cast<double>(expected) * 100.0));
}

bool IsLiveBookmark(const TEnumBookmark& bookmark) {
  return (bookmark.Status & 0x01) != 0 && (bookmark.Status & 0x40) == 0;
}
bool IsLiveSnippet(const TEnumSnippet& snippet) { return (snippet.Flags & 0x80) == 0; }
// Either bit of 0x82 is enough to rule a resource out: 0x02 and 0x80 both fail.
bool IsLiveResource(const TEnumResource& resource) { return (resource.Flags & 0x82) == 0; }

std::vector<std::string> DefaultCategoryNames(const std::string& text) {
  if (text.empty())
    return {"Unknown", "Background Info", "Organizations", "Products", "Reference Sites", "Search Resources"};
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Trim only decides whether the line is blank; the name is stored with its outer spaces. A
    // text of nothing but blank lines gives an empty list, not the built-in six.
    if (!Trim(line).empty()) names.push_back(line);
    start = end + 1;
  }
  return names;
}

std::string BookmarksAddedText(int merged, int selected, int included) {
  return fmt::sprintf(
      "%d of %d bookmarks added to your new project (remaining %d bookmarks already included in project)", merged,
      selected, included);
}

// One name is quoted; two such as A and B read "Categories A,B", with no quotes and no space after
// the comma.
std::string CategoriesExistText(const std::vector<std::string>& names) {
  if (names.size() == 1) return fmt::sprintf("Category \"%s\" already exists in project", names.front());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  return fmt::sprintf("Categories %s already exists in project", joined);
}

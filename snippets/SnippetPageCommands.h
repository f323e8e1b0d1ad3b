// The commands of the snippet pages' pictures: caption and note, delete,
// copy or move of a snippet, the project's categories, and a category page
// by e-mail. A picture's id names the command ("snippet:delete?5,12").
//
// Every command works on the project the snippet manager is bound to and
// checks the user's right there first (6024 delete, 6025 copy or move,
// 6026 caption and note); a project locked by its author lets only the
// snippet's author and the project's creator change or delete a snippet.
// The server's answer comes back as a change of the client's replica.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class IBrowserEngine;
class QWidget;
class TBrowserClient;
class THooks;
class TSnippetManager;
struct TEnumSnippet;

inline constexpr uint16_t kSnippetDeleteRightMissing = 6024;
inline constexpr uint16_t kSnippetMoveRightMissing = 6025;
inline constexpr uint16_t kSnippetNoteRightMissing = 6026;
inline constexpr const char* kAuthorLocked = "This item is author locked against changes by the project creator";

// "Snippet [<right>] privilege required for project '<name>'" and the advice.
std::string SnippetPrivilegeText(const std::string& right, const std::string& projectName);

class TSnippetPageCommands {
 public:
  TSnippetPageCommands(std::function<TSnippetManager*()> manager, std::function<TBrowserClient*()> client);

  THooks* Hub = nullptr;               // mail (event 219) and the note dialog's links
  IBrowserEngine* Engine = nullptr;    // the note dialog's preview
  QWidget* Owner = nullptr;            // of the dialogs
  // The project categories dialog ("Project Categories") of the project.
  std::function<void(int32_t projectId)> EditCategories;
  // The site base of the home page, named in a mail's text.
  std::function<std::string()> HomeSiteBase;
  // An existing category was chosen for a copy or move: the box offers it
  // first at its next capture.
  std::function<void(int32_t categoryId)> CategoryChosen;
  // A refusal; unset: DoError.
  std::function<void(uint16_t code, const std::string& text)> Error;

  // The command of a picture's id; anything else does nothing.
  void Run(const std::string& pictureId);

  // True when the dialog's OK sent the change.
  bool AnnotateSnippet(int32_t categoryId, int32_t snippetId);
  void DeleteSnippet(int32_t categoryId, int32_t snippetId);
  void CopyOrMoveSnippet(int32_t categoryId, int32_t snippetId);
  void EmailCategory(int32_t categoryId);
  // The snippet's caption and note (the panes' and history's "Properties").
  bool EditSnippetProperties(const TEnumSnippet& snippet);

 private:
  TSnippetManager* Manager() const { return fManager ? fManager() : nullptr; }
  TBrowserClient* Client() const { return fClient ? fClient() : nullptr; }
  // The bound project's snippet of that id, or null.
  const TEnumSnippet* BoundSnippet(int32_t snippetId) const;
  bool LockedAgainstUser(const TEnumSnippet& snippet) const;
  // The right on the bound project's snippets; else the error with `code`.
  bool HasRight(uint8_t right, const char* rightName, uint16_t code) const;

  std::function<TSnippetManager*()> fManager;
  std::function<TBrowserClient*()> fClient;
};

// Turning dropped, selected or handed-over page data into a snippet: the
// capture state of the snippet box and its store step. The box's window,
// menus and dialogs reach it through TCapturePorts, so the whole capture runs
// headless in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/records/UserSettings.h"
#include "snippets/PageInfoNote.h"

struct TCaptureProject {
  int32_t Id = 0;  // 0: none
  std::string Name;
};

// The values a capture hands to the snippet manager's AddSnippet.
struct TSnippetToAdd {
  TCaptureProject Project;
  int32_t CategoryId = 0;  // -1 with NewCategoryName: a new category
  std::string NewCategoryName, Title, SourceUrl, Content, Note;
  uint32_t Colour = 0xFFFFFF;
  int Share = 0;  // percent 0..100, 255 for an unknown source
};

// Data offered by a drop on the box.
struct TCaptureDrop {
  bool HasHtmlFormat = false;
  std::string HtmlFormat;  // the "HTML Format" clipboard text
  bool HasText = false;
  std::string Text;
  std::string SourceTypeName, SourceLocation;
  // The drag started on a page of the program's own browser (`DragSourceUrl`).
  bool FromProgramPage = false;
  std::string DragSourceUrl;
};

// Work done on a worker thread: `work` runs there, then `done` on the
// caller's thread. Unset, both run at once on the caller's thread.
using TCaptureWorker = std::function<void(std::function<void()> work, std::function<void()> done)>;

struct TCapturePorts {
  std::function<bool(const TCaptureProject&)> CanAdd;  // the "add" right for snippets
  // The category dialog in its select mode; false on Cancel.
  std::function<bool(int32_t& category, std::string& newName, TCaptureProject& project)> ChooseCategory;
  std::function<bool(const std::string& question)> Confirm;  // Yes / No
  // The note dialog: title and note edited in place; false on Cancel.
  std::function<bool(std::string& title, std::string& note, const std::string& content)> EditCaptionAndNote;
  // Bytes of the category's page file; -1 when there is none.
  std::function<int64_t(const TCaptureProject&, int32_t category)> CategoryPageSize;
  std::function<std::string(const TCaptureProject&, int32_t category)> CategoryName;
  std::function<std::string(const std::string& sourceUrl)> DefaultNote;  // may be unset
  std::function<void(const TSnippetToAdd&)> AddSnippet;
  std::function<void(uint16_t code, const std::string& text)> Error;
  TCaptureWorker Worker;  // unset: cleaning runs on the calling thread
  // Takes what the capture will store into (the project, and the category
  // when it names one) before the questions; the check it returns, asked
  // after each answer, is false once any of it went meanwhile, the user told
  // so. Unset: nothing is checked.
  std::function<std::function<bool()>(const TCaptureProject&, int32_t category)> HoldTarget;
};

constexpr int kShareUnknownSource = 255;
constexpr int64_t kCategoryPageWarnBytes = 1048576;
inline constexpr const char* kUnknownSource = "[Unknown Source]";

// Rounded share of the page the selection copies, 0..100 (0 for an empty or
// unread page).
int ComputeSnippetShare(int selectionLength, int pageLength);

// "Snippet [add] privilege required for project '<name>'" and the advice.
std::string SnippetAddPrivilegeText(const std::string& projectName);

// Characters of plain text as the share counts them: CR LF as two blanks,
// trimmed.
int SelectionTextLength(const std::string& text);

class TSnippetCapture {
 public:
  explicit TSnippetCapture(TCapturePorts ports);

  void SetSettings(const TSnippetConfig& config, std::string metaTagList);
  void BindProject(TCaptureProject project) { Bound = std::move(project); }

  // A drop: keeps the data for the category menu; false when it offers
  // nothing to capture.
  bool Drop(const TCaptureDrop& drop);
  // The category menu after a drop: a category id, -1 "New Category...",
  // -2 "Other Projects...". `page` is what the host read of the drag's source
  // page (null when none).
  void CategoryMenuClick(int32_t tag, const TCapturePageFacts* page);
  // The selection of a page of the program's browser.
  void AddSelection(int32_t category, const std::string& rangeHtml, const std::string& rangeText,
                    const TCapturePageFacts& page);
  // Data handed over by another window; `project` null: the bound project.
  void AddSnippetContent(int32_t category, const std::string& sourceUrl, const TCaptureProject* project,
                         const std::string& sourceTypeName, const std::string& sourceLocation,
                         const std::string& title, int dataKind, const std::string& plainText,
                         const std::string& data);
  // A typed note without page data.
  void AddNoteSnippet();

  int32_t LastCategory = -1;
  TCaptureProject LastOtherProject;
  int32_t LastOtherCategory = -1;

 private:
  enum TDataKind : uint8_t { dkNone = 0, dkHtml = 1, dkText = 2 };

  bool CheckAddRight(const TCaptureProject& project, uint16_t code);
  bool Choose(int32_t& category, TCaptureProject& project);
  // The check of the target after a question (TCapturePorts::HoldTarget).
  std::function<bool()> HoldTarget(const TCaptureProject& project, int32_t category);
  // Parses and cleans the raw data (on the worker), then stores.
  void PrepareAndStore(bool parseHtmlFormat, const TCapturePageFacts* page, std::function<void()> after);
  void StoreSnippet(const TCapturePageFacts* page);

  TCapturePorts Ports;
  TCaptureProject Bound;
  TSnippetConfig Config;
  std::string MetaTagList;

  // The capture under way; each capture overwrites it.
  int32_t TargetCategory = 0;
  TCaptureProject TargetProject;
  std::string NewCategoryName;
  std::string RawData;
  uint8_t DataKind = dkNone;
  std::string Content, SourceUrl, Title;
  bool FromProgramPage = false;
  bool ShareUnknown = false;  // handed-over data: its page was not measured
  std::string SourceLocation, SourceTypeName, DragSourceUrl;
  int SelectionLength = 0;
  int PageLength = 0;
};

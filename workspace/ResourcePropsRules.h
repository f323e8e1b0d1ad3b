// The rules of the resource properties dialog that need no window: the
// caption by the resource's kind, the file name cleaned of the characters
// a file name cannot hold, which projects may take the resource, the field
// checks of OK in their order, the extension a name without one gets, and
// the type name and icon a renamed file takes.
//
// Rights are those for resources (permission category 3) of the project.
#pragma once

#include <cstdint>
#include <string>
#include "ui/forms/HelpContexts.h"

class TBrowserClient;
class TEnumFolder;
struct TEnumResource;

constexpr THelpContext kResourcePropsHelp = kHelpResourceProperties;
constexpr uint16_t kResourceAddAtOpenMissing = 6000;

// Flags of a resource record: a file of a QuickShare slot (either bit), a
// document template.
constexpr uint8_t kResourceQuickShareFlags = 0x01 | 0x04;
constexpr uint8_t kResourceTemplateFlag = 0x10;

// Field limits, in characters.
constexpr int kResourceDescriptionMax = 64;
constexpr int kResourceCategoryMax = 20;
constexpr int kResourceFileNameMax = 80;
// The type name's limit, in bytes (whole letters only).
constexpr size_t kResourceTypeNameMax = 80;

// The prompts of the empty boxes, which are no values.
constexpr const char* kResourceDescriptionPrompt = "< type a description >";

// "Template Properties", "QuickShare File Properties" or "Resource Properties".
std::string ResourceDialogCaption(uint8_t flags, bool quickShare);

// The name without the characters " * / : < > ? [ \ ] | and without CR LF
// pairs; control characters and letters beyond ASCII stay.
std::string CleanResourceFileName(const std::string& name);
// The description as one line: every CR LF pair taken out.
std::string OneLineDescription(const std::string& text);

// The extension of a name ("." and what follows the last dot of its last
// component); empty when it has none.
std::string FileNameExtension(const std::string& name);
// A name without an extension gets `startExtension`, or ".htm" when that
// is empty too.
std::string WithDefaultExtension(const std::string& name, const std::string& startExtension);

// "Resource [<right>] privilege required for project '<project>'" and the
// advice to ask the administrator.
std::string ResourcePrivilegeText(const std::string& right, const std::string& project);

// The state of a folder-tree node in the project box (ui/adapters/FolderAccess.h):
// the two roots grey; a project inside another user's home folder a
// carrier; a project selectable with the add right (new resource) or the
// modify right (stored one), else a carrier; the community folder
// selectable for a QuickShare file only; every other node a carrier.
int32_t ResourceProjectState(const TBrowserClient& client, const TEnumFolder& node, bool storedResource,
                             bool quickShare);
bool CanAddResources(const TBrowserClient& client, int32_t projectId);

// The control a failed check sends the focus to.
enum class TResourceField { None, Project, FileName, Description, Category };

struct TResourceFieldCheck {
  TResourceField Field = TResourceField::None;
  std::string Text;  // the error box's text
};

struct TResourceFieldValues {
  bool QuickShare = false;
  const TEnumFolder* Project = nullptr;  // the selected node, null for none
  bool ProjectSelectable = false;
  bool FileNameEditable = false;
  std::string FileName, Description, Category;
  bool CategoryShown = true;
};

// The checks of OK in order; the first failure, or Field None.
TResourceFieldCheck CheckResourceFields(const TResourceFieldValues& values);

// A file renamed to another extension takes that type's looks: its icon
// is cleared and rebuilt. ".txw" (any case) takes the project document's
// own icon; any other name the type the desktop's MIME database gives its
// extension (type name at most 80 bytes, cut between letters) and that
// type's small icon, or the desktop's plain file icon. Nothing is created
// on disk. Icons are PNG bytes.
void TakeFileTypeLooks(TEnumResource& resource, const std::string& fileName);
// The project document's icon as PNG bytes.
std::string DocumentIconPng();
// The text cut to at most `limit` bytes without splitting a letter.
std::string Utf8ByteLimit(const std::string& text, size_t limit);

inline bool IsQuickShareResource(uint8_t flags) { return (flags & kResourceQuickShareFlags) != 0; }

/*
 * Decides what a new document's file is called and whether the dialog's fields may be accepted.
 * Both functions work on plain strings and keep no state. The check stops at the first failing
 * field and returns that field with its message, so the dialog can show the text and move the
 * focus.
 */
#include "documents/NewDocumentRules.h"

#include <fmt/printf.h>

#include "core/FileUtils.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "platform/Paths.h"
#include "ui/adapters/ProjectCategoryProxies.h"

namespace {

// Category names the program keeps for itself.
constexpr const char* kReservedCategories[] = {"Unknown", "Unbookmarked navigation list"};

// The prompt must match exactly, so a prompt the user has altered by even one letter counts as
// typed text.
bool EmptyOrPrompt(const std::string& trimmed, const char* prompt) { return trimmed.empty() || trimmed == prompt; }

TNewDocumentCheck Failed(TNewDocumentField field, std::string text) { return {field, std::move(text)}; }

}  // namespace

std::string NewDocumentFileName(const std::string& typed) {
  const std::string name = Trim(typed);
  const std::string file = ExtractFileName(name);
  // The dot is sought in the file name alone, so one in a folder name does not count. "plan"
  // becomes "plan.txw", and "plan.v2" also becomes "plan.txw", because ".v2" is taken for an
  // extension.
  const size_t dot = file.rfind('.');
  if (dot != std::string::npos && file.substr(dot) == ".txw") return name;
  return ChangeFileExt(name, ".txw");
}

TNewDocumentCheck CheckNewDocumentFields(const std::string& fileName, const std::string& description,
                                         const std::string& category, int documentType) {
  const std::string name = Trim(fileName);
  // The document type only picks the wording here; a missing type is not refused.
  if (EmptyOrPrompt(name, kFileNamePrompt))
    return Failed(TNewDocumentField::FileName, documentType == kNewTypeTemplate ? "Enter a file name for the new template"
                                               : documentType == kNewTypeDocument
                                                   ? "Enter a file name for the new document"
                                                   : "Enter a file name");
  if (!IsValidFileName(name))
    return Failed(TNewDocumentField::FileName,
                  fmt::sprintf("Filenames cannot contain the following characters: %s", kForbiddenFileNameChars));
  if (EmptyOrPrompt(Trim(description), kDescriptionPrompt))
    return Failed(TNewDocumentField::Description, "Enter a description");
  const std::string typedCategory = Trim(category);
  if (EmptyOrPrompt(typedCategory, kCategoryPrompt))
    return Failed(TNewDocumentField::Category, "Choose an existing category, or type a new category name");
  for (const char* reserved : kReservedCategories)
    if (SameText(typedCategory, reserved))
      return Failed(TNewDocumentField::Category,
                    fmt::sprintf("Category name '%s' is reserved - choose another", typedCategory));
  // Field is None in a default result, which the dialog reads as a pass.
  return {};
}

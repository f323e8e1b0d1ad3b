// The rules of the new-document dialog's fields: the stored name of a new
// document or template, and the checks its OK runs before anything else.
#pragma once

#include <string>

inline constexpr const char* kFileNamePrompt = "< type filename here >";
inline constexpr const char* kDescriptionPrompt = "< type a description >";
inline constexpr const char* kDocumentTypeText = "Internal Project Document";
inline constexpr const char* kDocumentEditorText = "Inbuilt document editor";
// The characters no file name may hold, in the order the message lists them.
inline constexpr const char* kForbiddenFileNameChars = "/\\|<>*?\":[]";

// The dialog's document types.
constexpr int kNewTypeNone = 0;
constexpr int kNewTypeTemplate = 1;
constexpr int kNewTypeDocument = 2;

// The typed name, trimmed, with the extension ".txw" (an extension other
// than exactly ".txw" is replaced): "report.TXW" and "report.doc" give
// "report.txw".
std::string NewDocumentFileName(const std::string& typed);

enum class TNewDocumentField { None, FileName, Description, Category };
struct TNewDocumentCheck {
  TNewDocumentField Field = TNewDocumentField::None;
  std::string Text;  // the message of the first failing field
};
// The fields as typed (prompts count as empty), in the order they are
// checked: file name, description, category.
TNewDocumentCheck CheckNewDocumentFields(const std::string& fileName, const std::string& description,
                                         const std::string& category, int documentType);

/*
 * Works out what a resource's properties may hold from plain values: flags and texts come in, and
 * a caption, a cleaned name, an access state or the first failed check comes out. No function
 * keeps state between calls. The name helpers build on each other, since both the default
 * extension and the choice of a type's icon depend on what FileNameExtension finds.
 */
#include "workspace/ResourcePropsRules.h"

#include <QBuffer>
#include <QFile>
#include <QFileIconProvider>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <fmt/format.h>

#include "core/FileUtils.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "rpc/BrowserClient.h"
#include "workspace/PrivilegeText.h"
#include "ui/adapters/FolderAccess.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "workspace/BookmarkPropsRules.h"

namespace {

bool HasResourceRight(const TBrowserClient& client, int32_t projectId, uint8_t right) {
  return client.Permissions.HasRight(client.GetUserId(), projectId, pcResources, right);
}

// The result is empty for a null image and for a failed encoding alike, so callers cannot tell the
// two apart.
std::string PngBytes(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
  return bytes.toStdString();
}

}  // namespace

std::string ResourceDialogCaption(uint8_t flags, bool quickShare) {
  // The template flag is tested first, so a template keeps its caption even when quickShare is
  // true.
  if ((flags & kResourceTemplateFlag) != 0) return "Template Properties";
  return quickShare ? "QuickShare File Properties" : "Resource Properties";
}

std::string OneLineDescription(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Nothing takes the pair's place, so the words on either side of it are joined. A CR or LF on
    // its own is copied.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    line += text[i];
  }
  return line;
}

std::string CleanResourceFileName(const std::string& name) {
  static constexpr std::string_view kRefused = "\"*/:<>?[\\]|";
  std::string clean = OneLineDescription(name);
  // Erasing byte by byte cannot split a UTF-8 letter: the refused characters are ASCII, and the
  // bytes of longer letters are all 0x80 or above.
  std::erase_if(clean, [](char c) { return kRefused.find(c) != std::string_view::npos; });
  return clean;
}

std::string FileNameExtension(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: in "v1.2/readme" the dot is at 2 and the
  // slash at 4, so the result is empty. A final dot does count, so "notes." gives "." and
  // WithDefaultExtension adds nothing to it.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

std::string WithDefaultExtension(const std::string& name, const std::string& startExtension) {
  if (!FileNameExtension(name).empty()) return name;
  return name + (startExtension.empty() ? std::string(".htm") : startExtension);
}

std::string ResourcePrivilegeText(const std::string& right, const std::string& project) {
  return PrivilegeText("Resource", right, project);
}

bool CanAddResources(const TBrowserClient& client, int32_t projectId) {
  return HasResourceRight(client, projectId, prAdd);
}

int32_t ResourceProjectState(const TBrowserClient& client, const TEnumFolder& node, bool storedResource,
                             bool quickShare) {
  return ItemProjectState(client, node, pcResources, storedResource ? prModify : prAdd, quickShare);
}

TResourceFieldCheck CheckResourceFields(const TResourceFieldValues& v) {
  // A QuickShare file passes without a project, so Project may be null beyond this block.
  if (!v.QuickShare) {
    if (!v.Project || (v.Project->Kind != fkProject && v.Project->Kind != fkScrapbook))
      return {TResourceField::Project, "Select a destination project"};
    if (!v.ProjectSelectable)
      return {TResourceField::Project,
              "Use of the selected project requires additional access permissions\r\n\r\n"
              "If required, contact your Administrator with above details."};
  }
  if (v.FileNameEditable && !IsValidFileName(v.FileName))
    return {TResourceField::FileName, "Resource filename cannot include the following characters: / \\ | < > * ? \" :"};
  const std::string description = Trim(v.Description);
  if (description.empty() || description == kResourceDescriptionPrompt)
    return {TResourceField::Description, "Enter a description"};
  if (v.CategoryShown) {
    const std::string category = Trim(v.Category);
    if (category.empty() || category == kCategoryPrompt)
      return {TResourceField::Category, "Choose an existing category, or type a new category name"};
  }
  return {};
}

std::string Utf8ByteLimit(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[cut] is the first byte left out; while it continues a letter, the cut moves back to that
  // letter's start. With "aé" (61 C3 A9) and limit 2, text[2] is A9, so cut drops to 1 and "a"
  // remains.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string DocumentIconPng() {
  QFile icon(QStringLiteral(":/icons/docicon.png"));
  if (!icon.open(QIODevice::ReadOnly)) return {};
  return icon.readAll().toStdString();
}

void TakeFileTypeLooks(TEnumResource& resource, const std::string& fileName) {
  // Cleared first, so that the old type's icon does not survive when no new one can be made below.
  SetResourceIconBytes(resource, {});
  if (SameText(FileNameExtension(fileName), ".txw")) {
    SetResourceIconBytes(resource, DocumentIconPng());
    return;
  }
  // By name only: no file is made or read for its type.
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension);
  if (type.isValid()) resource.TypeText = Utf8ByteLimit(type.comment().toStdString(), kResourceTypeNameMax);
  QIcon icon;
  // The generic icon is the fallback for a theme without the exact one; if both are absent, the
  // icon stays null and the next line supplies the plain file icon.
  if (type.isValid()) icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
  if (!icon.isNull()) SetResourceIconBytes(resource, PngBytes(icon.pixmap(16, 16).toImage()));
}

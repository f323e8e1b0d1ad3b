// The record a project's new document goes up with, whether made from the
// template or saved from a document tab: "Project Document", stored as
// "ProjectPage.txw", flagged as a project document.
#pragma once

#include <cstdint>

#include "core/TimeUtils.h"
#include "core/records/EnumResources.h"
#include "core/records/ResourceFields.h"

inline constexpr const char* kProjectDocumentTitle = "Project Document";
inline constexpr const char* kProjectDocumentFileName = "ProjectPage.txw";
constexpr uint8_t kProjectDocumentFlags = 0xC0;

// Made by `author` now; the category is left for the server to choose.
inline TEnumResource NewProjectDocumentRecord(int32_t author) {
  TEnumResource resource;
  resource.Description = kProjectDocumentTitle;
  resource.FileName = kProjectDocumentFileName;
  SetAddedFileName(resource, kProjectDocumentFileName);
  resource.Flags = kProjectDocumentFlags;
  resource.CreatorId = author;
  resource.ModifierId = author;
  resource.Created = NowUTC();
  resource.CategoryId = -1;
  return resource;
}

// What the project-property operations take from and make of a project
// record: the properties a client may change, the research log book, the
// template of a new project and the status summary.
//
// Where the project record keeps the research log book (these fields are
// the server's to define; everything that reads or copies the log book goes
// through the functions below):
//   Text2   the log-book text
//   Extra3  the user who changed it last
//   Time4   when (UTC date-time)
// The two further settings a client keeps with the project and the server
// only stores are EditorId and Extra2.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/EnumProject.h"
#include "core/records/ProjectRecords.h"
#include "server/ServerCore.h"

// A project held from the server's cache for one change (null when the
// project is unknown), given back at the end of the scope.
class THeldProject {
 public:
  THeldProject(TServerCore& server, int32_t projectId) : fServer(server) {
    if (!fServer.GetProject(projectId, fProject)) fProject = nullptr;
  }
  ~THeldProject() {
    if (fProject) fServer.ReleaseProject(fProject);
  }
  THeldProject(const THeldProject&) = delete;
  THeldProject& operator=(const THeldProject&) = delete;
  explicit operator bool() const { return fProject != nullptr; }
  TEnumProject* operator->() const { return fProject; }
  TEnumProject& operator*() const { return *fProject; }

 private:
  TServerCore& fServer;
  TEnumProject* fProject = nullptr;
};

// Sets the log-book text with its editor and time, only when the text
// differs: an unchanged log book keeps who changed it last and when. True
// when it changed.
bool SetProjectLogBook(TEnumProject& project, const std::string& text, int32_t userId, double now);
// Copies the client-editable properties of `submitted` into `stored`: flags
// 0x01 and 0x20, name, description, keywords, folio and billing references,
// home page, the two client settings, the document list and the log book
// (SetProjectLogBook). The caller becomes the last modifier.
void CopyProjectProperties(TEnumProject& stored, const TEnumProject& submitted, int32_t userId, double now);
// The template a new project is made from: description, keywords, folio and
// billing references (in the record's four text fields, in that order), the
// categories, the stored resource size, the author and the flags.
void MakeProjectTemplate(const TEnumProject& project, TEnumProjectTemplate& out);
// The status summary: name, description, keywords, flags, change times,
// author, importing user and time, template project.
void MakeProjectStatus(const TEnumProject& project, TEnumProjectStatus& out);

// Placeholder definitions of the window's search and commands, so the
// window links; the commands' own file replaces this one.
#include "workspace/FProjects.h"

void TProjectsForm::btnSearchClick() {}
void TProjectsForm::btnSearchStopClick() {}
void TProjectsForm::btnSendClick() {}
void TProjectsForm::btnAddClick() {}
void TProjectsForm::btnDeleteClick() {}
void TProjectsForm::btnVerifyClick() {}
void TProjectsForm::rvOpenProjectKeyDown(int, Qt::KeyboardModifiers) {}
void TProjectsForm::menuProjectTreeviewPopup() {}
void TProjectsForm::miProjectDeleteClick() {}
void TProjectsForm::miProjectNewFolderClick() {}
void TProjectsForm::miProjectNewProjectClick() {}
void TProjectsForm::miProjectMoveClick() {}
void TProjectsForm::miProjectPropertiesClick() {}
void TProjectsForm::miProjectsOpenClick() {}
void TProjectsForm::miProjectsOpenNewWindowClick() {}
void TProjectsForm::miProjectsOpenSnippetSourceClick() {}
void TProjectsForm::miOpenSourceProjectClick() {}
void TProjectsForm::miOpenProjectsOpenClick() {}
void TProjectsForm::miOpenProjectsOpenNewWindowClick() {}
void TProjectsForm::miOpenProjectsSaveAsClick() {}
void TProjectsForm::SetSearchStatus(const std::string&) {}
void TProjectsForm::CancelSearchQuietly() {}
void TProjectsForm::ProjectSearchHook(int32_t, intptr_t, const std::string&) {}
void TProjectsForm::NetworkSearchHook(void*, int32_t, intptr_t, const std::string&) {}
void TProjectsForm::NewFolderHook(void*, int32_t, intptr_t, const std::string&) {}

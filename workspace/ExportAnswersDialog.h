// The export dialog as the projects window asks it: "Export Project as
// file" for a project of the client's tree, its choices handed back as the
// window's export answers. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class QWidget;
class TBrowserClient;
struct TExportAnswers;

// True on OK with the answers filled in; `smtpServer` is the outgoing mail
// server setting an e-mail export needs.
bool AskExportAnswers(QWidget* owner, TBrowserClient& client, int32_t projectId, const std::string& smtpServer,
                      TExportAnswers& answers);

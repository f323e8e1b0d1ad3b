#include "browser/viewer/PageEmail.h"

#include <fmt/format.h>

#include "browser/viewer/ViewerCommands.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/SendFileParams.h"
#include "core/ohooks.h"
#include "ui/forms/FBase.h"

namespace {

void FireMail(THooks& hub, TSendFileParams& job, const char* kind) {
  // A receiver that keeps the job moves it out before Fire returns.
  hub.Fire(hkSendEmail, reinterpret_cast<intptr_t>(&job), kind);
}

}  // namespace

TPageEmail::TPageEmail(IPageEmailPort& port, THooks& hub)
    : fPort(port), fHub(hub), fAlive(std::make_shared<bool>(true)) {}

TPageEmail::~TPageEmail() = default;

void TPageEmail::EmailLink() {
  const std::string url = fPort.HasCurrentTab() ? fPort.CurrentUrl() : std::string();
  if (url.empty()) {
    MessageDlg(kNoUrlToEmail, TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  TSendFileParams job;
  job.ParentWindow = fPort.WindowHandle();
  job.Subject = fPort.CurrentCaption();
  job.Text = fmt::format("See web link:\r\n{}\r\n", url);
  FireMail(fHub, job, "emaillink");
}

void TPageEmail::EmailPage() {
  if (!fPort.HasCurrentTab()) return;
  auto job = std::make_shared<TSendFileParams>();
  job->ParentWindow = fPort.WindowHandle();
  job->Subject = fPort.CurrentCaption();
  job->Text = fmt::format("Attached file is from web link:\r\n{}\r\n", fPort.CurrentUrl());
  THooks& hub = fHub;
  std::weak_ptr<bool> alive = fAlive;
  fPort.SaveDocuments([job, &hub, alive](bool, const IPageEmailPort::TDocuments& documents) {
    if (alive.expired()) return;
    // Freed here, not with the callback: files nobody took go at once.
    TSendFileParams mail = std::move(*job);
    // A document that could not be read is left out; the rest still go.
    for (const auto& [title, html] : documents)
      if (!html.empty()) mail.AddTextAttachment(SafeBaseName(title) + ".htm", html);
    FireMail(hub, mail, "emailpage");
  });
}

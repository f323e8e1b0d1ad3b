// A client API that keeps the export and import requests it is asked to
// send, with no server behind it: the tests play the server's part by
// handing the jobs the messages a server sends, in any order they like.
#pragma once

#include <QMessageBox>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "documents/exchange/OExportProject.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

namespace exchangetest {

struct TSentOp {
  std::string Name;  // "ExportProject", "ImportProject", "AsyncStep", "AsyncData", "AsyncCancel"
  uint32_t RequestId = 0;
  int32_t Number = 0;  // project id, parent id or the continue byte
  uint16_t Flags = 0;
  std::string Data;  // authorisation record, groups or the chunk
  std::vector<std::string> Texts;
};

class TScriptedClient : public TBrowserClient {
 public:
  void ExportProject(uint32_t data, int32_t projectid, double, uint16_t flags, const std::string& authblob,
                     const std::string& encryptpassword, const std::string& importusername,
                     const std::string& importpassword) override {
    Sent.push_back(
        {"ExportProject", data, projectid, flags, authblob, {encryptpassword, importusername, importpassword}});
  }
  void ImportProject(uint32_t data, int32_t parent, const std::string& groups, const std::string& password,
                     const std::string& title, const std::string& desc, uint16_t flags, const std::string& user,
                     const std::string& userPassword) override {
    Sent.push_back({"ImportProject", data, parent, flags, groups, {password, title, desc, user, userPassword}});
  }
  void AsyncStep(uint32_t requestId, uint8_t more) override {
    Sent.push_back({"AsyncStep", requestId, more, 0, {}, {}});
  }
  void AsyncData(uint32_t requestId, const std::string& data) override {
    Sent.push_back({"AsyncData", requestId, 0, 0, data, {}});
  }
  void AsyncCancel(uint32_t requestId) override { Sent.push_back({"AsyncCancel", requestId, 0, 0, {}, {}}); }

  std::vector<TSentOp> Of(const std::string& name) const {
    std::vector<TSentOp> out;
    for (const TSentOp& op : Sent)
      if (op.Name == name) out.push_back(op);
    return out;
  }
  std::vector<TSentOp> Sent;
};

// A client with the folder tree "Work" (1) > "Lens" (42) on a hub of its
// own, the jobs installed, and every reported error kept.
struct TScriptedJobs {
  static constexpr int32_t kLens = 42;

  TScriptedJobs() {
    InstallExportProjectJobs();
    SetGlobalErrorHandler([this](const TDoErrorRec& rec) { Errors.push_back(rec); });
    Client.SetHub(&Hub);
    AddNode(1, fkFolder, "Work", 0);
    AddNode(kLens, fkProject, "Lens", 1);
    Jobs = ExportProjectJobs(Client);
  }
  ~TScriptedJobs() {
    SetGlobalErrorHandler(nullptr);
    ClearModalAnswers();
  }
  void AddNode(int32_t id, uint8_t kind, const std::string& name, int32_t parent) {
    TEnumFolder* node = Client.Folders.AddNew();
    node->Id = id;
    node->Kind = kind;
    node->Name = name;
    node->ParentId = parent;
  }
  // A server message on the export (18) or import (19) channel.
  void Server(int32_t code, uint32_t requestId, const std::string& text = {}) {
    Client.SendMessage(code, static_cast<int32_t>(requestId), text);
  }
  static std::string Int32Text(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
  std::vector<uint16_t> ErrorCodes() const {
    std::vector<uint16_t> codes;
    for (const TDoErrorRec& e : Errors) codes.push_back(e.Code);
    return codes;
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TScriptedClient Client;
  TExportProjectJobs* Jobs = nullptr;
  std::vector<TDoErrorRec> Errors;
};

// Answers the next message box with `button`, keeping its text.
inline void AnswerBox(int button, std::string* text = nullptr) {
  AnswerNextModal([button, text](QDialog& form) {
    if (auto* box = qobject_cast<QMessageBox*>(&form); box && text) *text = box->text().toStdString();
    return button;
  });
}

}  // namespace exchangetest

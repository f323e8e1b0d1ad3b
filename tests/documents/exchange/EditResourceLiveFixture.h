// The resource edit manager against the server program on loopback: client
// A (its hub the main hub, as the program's is) and client B, each with a
// manager of its own, a project "Lens" in the Work folder, and a test
// launcher: a desktop entry registered as the default application of plain
// text that runs a given shell script on the local copy.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Compress.h"
#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "documents/crypt/EncryptedResource.h"
#include "documents/crypt/FDecryptURLPassword.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Paths.h"
#include "rpc/ReplicatedCollection.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

namespace editrestest {

using namespace testsupport;

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets the file's write time `seconds` from its current one.
inline void ShiftWriteTime(const std::string& path, int seconds) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += seconds;
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline std::string Compressed(const std::string& plain) {
  TMemoryStream in(plain), out;
  CompressStream(kCompressImplode, in, out);
  return out.TakeData();
}

// The compressed bytes enciphered with the password as an upload carries them.
inline std::string Enciphered(const std::string& compressed, const std::string& password) {
  const std::string plain = JoinPath(TempDir(), "test-compressed.bin");
  PutFile(plain, compressed);
  std::string out;
  if (!EncipherResourceFile(plain, password, out)) return {};
  std::string bytes = FileText(out);
  std::remove(out.c_str());
  return bytes;
}

// Stores content (already compressed or enciphered) under the record (a new
// resource when its id is 0, else new content of that one) through the
// upload requests themselves; the id the server gave it, 0 when refused.
inline int32_t UploadRecord(TLiveClient& c, int32_t project, TEnumResource record, const std::string& bytes) {
  record.Size = static_cast<int32_t>(bytes.size());
  const uint32_t id = NextRequestId();
  const size_t before = c.Api.Messages.size();
  c.Api.ResourcePut(id, project, RecordText(record), {}, 0);
  auto seen = [&](int32_t code) {
    for (size_t i = before; i < c.Api.Messages.size(); ++i)
      if (c.Api.Messages[i].Code == code && c.Api.Messages[i].Value == static_cast<int32_t>(id)) return true;
    return false;
  };
  EXPECT_TRUE(Pump([&] { return seen(0x8010); }));
  for (size_t at = 0; at < bytes.size(); at += 4096) c.Api.AsyncData(id, bytes.substr(at, 4096));
  c.Api.AsyncData(id, "");
  EXPECT_TRUE(Pump([&] { return seen(0x0F10); }));
  int32_t stored = 0;
  for (size_t i = before; i < c.Api.Messages.size(); ++i)
    if (c.Api.Messages[i].Code == 0x0F10 && c.Api.Messages[i].Text.size() == 4)
      std::memcpy(&stored, c.Api.Messages[i].Text.data(), 4);
  return stored;
}

// Stores content (already compressed or enciphered) as a new resource of
// the project; the id the server gave it.
inline int32_t UploadResource(TLiveClient& c, int32_t project, const std::string& name, const std::string& fileName,
                              const std::string& bytes, uint8_t flags = 0) {
  TEnumResource record;
  record.Description = name;
  record.FileName = fileName;
  SetAddedFileName(record, fileName);
  record.Flags = flags;
  // The uploading user is its author, as the window's uploads say.
  record.CreatorId = record.ModifierId = c.UserId;
  return UploadRecord(c, project, record, bytes);
}

// The content the server keeps for a resource, as a plain download.
inline std::string DownloadResource(TLiveClient& c, int32_t project, int32_t id) {
  const uint32_t request = NextRequestId();
  const size_t before = c.Api.Messages.size();
  c.Api.ResourceGet(request, project, id, 0);
  std::string content;
  size_t next = before;
  bool done = false;
  Pump([&] {
    for (; next < c.Api.Messages.size(); ++next) {
      const TLiveMsg& m = c.Api.Messages[next];
      if (m.Value != static_cast<int32_t>(request) || (m.Code & 0xFF) != chResourceDownload) continue;
      if ((m.Code & 0xFF00) == 0x0B00) return done = true;
      content += m.Text;
      const bool more = (m.Code & mcMoreChunks) != 0;
      c.Api.AsyncStep(request, more ? 1 : 0);
      if (!more) return done = true;
    }
    return false;
  });
  return content;
}

// The plain content of stored bytes (deciphered with the password, expanded).
inline std::string PlainContent(const std::string& stored, const std::string& password = {}) {
  const std::string transfer = JoinPath(TempDir(), "test-stored.bin");
  PutFile(transfer, stored);
  std::string source = transfer, deciphered;
  if (DecipherResourceFile(transfer, password, deciphered) == TResourceDecipher::Deciphered) source = deciphered;
  const std::string out = JoinPath(TempDir(), "test-plain.bin");
  TDoErrorRec error;
  if (!ExpandTransfer(source, out, out, {}, error)) return "<" + error.Text + ">";
  return FileText(out);
}

// A default application for a MIME type whose command is `script` on the file.
class TTestLauncher {
 public:
  TTestLauncher() {
    fRoot = JoinPath(DataDir(), "launcher");
    ForceDirectories(JoinPath(fRoot, "data/applications"));
    ForceDirectories(JoinPath(fRoot, "config"));
    setenv("XDG_CONFIG_HOME", JoinPath(fRoot, "config").c_str(), 1);
    setenv("XDG_DATA_HOME", JoinPath(fRoot, "data").c_str(), 1);
  }
  // Registers a script (its body after "#!/bin/sh") for the type; a missing
  // program when `program` names one that is not there.
  void Install(const std::string& body, const std::string& mime = "text/plain", const std::string& program = {}) {
    const std::string script = JoinPath(fRoot, "editor.sh");
    PutFile(script, "#!/bin/sh\n" + body + "\n");
    ::chmod(script.c_str(), 0700);
    PutFile(JoinPath(fRoot, "data/applications/cvtest-editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Test editor\nExec=" + (program.empty() ? script : program) +
                  " %f\nMimeType=" + mime + ";\n");
    fInstalled = true;
    WriteDefaults();
  }
  // Folders open in a test program too: it writes the folder it was given
  // to Opened() and ends.
  void OpensFolders() {
    const std::string script = JoinPath(fRoot, "folders.sh");
    PutFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + Opened() + "'\n");
    ::chmod(script.c_str(), 0700);
    PutFile(JoinPath(fRoot, "data/applications/cvtest-folders.desktop"),
            "[Desktop Entry]\nType=Application\nName=Test folders\nExec=" + script + " %f\nMimeType=inode/directory;\n");
    fFolders = true;
    WriteDefaults();
  }
  std::string Opened() const { return JoinPath(fRoot, "opened-folder"); }
  // The script appends a line and exits.
  void Appending() { Install("printf 'edited by the test editor\\n' >> \"$1\""); }
  // The script leaves the file alone and exits at once: a running instance took it.
  void HandingOver() { Install("exit 0"); }
  // The script keeps running until the marker file exists (at most a
  // minute), then runs `then` (shell commands; "$1" is the file).
  void Waiting(const std::string& then = {}) {
    std::remove(Marker().c_str());
    Install("i=0; while [ ! -e '" + Marker() + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n" + then);
  }
  // The script hands the file to an instance already running and exits at
  // once: a process of its own that holds the file open (Holding() exists
  // while it does) until the marker file exists.
  void HandingOverToHolder() {
    std::remove(Marker().c_str());
    std::remove(Holding().c_str());
    Install("( exec 3<\"$1\"; : > '" + Holding() + "'; i=0; while [ ! -e '" + Marker() +
            "' ] && [ $i -lt 600 ]; do sleep 0.1 3<&-; i=$((i+1)); done; exec 3<&-; rm -f '" + Holding() +
            "' ) </dev/null >/dev/null 2>&1 &");
  }
  std::string Marker() const { return JoinPath(fRoot, "release"); }
  std::string Holding() const { return JoinPath(fRoot, "holding"); }
  void Release() { PutFile(Marker(), "x"); }

 private:
  void WriteDefaults() {
    std::string list = "[Default Applications]\n";
    if (fInstalled)
      for (const char* type : {"text/plain", "image/bmp", "application/x-shellscript", "text/x-csrc"})
        list += std::string(type) + "=cvtest-editor.desktop\n";
    if (fFolders) list += "inode/directory=cvtest-folders.desktop\n";
    PutFile(JoinPath(fRoot, "config/mimeapps.list"), list);
  }
  std::string fRoot;
  bool fInstalled = false, fFolders = false;
};

// Every question asked, by its text, answered from a script of answers.
struct TAnswers {
  std::vector<std::string> Asked;
  void Next(int answer) {
    AnswerNextModal([this, answer](QDialog& form) {
      if (auto* box = dynamic_cast<QMessageBox*>(&form)) Asked.push_back(box->text().toStdString());
      return answer;
    });
  }
  // The change question's answer with its check box set.
  void NextWithCheck(int answer, bool checked) {
    AnswerNextModal([this, answer, checked](QDialog& form) {
      auto& box = dynamic_cast<QMessageBox&>(form);
      Asked.push_back(box.text().toStdString());
      Checks.push_back(box.checkBox() ? box.checkBox()->text().toStdString() : std::string());
      if (box.checkBox()) box.checkBox()->setChecked(checked);
      return answer;
    });
  }
  std::vector<std::string> Checks;  // the check box of each such question; empty: none
  void Password(const std::string& password) {
    AnswerNextModal([this, password](QDialog& form) {
      auto& dialog = dynamic_cast<TDecryptURLPasswordForm&>(form);
      Asked.push_back("password");
      dialog.editPassword->setText(QString::fromStdString(password));
      return int(QDialog::Accepted);
    });
  }
  void CancelPassword() {
    AnswerNextModal([this](QDialog&) {
      Asked.push_back("password");
      return int(QDialog::Rejected);
    });
  }
};

class EditResourceLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Server = new TServerProcess(JoinPath(DataDir(), "edit-resource-live-server"));
    if (!Server->Start()) return;
    TLiveClient admin;
    if (!admin.ConnectAndCreateAdministrator(Server->Address(), "ann", "annpw")) return;
    admin.NewAccount("bob", "bobpw");
    Ready = true;
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }

  void SetUp() override {
    if (!Ready) GTEST_SKIP() << "no live server";
    SetGlobalErrorHandler([this](const TDoErrorRec& error) { Errors.push_back(error); });
    ASSERT_TRUE(A.ConnectAndLogon(Server->Address(), "ann", "annpw"));
    ASSERT_TRUE(B.ConnectAndLogon(Server->Address(), "bob", "bobpw"));
    A.Api.User.Id = A.UserId;
    B.Api.User.Id = B.UserId;
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    Project = A.NewProject("Lens " + test);
    ASSERT_GT(Project, 0);
    for (uint8_t category : {uint8_t(pcProjectAccess), uint8_t(pcResources)})
      ASSERT_TRUE(A.Grant(B.UserId, Project, category, prAll));
  }
  void TearDown() override {
    if (!Ready) return;
    A.Api.EditResources.SetWork(nullptr);
    B.Api.EditResources.SetWork(nullptr);
    if (ListA) A.Api.Resources.Release(ListA);
    if (ListB) B.Api.Resources.Release(ListB);
    A.Disconnect();
    B.Disconnect();
    SetMainHub(nullptr);
    SetGlobalErrorHandler(nullptr);
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
  }

  // The managers, made while `main`'s hub is the main hub.
  void StartManagers(TLiveClient& main) {
    SetMainHub(&main.Hub());
    A.Api.EditResources.SetWork(std::make_unique<TEditResourcesManager>(A.Api));
    B.Api.EditResources.SetWork(std::make_unique<TEditResourcesManager>(B.Api));
  }
  TEditResourcesManager& MA() { return *TEditResourcesManager::Of(A.Api); }
  TEditResourcesManager& MB() { return *TEditResourcesManager::Of(B.Api); }

  // A's folder tree loaded, so that "Lens" is a work project A knows; B's
  // tree gets A's node (its own replicas listen on the main hub, A's).
  void LoadFolderTree() {
    A.Api.Folders.SetActive(true, A.Api.GetCacheFileName(0, "folders"));
    ASSERT_TRUE(Pump([&] { return A.Api.Folders.FindById(Project) != nullptr; }));
    B.Api.Folders.AddCopy(*A.Api.Folders.FindById(Project));
  }

  // Stores content (already compressed or enciphered) as a new resource
  // through the upload requests themselves; the record as the server keeps it.
  TEnumResource Store(TLiveClient& c, const std::string& name, const std::string& fileName, const std::string& bytes,
                      uint8_t flags = 0) {
    return Listed(c, UploadResource(c, Project, name, fileName, bytes, flags));
  }
  // The record of the project's list of the main hub's client.
  TEnumResource Listed(TLiveClient& c, int32_t id) {
    TEnumResources2*& list = &c == &A ? ListA : ListB;
    if (!list) c.Api.Resources.Acquire(Project, list);
    // The list keeps every revision of a resource: the latest counts.
    auto latest = [&]() -> const TEnumResource* {
      const TEnumResource* found = nullptr;
      for (int i = 0; i < list->Count(); ++i) {
        const TEnumResource* r = list->GetItem(i);
        if (r->Id == id && (!found || r->Revision >= found->Revision)) found = r;
      }
      return found;
    };
    EXPECT_TRUE(Pump([&] { return latest() != nullptr; })) << "resource " << id << " listed";
    const TEnumResource* found = latest();
    return found ? *found : TEnumResource{};
  }
  // The content the server keeps, as a plain download.
  std::string Stored(TLiveClient& c, int32_t id) { return DownloadResource(c, Project, id); }
  static std::string Plain(const std::string& stored, const std::string& password = {}) {
    return PlainContent(stored, password);
  }
  // Whether the server holds the resource locked: a fresh list of the
  // project read from the server (a list kept open may meet the lock's
  // updates in another order than the server made them).
  bool LockedOnServer(int32_t id) {
    TEnumResources2 fresh(TReplicaContext{&A.Api, &A.Hub(), nullptr, nullptr});
    fresh.SetProject(Project, {});
    const bool read = Pump([&] { return fresh.IsComplete(); });
    const TEnumResource* record = fresh.FindById(id, 0);
    const bool locked = read && record && (record->Flags & rfLocked) != 0 && record->LockedBy != 0;
    fresh.SetProject(0, {});
    return locked;
  }
  bool HasError(uint16_t code, const std::string& part = {}) const {
    for (const TDoErrorRec& e : Errors)
      if (e.Code == code && e.Text.find(part) != std::string::npos) return true;
    return false;
  }
  bool Told(const std::string& part) const { return HasError(0, part); }

  static inline TServerProcess* Server = nullptr;
  static inline bool Ready = false;
  TLiveClient A, B;
  int32_t Project = 0;
  TEnumResources2* ListA = nullptr;
  TEnumResources2* ListB = nullptr;
  std::vector<TDoErrorRec> Errors;
  TTestLauncher Launcher;
  TAnswers Answers;
};

constexpr const char* kNotes = "line one\nline two\n";
constexpr const char* kEditedLine = "edited by the test editor\n";

}  // namespace editrestest

// One outgoing mail as the program's parts describe it before anyone sends
// it: sender, To, CC and BCC recipients in order, subject, text, attached
// files, the signature file the composer preselects and the window that
// owns the mail dialogs.
//
// A part that mails something fills one and fires it on the main hub as
// event 219 (hkSendEmail) with a pointer to it as Data and a text naming
// the origin. The delivery is synchronous: a receiver that keeps the mail
// moves it out (the job is movable, not copyable), which hands it the
// attachments too; whatever is left in the sender's object when the event
// returns is freed there. Attachments marked delete-after-send are deleted
// with the object that holds them, so a mail nobody took leaves no files.
//
// Attachments made from texts are written into the private temporary
// folder (TempDir) under a safe base name, created exclusively; the name
// shown in the mail is that base name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSendFilePerson {
  std::string Name;
  std::string Address;
  friend bool operator==(const TSendFilePerson&, const TSendFilePerson&) = default;
};

struct TSendFileObj {
  std::string Path;         // the file attached
  std::string DisplayName;  // the name the mail shows
  bool DeleteAfterSend = false;
};

class TSendFileParams {
 public:
  TSendFileParams() = default;
  ~TSendFileParams();
  TSendFileParams(TSendFileParams&& other) noexcept;
  TSendFileParams& operator=(TSendFileParams&& other) noexcept;
  TSendFileParams(const TSendFileParams&) = delete;
  TSendFileParams& operator=(const TSendFileParams&) = delete;

  void SetFrom(const std::string& name, const std::string& address) { fFrom = {name, address}; }
  void AddTo(const std::string& name, const std::string& address) { fTo.push_back({name, address}); }
  void AddCC(const std::string& name, const std::string& address) { fCC.push_back({name, address}); }
  void AddBCC(const std::string& name, const std::string& address) { fBCC.push_back({name, address}); }
  void AddAttachment(const std::string& path, const std::string& displayName, bool deleteAfterSend);
  // Writes the bytes into a new file of the temporary folder named after
  // `name` (reduced to one safe path component) and attaches it, to be
  // deleted after sending. False (and nothing attached) when the file
  // cannot be made or written.
  bool AddTextAttachment(const std::string& name, const std::string& bytes);
  // Deletes every attached file marked delete-after-send.
  void DeleteTempFiles();

  const TSendFilePerson& From() const { return fFrom; }
  const std::vector<TSendFilePerson>& To() const { return fTo; }
  const std::vector<TSendFilePerson>& CC() const { return fCC; }
  const std::vector<TSendFilePerson>& BCC() const { return fBCC; }
  const std::vector<TSendFileObj>& Attachments() const { return fAttachments; }

  std::string Subject;
  std::string Text;
  std::string SignatureFile;  // empty: the composer's default
  uintptr_t ParentWindow = 0; // the window owning the mail dialogs

 private:
  TSendFilePerson fFrom;
  std::vector<TSendFilePerson> fTo, fCC, fBCC;
  std::vector<TSendFileObj> fAttachments;
};

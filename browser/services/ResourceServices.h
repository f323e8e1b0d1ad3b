// The main window's resource services: a file uploaded as a resource of a
// project after its properties dialog, "New Document" (from a template the
// server copies, or a blank document uploaded), the program's own file-type
// handlers registered with the resource manager, and the import wizard's
// starting folder. The dialogs and the resource manager's transfers are
// reached through the two interfaces below. GUI thread only.
//
// Files made here for an upload lie in the private temporary folder under
// a name made from the resource's name as one safe file name, created
// exclusively (a name taken gets a number).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/records/EnumResources.h"
#include "documents/exchange/ExtHandlerRec.h"

class TBrowserClient;

constexpr uint16_t kUploadFailed = 5091;
constexpr const char* kUploadFailedText = "Unable to upload file '%s'";
constexpr uint16_t kNewDocumentRightMissing = 6003;
constexpr uint16_t kSaveResourceRightMissing = 6042;
constexpr uint16_t kDownloadFailed = 5085;
constexpr uint16_t kChatResourceRightMissing = 6043;
constexpr uint16_t kChatFileFailed = 5027;
constexpr const char* kChatFileFailedText = "Unable to create file \"%s\" for chat session (%s)";
constexpr uint32_t kChatUploadFlags = 0x82;
constexpr const char* kDownloadFailedText =
    "Cannot download %s from %s\r\n\r\nConnection with server could not be established or the server was unable "
    "to retrieve the requested file";
constexpr uint32_t kSavedPageUploadFlags = 130;
inline constexpr const char* kResourceRightMissingText =
    "Resource [%s] privilege required for project '%s'\r\n\r\nIf required, contact your Administrator with above "
    "details.";
constexpr const char* kEditorNotInstalled = "Document Editor is not properly installed";
constexpr uint32_t kBlankDocumentUploadFlags = 194;
constexpr uint8_t kNewDocumentFlags = 0x40;

// The program's own file-type handlers (documents/exchange/ExtHandlerRec.h):
// modes 3 edit and view, 2 view; kind 1 the document editor, 2 a browser
// tab, 3 an image.
// "txw" (1, 3); "htm", "html", "mht", "asp" (2, 2); "gif", "jpg", "jpeg", "png" (3, 2).
const std::vector<TExtHandlerRec>& OwnExtHandlers();

// What the "New Document or Template" dialog hands back on OK.
struct TNewDocumentChoice {
  int Kind = 1;            // 2: a template
  int32_t TemplateId = 0;  // the template resource (kind 2)
  std::string Name, Title;
  std::string TypeText;
  std::string CategoryText;
  std::string Password;  // the new document is stored enciphered with it (empty: plain)
};

// What the resource manager knows of a URL's content: its type and the
// file extension (with its ".", empty when unknown).
struct TUrlFileType {
  std::string ContentType;
  std::string Extension;
};

// The properties dialog's "save as web archive" check box.
struct TArchiveOption {
  bool Shown = false;
  bool Checked = false;
};

// A page or link to store as a resource: its URL, referrer, the name the
// caller proposes, the page's bytes when the caller has them, whether the
// "Save Page as Project Resource..." item asked, and the description the
// page gives (its META lines; empty: the name describes it).
struct TUrlToSave {
  std::string Url, Referrer, Name;
  const std::string* PageBytes = nullptr;
  bool FromSaveAsResourceItem = false;
  std::string Description;
};

// A saved page's description: its META "description" and a line "name:
// content" for every name of the comma-separated list the page has META
// content for, each ended by CR LF; empty when it has none of them.
std::string SavedPageDescription(const std::function<std::string(const std::string& name)>& metaText,
                                 const std::string& metaTagList);

class IResourceDialogs {
 public:
  virtual ~IResourceDialogs() = default;
  // The resource properties dialog for a new resource; on OK the project,
  // type text and category (a negative id: a new category by its name).
  // `sourceFile` is the file the caller uploads; empty, the user may choose
  // one in the dialog, and it comes back there. `password` (when given)
  // gets the password typed for the resource (empty: none).
  virtual bool EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText,
                               int32_t& categoryId, std::string& categoryName, TArchiveOption& archive,
                               std::string& sourceFile, std::string* password = nullptr) = 0;
  virtual bool NewDocument(int32_t projectId, TEnumResource& resource, TNewDocumentChoice& choice) = 0;
  virtual void Information(const std::string& text) = 0;
  // A stored resource's properties, its file name editable or not. True on
  // OK with the dialog's record and its category box's text. A port
  // without the dialog reports no change.
  virtual bool EditResourceProperties(int32_t /*projectId*/, TEnumResource& /*resource*/, bool /*fileNameEditable*/,
                                      std::string& /*categoryText*/) {
    return false;
  }
};

class IResourceManager {
 public:
  virtual ~IResourceManager() = default;
  // False when the upload cannot start. With a password the resource is
  // stored enciphered.
  virtual bool UploadFile(int32_t projectId, const std::string& file, const std::string& typeText, uint32_t flags,
                          const TEnumResource& resource, const std::string& categoryName,
                          const std::string& password = {}) = 0;
  // False when the URL's type cannot be had.
  virtual bool GetURLFileType(const std::string& url, TUrlFileType& type) = 0;
  // The manager fetches the URL and stores it; false when that cannot start.
  virtual bool UploadURL(int32_t projectId, const std::string& url, const std::string& typeText,
                         const TEnumResource& resource, const std::string& categoryName,
                         const std::string& password = {}) = 0;
  virtual void ClearExtHandlers() = 0;
  virtual void RegisterExtHandler(const TExtHandlerRec& handler) = 0;
};

class TResourceServices {
 public:
  struct TDeps {
    TBrowserClient& Client;
    IResourceDialogs& Dialogs;
    IResourceManager& Manager;
    std::function<bool()> DocumentEditorAvailable;
    // The category of the Resources pane's current resource; -1: none.
    std::function<int32_t()> CurrentResourceCategory;
    // The program's blank document.
    std::function<std::string()> BlankDocument;
    // The current browser tab's page saved as a web archive into the file;
    // `done` runs once with false without a browser tab or when it could
    // not be saved.
    std::function<void(const std::string& file, std::function<void(bool ok)> done)> SavePageArchive;
  };

  explicit TResourceServices(TDeps deps);

  // True when the upload started.
  bool UploadFileAsResource(int32_t projectId, const std::string& file, int32_t categoryId);
  // True when a clone was asked for or an upload started.
  bool NewDocument();
  void RegisterExtHandlers();
  // A page or link stored as a resource of the open project after its
  // properties dialog; true when a transfer started. Failures report 6042
  // (no add right, nothing shown) or 5085.
  bool SaveUrlAsResource(const TUrlToSave& source);
  // The chat text as a resource "Chat <date>.txt" of the project after its
  // properties dialog; the file goes with the job (flags 0x82). Failures:
  // 6043 (no add right), 5027 (no temporary file), "Unable to save chat session".
  bool SaveChatAsResource(int32_t projectId, const std::string& text);
  // The current page as a web archive ".mht" uploaded once saved; 0 when
  // that began (a later failure reports 5085 itself), 1 on failure (the
  // file stays only when it was saved but not uploaded).
  int SavePageAsArchive(int32_t projectId, const std::string& typeText, TEnumResource resource,
                        const std::string& categoryName, const std::string& password);
  // Request ids of template copies asked for and not answered.
  const std::vector<uint32_t>& PendingClones() const { return fPendingClones; }
  // An answer came (the projects hook's 0x88): true when it was ours.
  bool CloneAnswered(uint32_t requestId);
  // Log-off: no answer to an earlier request is awaited any more.
  void ClearPendingClones() { fPendingClones.clear(); }

 private:
  bool MayAddResources(int32_t projectId, uint16_t errorCode);
  bool UploadBlankDocument(const TEnumResource& resource, const TNewDocumentChoice& choice);
  bool CloneTemplate(TEnumResource resource, const TNewDocumentChoice& choice);

  TDeps fDeps;
  std::vector<uint32_t> fPendingClones;
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);  // for the archive's late answer
};

// The name a saved URL is stored under: the proposed name (its first 80
// characters, "." made "_") or the title the URL gives, with the URL's
// extension when known.
std::string SavedResourceFileName(const std::string& name, const std::string& url, const std::string& extension);
// "Cannot download ..." for a URL: its path and extra part ("..." and the
// last 41 characters when longer than 40) from its host ("location" when none).
std::string DownloadFailedText(const std::string& url);

// The list holds a resource that is neither marked (flag 2) nor uncounted
// (0x80): the Explorer bar shows its resources part only then.
bool HasVisibleResources(const TEnumResources* resources);

// The import wizard's starting folder: "Projects.QDL/Exports/" in the data
// folder.
std::string DefaultImportFolder();
// A new empty file in the private temporary folder named after `name`
// (one safe file name, at most 100 bytes) with `extension`; empty on failure.
std::string NewTempFileFor(const std::string& name, const std::string& extension);
// The bytes as the whole file (created or replaced); false when not all were written.
bool WriteWholeFile(const std::string& file, const std::string& bytes);

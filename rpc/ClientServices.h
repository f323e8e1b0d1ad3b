// Services the client API owns beside the protocol: resource editing,
// project export and import, shared files and the search settings.
//
// Each service is created and freed with the client (rpc/BrowserClient.h)
// and takes the server messages of its channels before they are fired on
// the client's hub. The work behind a service lives in a higher library
// (the resource edit manager, the export jobs): a manager that fills the
// service's slot, made for each client by the factory the program (or a
// test) installs, and freed before the rest of the client. Without one a
// service only claims its channels. The shared-files service is
// rpc/SharedFiles.h.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class IBrowserClient;
class TBrowserClient;
struct TEnumResource;

// The manager behind a service: it gets the service's server messages.
class TServiceWork {
 public:
  virtual ~TServiceWork() = default;
  virtual void Receive(int32_t code, int32_t value, const std::string& text) = 0;
};
// Makes the manager of a service for a client; empty: none.
using TServiceFactory = std::function<std::unique_ptr<TServiceWork>(TBrowserClient&)>;

// An icon as 32-bit ARGB pixels, row by row; width and height 0 when empty.
struct TResourceIcon {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

class TClientService {
 public:
  virtual ~TClientService() = default;
  // Whether a server message with this code belongs to the service.
  bool Takes(int32_t code) const;
  // A message of one of its channels, handed to the manager; also fired on
  // the hub afterwards.
  virtual void Receive(int32_t code, int32_t value, const std::string& text);
  // The manager in the slot (null: none); setting one frees the one before.
  TServiceWork* Work() const { return fWork.get(); }
  void SetWork(std::unique_ptr<TServiceWork> work);

 protected:
  explicit TClientService(std::initializer_list<int32_t> channels) : fChannels(channels) {}
  // Fills the slot from the factory when one is installed.
  void MakeWork(const TServiceFactory& factory, TBrowserClient& client);

 private:
  std::vector<int32_t> fChannels;
  std::unique_ptr<TServiceWork> fWork;
};

// Resource downloads, uploads and edits: the download and upload channels.
class TEditResources : public TClientService {
 public:
  TEditResources();
  // The icon image stored with a resource (its PNG icon field), as a new
  // object the caller owns; empty when the record has none or it is not a
  // picture of at most 256 x 256 pixels, and views draw their standard
  // resource image.
  std::unique_ptr<TResourceIcon> ResourceIcon(const TEnumResource& resource) const;
  // The factory of the edit manager every client made afterwards gets.
  static void InstallFactory(TServiceFactory factory);
  // The client fills the slot when it is made (rpc/BrowserClient.cpp).
  void MakeWorkFor(TBrowserClient& client);
};

// What runs the project exports and imports (documents/exchange/): it takes
// the messages of the export and import channels.
class IExportProjectJobs {
 public:
  virtual ~IExportProjectJobs() = default;
  virtual void Receive(int32_t code, int32_t value, const std::string& text) = 0;
};

// Project exports and imports: the export and import job channels. The jobs
// live above this library; the program (or a test) installs the factory
// that makes them, and each client makes its own when first asked.
class TExportProjects : public TClientService {
 public:
  using TFactory = std::function<std::unique_ptr<IExportProjectJobs>(TBrowserClient&)>;
  explicit TExportProjects(TBrowserClient& client);
  ~TExportProjects() override;
  static void SetFactory(TFactory factory);
  // The client's jobs; null when no factory is installed.
  IExportProjectJobs* Jobs();
  void Receive(int32_t code, int32_t value, const std::string& text) override;

 private:
  TBrowserClient& fClient;
  std::unique_ptr<IExportProjectJobs> fJobs;
};


/*
 * Routes server messages to the managers behind the client's services and decodes resource icons.
 * A service claims messages by the low byte of the code and passes them to its manager, dropping
 * them when there is none. The factories are shared by all clients: an edit manager is made when
 * MakeWorkFor is called, export jobs at the first call of Jobs.
 */
#include "rpc/ClientServices.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <utility>

#include "core/HookIds.h"
#include "core/records/ResourceFields.h"
#include "rpc/BrowserClientIntf.h"

namespace {

// A function-local static is built at first use, so a factory can be installed even during static
// initialization elsewhere.
TServiceFactory& EditFactory() {
  static TServiceFactory factory;
  return factory;
}

constexpr int kMaxIconSide = 256;

}  // namespace

bool TClientService::Takes(int32_t code) const {
  return std::find(fChannels.begin(), fChannels.end(), code & 0xFF) != fChannels.end();
}

void TClientService::Receive(int32_t code, int32_t value, const std::string& text) {
  if (fWork) fWork->Receive(code, value, text);
}

void TClientService::SetWork(std::unique_ptr<TServiceWork> work) {
  // The old manager goes first: it may still talk to the client as it ends.
  fWork.reset();
  fWork = std::move(work);
}

void TClientService::MakeWork(const TServiceFactory& factory, TBrowserClient& client) {
  // An empty factory leaves the slot as it is. Otherwise the new manager is constructed before
  // SetWork frees the old one, so both exist for a moment.
  if (factory) SetWork(factory(client));
}

TEditResources::TEditResources() : TClientService({chResourceDownload, chResourceUpload}) {}

void TEditResources::InstallFactory(TServiceFactory factory) { EditFactory() = std::move(factory); }

void TEditResources::MakeWorkFor(TBrowserClient& client) { MakeWork(EditFactory(), client); }

std::unique_ptr<TResourceIcon> TEditResources::ResourceIcon(const TEnumResource& resource) const {
  auto icon = std::make_unique<TResourceIcon>();
  const std::string& png = ResourceIconBytes(resource);
  if (png.empty()) return icon;
  // No copy is made: png has to outlive the byte array, the buffer and the reader.
  QByteArray bytes = QByteArray::fromRawData(png.data(), static_cast<qsizetype>(png.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // A record's icon comes from outside: only a small picture is decoded.
  if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide) return icon;
  const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
  // A failed read gives a null image, which the conversion passes through, so one check covers
  // both.
  if (image.isNull()) return icon;
  icon->Width = image.width();
  icon->Height = image.height();
  icon->Pixels.reserve(static_cast<size_t>(icon->Width) * icon->Height);
  // Copied row by row because image rows may be padded while Pixels is packed: with width 32,
  // pixel (5, 2) lands at 2 * 32 + 5 = 69.
  for (int y = 0; y < icon->Height; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    icon->Pixels.insert(icon->Pixels.end(), line, line + icon->Width);
  }
  return icon;
}

namespace client_services {

TExportProjects::TFactory& ExportJobsFactory() {
  static TExportProjects::TFactory factory;
  return factory;
}

}  // namespace client_services

TExportProjects::TExportProjects(TBrowserClient& client)
    : TClientService({chExportJob, chImportJob}), fClient(client) {}

TExportProjects::~TExportProjects() = default;

void TExportProjects::SetFactory(TFactory factory) { client_services::ExportJobsFactory() = std::move(factory); }

// Made at the first call that finds a factory and then kept, so a factory set later does not
// replace them.
IExportProjectJobs* TExportProjects::Jobs() {
  if (!fJobs && client_services::ExportJobsFactory()) fJobs = client_services::ExportJobsFactory()(fClient);
  return fJobs.get();
}

void TExportProjects::Receive(int32_t code, int32_t value, const std::string& text) {
  // Replies only ever answer a job, so a client without jobs has nothing to do.
  if (fJobs) fJobs->Receive(code, value, text);
}

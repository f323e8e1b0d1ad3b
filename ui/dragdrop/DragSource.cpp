/*
 * Serves offered texts to a receiver, either directly as a data object or as Qt MIME data for a
 * drag. Formats are searched in the order they were added, and the first match settles a request.
 * MakeDrag relies on MakeMimeData, which renders each offered format through GetData, so a drag
 * carries what was offered when it was built.
 */
#include "ui/dragdrop/DragSource.h"

#include <QDrag>
#include <QMimeData>

#include "ui/dragdrop/MimeBridge.h"

bool TDataFormat::Matches(const TFormatEtc& request) const {
  // The media are bit masks, so one shared bit is enough.
  return request.Format == fFormat.Format && request.Aspect == fFormat.Aspect && (request.Tymed & fFormat.Tymed);
}

THResult TDataFormat::RenderData(const TFormatEtc& request, TStgMedium& medium) const {
  medium = TStgMedium{};
  const bool renders = request.Format == CF_TEXT || request.Format == ClipFormats().FileContents;
  if (!renders || request.Aspect != DVASPECT_CONTENT || !(request.Tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
  std::string block = fText;
  // The NUL counts in the block's size: "abc" gives 4 bytes.
  block.push_back('\0');
  medium.Tymed = TYMED_HGLOBAL;
  medium.Global = MakeGlobal(std::move(block));
  return S_OK;
}

bool TSourceManager::AddFormat(std::string text, const TFormatEtc& format) {
  if (fFormats.size() >= kMaxOfferedFormats) return false;
  fFormats.emplace_back(std::move(text), format);
  return true;
}

THResult TSourceManager::GetData(const TFormatEtc& format, TStgMedium& medium) {
  medium = TStgMedium{};
  for (const TDataFormat& offered : fFormats)
    if (offered.Matches(format)) return offered.RenderData(format, medium);
  return DV_E_FORMATETC;
}

THResult TSourceManager::QueryGetData(const TFormatEtc& format) {
  for (const TDataFormat& offered : fFormats)
    if (offered.Matches(format)) return S_OK;
  return E_FAIL;
}

THResult TSourceManager::EnumFormatEtc(uint32_t direction, std::unique_ptr<TEnumFormatEtc>& enumerator) {
  enumerator.reset();
  if (direction == DATADIR_SET) return E_NOTIMPL;
  if (direction != DATADIR_GET) return E_INVALIDARG;
  std::vector<TFormatEtc> formats;
  for (const TDataFormat& offered : fFormats) formats.push_back(offered.Format());
  enumerator = std::make_unique<TEnumFormatEtc>(std::move(formats));
  return S_OK;
}

THResult TSourceManager::QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons) {
  // Escape is tested first, so it cancels even while the button is held.
  if (escapePressed) return DRAGDROP_S_CANCEL;
  return buttons & Qt::LeftButton ? S_OK : DRAGDROP_S_DROP;
}

std::shared_ptr<IDataObject> TSourceManager::AsDataObject() {
  // The empty deleter makes the pointer non-owning, so the manager must outlive every copy of it.
  return std::shared_ptr<IDataObject>(this, [](IDataObject*) {});
}

QMimeData* TSourceManager::MakeMimeData() {
  auto* mime = new QMimeData;
  for (const TDataFormat& offered : fFormats) {
    TStgMedium medium;
    // A format that does not render fails here and is left out.
    if (GetData(offered.Format(), medium) == S_OK) PutFormatIntoMime(offered.Format().Format, medium.Global, *mime);
  }
  return mime;
}

QDrag* TSourceManager::MakeDrag(QObject* source) {
  auto* drag = new QDrag(source);
  // QDrag takes ownership of the MIME data.
  drag->setMimeData(MakeMimeData());
  return drag;
}

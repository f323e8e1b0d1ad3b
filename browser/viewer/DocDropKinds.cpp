/*
 * Decides which kind of data a drop or a paste is taken as when several are offered. The offered
 * clipboard formats are mapped to kinds, and the caller's preference list, not the data's own
 * order, picks the winner.
 */
#include "browser/viewer/DocDropKinds.h"

#include <QMimeData>

#include <algorithm>

#include "ui/dragdrop/MimeBridge.h"

namespace {

// The kind a clipboard format is taken as; a web address is text.
int KindOfFormat(uint16_t format) {
  const TClipFormats& f = ClipFormats();
  if (format == CF_HDROP) return dkFiles;
  if (format == f.Html) return dkHtml;
  if (format == f.Rtf) return dkRtf;
  if (format == CF_TEXT || format == f.Url) return dkText;
  if (format == CF_BITMAP) return dkBitmap;
  return dkNone;
}

// The first of `order` the data offers.
int FirstOffered(const QMimeData& mime, std::initializer_list<int> order) {
  std::vector<int> offered;
  // Formats without a kind come in as dkNone, which can't win because neither preference list
  // contains it.
  for (uint16_t format : TMimeDataObject(&mime).OfferedFormats()) offered.push_back(KindOfFormat(format));
  for (int kind : order)
    if (std::find(offered.begin(), offered.end(), kind) != offered.end()) return kind;
  return dkNone;
}

}  // namespace

std::vector<std::string> DroppedLocalFiles(const QMimeData& mime) { return MimeLocalFiles(mime); }

std::string MimeRtf(const QMimeData& mime) {
  TMimeDataObject data(&mime);
  TStgMedium medium;
  if (data.GetData(MakeFormatEtc(ClipFormats().Rtf), medium) != S_OK) return {};
  return GlobalToStr(medium.Global);
}

int DocDropKindOf(const QMimeData& mime) { return FirstOffered(mime, {dkFiles, dkHtml, dkRtf, dkText, dkBitmap}); }

// Data with both HTML and a picture is dkHtml for a drop but dkBitmap here, because the picture
// comes first.
int DocPasteKindOf(const QMimeData& mime) { return FirstOffered(mime, {dkBitmap, dkFiles, dkRtf, dkHtml, dkText}); }

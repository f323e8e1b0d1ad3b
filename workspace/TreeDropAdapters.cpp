// Reading what a drag carries, for the tree and list targets.
#include "workspace/TreeDropAdapters.h"

#include <cctype>

#include "core/UrlUtils.h"
#include "ui/dragdrop/HDropData.h"
#include "ui/dragdrop/HtmlClipFormat.h"
#include "ui/dragdrop/MailSubjectFileName.h"

namespace {

// The block of one format, or a null handle when the source does not give it.
TGlobalHandle DragBlock(IDataObject& data, uint16_t format) {
  TStgMedium medium;
  if (data.GetData(MakeFormatEtc(format), medium) != S_OK || medium.Tymed != TYMED_HGLOBAL) return {};
  return medium.Global;
}

// Text handed on is UTF-8 whatever the source sent.
std::string DragText(const TGlobalHandle& block) { return ValidUtf8(GlobalToStr(block)); }

// A message is saved as it came: every byte in any character set, only the
// block's closing NUL left off.
std::string WholeMessage(const TGlobalHandle& block) {
  std::string bytes = *block;
  if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return bytes;
}

bool SplitsAsUrl(const std::string& url) {
  TURLParts parts;
  return !url.empty() && CrackURL(url, parts);
}

}  // namespace

TTreeDragData ReadTreeDrag(IDataObject& data) {
  const TClipFormats& f = ClipFormats();
  TTreeDragData drag;
  if (TGlobalHandle html = DragBlock(data, f.Html)) {
    drag.Html = DragText(html);
    drag.Url = ValidUtf8(HtmlFormatSourceURL(html));
  }
  if (TGlobalHandle url = DragBlock(data, f.Url)) drag.Url = DragText(url);
  if (TGlobalHandle text = DragBlock(data, CF_TEXT)) {
    drag.Text = DragText(text);
    if (drag.Url.empty()) drag.Url = drag.Text;
  }
  if (TGlobalHandle files = DragBlock(data, CF_HDROP)) {
    if (!DropFilesToList(files, drag.Files)) drag.Files.clear();
  }
  // Dragged files come as file URLs too: they are files, not an address to keep.
  if (!drag.Files.empty() && IsFileURL(drag.Url)) drag.Url.clear();
  if (TGlobalHandle mail = DragBlock(data, f.Rfc822)) {
    drag.Mail = WholeMessage(mail);
    if (!drag.Mail.empty()) {
      // The name is text (a subject in another character set is not UTF-8).
      drag.MailName = MailSubjectFileName(MakeGlobal(ValidUtf8(GlobalToStr(mail))));
      // A message without a subject line still needs a name to be saved under.
      if (drag.MailName.empty()) drag.MailName = "unknown_subject.eml";
    }
  }
  if (!SplitsAsUrl(drag.Url)) drag.Url.clear();
  return drag;
}

std::string ReadListDragUrl(IDataObject& data) {
  // Dragged HTML is taken whole: a link dragged from a page carries the
  // link's HTML, which is no URL, and is refused. Only a drag without HTML
  // is read as text; a URL list (dragged files among others) is not read.
  std::string url;
  if (TGlobalHandle html = DragBlock(data, ClipFormats().Html))
    url = ValidUtf8(HtmlFormatToHtml(html));
  else if (TGlobalHandle text = DragBlock(data, CF_TEXT))
    url = DragText(text);
  // Text around a link (a selection's blanks, a line end) is not part of it.
  const size_t first = url.find_first_not_of(" \t\r\n");
  url = first == std::string::npos ? std::string() : url.substr(first, url.find_last_not_of(" \t\r\n") - first + 1);
  return SplitsAsUrl(url) ? url : std::string();
}

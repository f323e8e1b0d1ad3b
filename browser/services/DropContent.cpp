/*
 * Reads dragged data into a TDropContent and decides from it what a drop target would take. A
 * target passes its format table to ReadDropContent, which finds the matching format, fetches the
 * block and hands it to DropContentOf. The rules further down look only at the resulting record,
 * so they can be asked without the data object.
 */
#include "browser/services/DropContent.h"

#include <algorithm>
#include <cctype>

#include "core/UrlUtils.h"
#include "platform/Paths.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/dragdrop/HDropData.h"

namespace {

// The file name's extension ("." and what follows the last one), lower-cased.
std::string LowerExtension(const std::string& file) {
  // Cut from the name alone, so that a dot in a folder does not count: "/a.b/Link.URL" gives
  // ".url" and "/a.b/link" gives nothing.
  const std::string name = ExtractFileName(file);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot);
  // The cast is needed because tolower is undefined for negative values, which bytes above 127 may
  // be as plain char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

bool TDropContent::IsUrl() const {
  TURLParts parts;
  return !Text.empty() && CrackURL(Text, parts);
}

std::vector<TFormatEtc> AddressBoxFormats() {
  return {MakeFormatEtc(ClipFormats().Html), MakeFormatEtc(CF_HDROP), MakeFormatEtc(CF_TEXT),
          MakeFormatEtc(ClipFormats().Url)};
}

std::vector<TFormatEtc> WindowDropFormats() {
  return {MakeFormatEtc(CF_HDROP), MakeFormatEtc(CF_TEXT), MakeFormatEtc(ClipFormats().Url)};
}

TDropContent DropContentOf(uint16_t format, const TGlobalHandle& block) {
  TDropContent content;
  if (format == 0 || !block) return content;
  // Set even for a format that is read no further, such as HTML: Text and Files stay empty, but
  // Format still tells what matched.
  content.Format = format;
  if (format == CF_HDROP)
    DropFilesToList(block, content.Files);
  else if (format == CF_TEXT || format == ClipFormats().Url)
    content.Text = GlobalToStr(block);
  return content;
}

TDropContent ReadDropContent(IDataObject& data, const std::vector<TFormatEtc>& formats) {
  TAcceptedFormats accepted{};
  // The table has a fixed size: formats beyond it are left out, and entries not filled stay
  // value-initialized.
  std::copy_n(formats.begin(), std::min(formats.size(), accepted.size()), accepted.begin());
  TFormatEtc match;
  if (!FindFormat(data, accepted, match)) return {};
  TStgMedium medium;
  if (data.GetData(match, medium) != S_OK || medium.Tymed != TYMED_HGLOBAL) return {};
  return DropContentOf(match.Format, medium.Global);
}

std::string AddressBoxItem(const TDropContent& content) {
  if (content.Format == CF_HDROP) return content.Files.empty() ? std::string() : content.Files.front();
  if (content.Format == CF_TEXT || content.Format == ClipFormats().Url)
    return content.IsUrl() ? content.Text : std::string();
  return {};  // HTML: a source that offers it before its text is not taken
}

std::vector<std::string> TabStripItems(const TDropContent& content) {
  if (content.Format == CF_HDROP) return content.Files;
  if (content.IsUrl()) return {content.Text};
  return {};
}

bool IsShortcutFile(const std::string& file) { return LowerExtension(file) == ".url"; }

bool IsBookmarkListFile(const std::string& file) { return IsBookmarkFile(file, LowerExtension(file)); }

bool BookmarkPaneTakes(const TDropContent& content) {
  if (content.Format == CF_HDROP)
    return std::any_of(content.Files.begin(), content.Files.end(),
                       [](const std::string& f) { return IsShortcutFile(f) || IsBookmarkListFile(f); });
  return content.IsUrl();
}

bool ResourcesPaneTakes(const TDropContent& content) { return content.Format == CF_HDROP && !content.Files.empty(); }

std::string ClipPadItem(const TDropContent& content) {
  // Unlike the address box and the tab strip, this does not ask for a URL, so plain words are
  // taken too.
  return content.Format == CF_TEXT || content.Format == ClipFormats().Url ? content.Text : std::string();
}

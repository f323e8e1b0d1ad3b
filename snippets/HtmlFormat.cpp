/*
 * Turns clipboard data into snippet markup. ParseHtmlFormat reads the header lines into offsets,
 * fills in missing selection offsets, then uses the tag reader to find where the body content
 * starts and ends. Offsets count from the start of the whole raw text, header included, so the
 * text is searched in place and its length must not change before the cut. Plain text takes the
 * separate path through SnippetTextToHtml.
 */
#include "snippets/HtmlFormat.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/HtmlScan.h"
#include "core/TextUtils.h"
#include "snippets/ScriptSkip.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view upperWord) {
  return text.size() >= upperWord.size() && SameHtmlName(text.substr(0, upperWord.size()), upperWord);
}

// Ends a line at CR LF, a lone CR or a lone LF. "A\r\n\r\nB" gives "A", "" and "B", while a break
// at the very end adds no empty line. The results are views, so the text must outlive them.
std::vector<std::string_view> SplitClipboardLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// Accepts a number only when it fills the whole trimmed text: "0000000105" gives 105, while "12x",
// a blank or a value too large for int gives -1. A negative number such as -5 is returned as it is
// and refused later by Complete.
int OffsetValue(std::string_view text) {
  const std::string trimmed = Trim(text);
  int value = -1;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || trimmed.empty()) return -1;
  return value;
}

// Splits at the first colon and stores the number under the matching key. Lines without a colon
// and unknown keys change nothing; when a key is repeated, the last line counts, even if its
// number is unreadable.
void ReadHeaderLine(std::string_view line, THtmlFormatOffsets& o) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string key = Trim(line.substr(0, colon));
  const int value = OffsetValue(line.substr(colon + 1));
  struct TKey {
    const char* Upper;
    int THtmlFormatOffsets::*Field;
  };
  static const TKey kKeys[] = {
      {"STARTHTML", &THtmlFormatOffsets::StartHTML},         {"ENDHTML", &THtmlFormatOffsets::EndHTML},
      {"STARTFRAGMENT", &THtmlFormatOffsets::StartFragment}, {"ENDFRAGMENT", &THtmlFormatOffsets::EndFragment},
      {"STARTSELECTION", &THtmlFormatOffsets::StartSelection}, {"ENDSELECTION", &THtmlFormatOffsets::EndSelection},
  };
  for (const TKey& k : kKeys)
    if (SameHtmlName(key, k.Upper)) o.*k.Field = value;
}

// The markup as a NUL-free text, so the tag reader sees all of it.
std::string WithoutNuls(std::string_view text) {
  std::string copy(text);
  // One blank for each NUL keeps the length, so the header's offsets still point at the same
  // characters.
  std::replace(copy.begin(), copy.end(), '\0', ' ');
  return copy;
}

// Right after the first opening BODY tag at or after `from`; scripts and
// comments are passed over. npos without one.
size_t BodyStart(const std::string& html, size_t from) {
  // The start must not lie past the end of the text; the caller clamps it. The string's closing
  // NUL ends the loop.
  const char* p = html.c_str() + from;
  THtmlTagView tag;
  std::string comment;
  bool closed = false;
  TScriptSkipper scripts(html.c_str());
  while (*p) {
    ReadHtmlTagView(p, tag, false);
    if (tag.Name == "!--") {
      ReadHtmlComment(p, comment, closed);
    } else if (!tag.Closing && SameHtmlName(tag.Name, "SCRIPT")) {
      // Passing over the whole script keeps a "<body>" written inside one of its strings from
      // being taken for the real tag.
      scripts.Skip(p, closed);
    } else if (!tag.Closing && SameHtmlName(tag.Name, "BODY")) {
      return static_cast<size_t>(p - html.c_str());
    }
  }
  return std::string::npos;
}

// From `from` on, the end of the last tag (a whole script or comment) before
// the closing BODY tag; `from` itself when no tag follows.
size_t BodyEnd(const std::string& html, size_t from) {
  const char* base = html.c_str();
  const char* p = base + from;
  size_t end = from;
  THtmlTagView tag;
  std::string comment;
  bool closed = false;
  TScriptSkipper scripts(base);
  while (*p) {
    // Remembering where the read began shows whether it passed a tag at all or just the trailing
    // text.
    const char* before = p;
    ReadHtmlTagView(p, tag, false);
    // Text after the last tag is not part of the fragment.
    if (std::find(before, p, '<') == p) break;
    if (tag.Closing && SameHtmlName(tag.Name, "BODY")) break;
    if (tag.Name == "!--") ReadHtmlComment(p, comment, closed);
    else if (!tag.Closing && SameHtmlName(tag.Name, "SCRIPT")) scripts.Skip(p, closed);
    // Moved on after a whole tag, script or comment, and not for the closing BODY tag. With
    // "<b>x</b> y</BODY>" read from 0 the end goes to 3, then 8, and stays there, so " y" is left
    // out.
    end = static_cast<size_t>(p - base);
  }
  return end;
}

}  // namespace

bool THtmlFormatOffsets::Complete() const {
  return StartHTML >= 0 && EndHTML >= 0 && StartFragment >= 0 && EndFragment >= 0 && StartSelection >= 0 &&
         EndSelection >= 0;
}

THtmlFormatParse ParseHtmlFormat(std::string_view raw) {
  THtmlFormatParse result;
  const std::vector<std::string_view> lines = SplitClipboardLines(raw);
  if (lines.empty()) {
    result.Content.assign(raw);
    return result;
  }
  THtmlFormatOffsets& o = result.Offsets;
  for (std::string_view line : lines) {
    // The source line ends the header scan, so offsets written behind it are not read. The 10
    // below is the length of "SOURCEURL:".
    if (StartsWithNoCase(line, "SOURCEURL:")) {
      result.HasSourceUrl = true;
      result.SourceUrl = Trim(line.substr(10));
      break;
    }
    ReadHeaderLine(line, o);
  }
  // Headers may leave out the selection offsets, and the fragment's then stand in: with
  // StartFragment at 140 and no StartSelection, the selection starts at 140. This must come before
  // Complete, which would refuse the -1.
  if (o.StartSelection == -1) o.StartSelection = o.StartFragment;
  if (o.EndSelection == -1) o.EndSelection = o.EndFragment;
  result.HeaderComplete = o.Complete();
  if (!result.HeaderComplete) {
    result.Content.assign(raw);
    return result;
  }
  const std::string html = WithoutNuls(raw);
  result.Title = ExtractSnippetTitle(html);
  const size_t size = html.size();
  // Complete has ruled out negative values, so the conversion to size_t cannot wrap. In a text of
  // 500 bytes an offset of 9999 becomes 500.
  const size_t startHtml = std::min<size_t>(o.StartHTML, size);
  size_t start = BodyStart(html, startHtml);
  // Without a BODY tag the copied part begins where the header says.
  if (start == std::string::npos) start = std::min<size_t>(o.StartSelection, size);
  // A selection that ends before it starts copied nothing.
  if (o.EndSelection < o.StartSelection) return result;
  // The search starts at the selection's end, so the content reaches at least that far and takes
  // in the tags that follow it.
  const size_t end = BodyEnd(html, std::min<size_t>(o.EndSelection, size));
  // Content stays empty when the end lies at or before the body's start; the title and offsets are
  // still returned.
  if (end > start) result.Content = html.substr(start, end - start);
  return result;
}

std::string ExtractSnippetTitle(std::string_view html) {
  size_t at = std::string_view::npos;
  // Adding 7 to the index, not taking it from the size, avoids unsigned wrap on texts shorter than
  // the tag. A title tag with attributes does not match.
  for (size_t i = 0; i + 7 <= html.size(); ++i) {
    if (html[i] == '<' && SameHtmlName(html.substr(i, 7), "<TITLE>")) {
      at = i + 7;
      break;
    }
  }
  if (at == std::string_view::npos) return {};
  size_t stop = html.find('<', at);
  if (stop == std::string_view::npos) stop = html.size();
  std::string title;
  std::string_view text = html.substr(at, stop - at);
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops the pair without leaving a blank, so "A\r\nB" becomes "AB". A lone CR or LF is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    title += text[i];
  }
  return title;
}

std::string SnippetTextToHtml(std::string_view text) {
  std::string html;
  html.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') html += "&lt;";
    else if (c == '>') html += "&gt;";
    else if (c == '\r') {
      // Takes the LF of a CR LF pair along, so "a<b\r\nc" becomes "a&lt;b<BR>c" with a single
      // break.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      html += "<BR>";
    } else if (c == '\n') {
      html += "<BR>";  // a CR behind it makes a break of its own
    } else html += c;
  }
  return html;
}

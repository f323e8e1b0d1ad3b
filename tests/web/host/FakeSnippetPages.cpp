/*
 * Works on a page as plain text, finding tags by their angle brackets without building a tree.
 * Tags lists them with their offsets, ClosingTag pairs an opening tag with its end, and
 * SnippetSpan and Cell turn such pairs into text ranges. SnippetCommand picks the operation, which
 * reads the HTML or splices it at those ranges. Offsets belong to the exact string that was
 * scanned, so ranges must be sought again after an edit.
 */
#include "FakeSnippetPages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <optional>

namespace fake_pages {
namespace {

// Offsets count from the start of the whole HTML, even when the scan began further in. "<B>x</B>"
// gives "b" at 0 to 3 and "/b" at 4 to 8.
struct TTag {
  size_t Begin = 0, End = 0;  // the tag's text, End past its ">"
  std::string Name;           // lower case; "/span" for an end tag
  std::string Text;
};

// Every tag from `from` on, in order.
std::vector<TTag> Tags(const std::string& html, size_t from = 0, size_t to = std::string::npos) {
  std::vector<TTag> tags;
  const size_t limit = std::min(to, html.size());
  for (size_t at = html.find('<', from); at != std::string::npos && at < limit; at = html.find('<', at + 1)) {
    const size_t close = html.find('>', at);
    // A tag that is not closed before the limit is left out, so a range never yields half a tag.
    if (close == std::string::npos || close >= limit) break;
    TTag tag{at, close + 1, {}, html.substr(at, close + 1 - at)};
    size_t name = at + 1;
    while (name < close && (std::isalnum(static_cast<unsigned char>(html[name])) || html[name] == '/'))
      tag.Name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[name++])));
    // Comments and doctypes begin with "!" and get no name. Dropping them guarantees a non-empty
    // Name, which lets callers read Name[0] unchecked.
    if (!tag.Name.empty()) tags.push_back(std::move(tag));
    at = close;
  }
  return tags;
}

std::optional<std::string> Attribute(const std::string& tag, const char* name) {
  // The white space demanded before the name keeps "id" from matching inside "data-id". Groups 2,
  // 3 and 4 hold a double-quoted, single-quoted or bare value.
  const QRegularExpression pattern(QStringLiteral("\\s%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(QLatin1String(name)),
                                   QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(QString::fromStdString(tag));
  if (!match.hasMatch()) return std::nullopt;
  for (int group : {2, 3, 4})
    if (match.capturedStart(group) >= 0) return match.captured(group).toStdString();
  return std::string();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Escaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// The element that `tags[open]` opens ends with the end tag at the returned
// index (same name, nesting counted); tags.size() when it is never closed.
size_t ClosingTag(const std::vector<TTag>& tags, size_t open) {
  const std::string name = tags[open].Name;
  int depth = 0;
  // For span, span, /span, /span the depth runs 1, 2, 1, 0, so the outer element closes at index
  // 3. Tags of other names are passed over.
  for (size_t i = open; i < tags.size(); ++i) {
    if (tags[i].Name == name) ++depth;
    else if (tags[i].Name == "/" + name && --depth == 0) return i;
  }
  return tags.size();
}

bool WholeNumber(const std::string& text, long long& value) {
  // Eighteen digits fit in a long long, so the conversion below cannot overflow. On a mismatch
  // `value` is left as it was.
  static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,18}$"));
  const QString trimmed = QString::fromStdString(text).trimmed();
  if (!number.match(trimmed).hasMatch()) return false;
  value = trimmed.toLongLong();
  return true;
}

// The text range of the first SPAN of class "snippet" whose id is `id`.
bool SnippetSpan(const std::string& html, const std::string& id, size_t& begin, size_t& end) {
  long long wanted = 0, own = 0;
  if (!WholeNumber(id, wanted)) return false;
  const std::vector<TTag> tags = Tags(html);
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].Name != "span" || Lower(Attribute(tags[i].Text, "class").value_or("")) != "snippet") continue;
    // Ids are compared as numbers, so "007" finds the snippet with id 7. A span without a numeric
    // id is skipped.
    if (!WholeNumber(Attribute(tags[i].Text, "id").value_or(""), own) || own != wanted) continue;
    const size_t close = ClosingTag(tags, i);
    begin = tags[i].Begin;
    // A span that is never closed reaches to the end of the page, and removing it takes all that
    // text along.
    end = close < tags.size() ? tags[close].End : html.size();
    return true;
  }
  return false;
}

// The inner range of the first element of `kind` (a class) in [begin, end).
bool Cell(const std::string& html, size_t begin, size_t end, const std::string& kind, size_t& innerBegin,
          size_t& innerEnd) {
  const std::vector<TTag> tags = Tags(html, begin, end);
  for (size_t i = 0; i < tags.size(); ++i) {
    // The whole class attribute must equal `kind` apart from case; a second class beside it
    // prevents the match. The tag's name does not matter.
    if (tags[i].Name[0] == '/' || Lower(Attribute(tags[i].Text, "class").value_or("")) != kind) continue;
    const size_t close = ClosingTag(tags, i);
    innerBegin = tags[i].End;
    innerEnd = close < tags.size() ? tags[close].Begin : end;
    return true;
  }
  return false;
}

bool Update(std::string& html, const std::string& payload) {
  const QJsonObject parts = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
  const std::string id = parts.value("id").toString().toStdString();
  size_t begin = 0, end = 0, inner = 0, innerEnd = 0;
  if (!SnippetSpan(html, id, begin, end)) return false;
  // All three cells are checked before the first edit, so a page lacking one is refused unchanged.
  // A payload that is not a JSON object has already failed above, as its id is empty.
  for (const char* kind : {"snippetlink", "snippetinfo", "snippetnote"})
    if (!Cell(html, begin, end, kind, inner, innerEnd)) return false;
  // Later cells first keeps the earlier cells' offsets; each is found again.
  for (const char* kind : {"snippetnote", "snippetinfo", "snippetlink"}) {
    SnippetSpan(html, id, begin, end);
    Cell(html, begin, end, kind, inner, innerEnd);
    std::string text;
    if (std::string(kind) == "snippetlink") {
      const std::vector<TTag> tags = Tags(html, inner, innerEnd);
      if (!tags.empty() && tags.front().Name[0] != '/') {
        // The link's text.
        const size_t close = ClosingTag(tags, 0);
        const size_t textBegin = tags.front().End;
        const size_t textEnd = close < tags.size() ? tags[close].Begin : innerEnd;
        // Just the text inside the link changes, and the title is escaped: `<a href="x">Old</a>`
        // with the title "A & B" becomes `<a href="x">A &amp; B</a>`.
        html.replace(textBegin, textEnd - textBegin, Escaped(parts.value("title").toString().toStdString()));
        continue;
      }
      text = parts.value("link").toString().toStdString();
    } else {
      text = parts.value(std::string(kind) == "snippetinfo" ? "info" : "note").toString().toStdString();
    }
    // These values go in as HTML, without escaping. A field missing from the payload reads as
    // empty and clears its cell.
    html.replace(inner, innerEnd - inner, text);
  }
  return true;
}

std::string MarkCells(const std::string& html, const std::string& cellId) {
  // The pattern takes the leading white space too, so marking a page repeatedly does not pile up
  // blanks in its tags.
  static const QRegularExpression colour(QStringLiteral("\\s+bgcolor\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  std::string out;
  size_t at = 0;
  for (const TTag& tag : Tags(html)) {
    if (tag.Name != "td") continue;
    out.append(html, at, tag.Begin - at);
    QString changed = QString::fromStdString(tag.Text);
    changed.remove(colour);
    // A cell without an id compares as "\x01", so an empty cellId does not light up every cell
    // that has none.
    const bool active = Attribute(tag.Text, "id").value_or("\x01") == cellId;
    // Inserting one character before the end puts the colour inside the ">": `<td id="c1"
    // bgcolor=red>` becomes `<td id="c1" bgcolor="#C0FFC0">` when c1 is active.
    changed.insert(changed.size() - 1, QStringLiteral(" bgcolor=\"%1\"").arg(active ? "#C0FFC0" : "#FFFFFF"));
    out += changed.toStdString();
    at = tag.End;
  }
  return out + html.substr(at);
}

}  // namespace

std::string TitleOf(const std::string& html) {
  const std::vector<TTag> tags = Tags(html);
  // The title runs to the next tag of whatever name; a TITLE that is the last tag on the page
  // yields an empty text.
  for (size_t i = 0; i + 1 < tags.size(); ++i)
    if (tags[i].Name == "title") return html.substr(tags[i].End, tags[i + 1].Begin - tags[i].End);
  return {};
}

bool IsFrameset(const std::string& html) {
  for (const TTag& tag : Tags(html))
    if (tag.Name == "frameset") return true;
  return false;
}

std::vector<std::pair<std::string, std::string>> FramesOf(const std::string& html) {
  std::vector<std::pair<std::string, std::string>> frames;
  for (const TTag& tag : Tags(html))
    if (tag.Name == "frame")
      frames.emplace_back(Attribute(tag.Text, "name").value_or(""), Attribute(tag.Text, "src").value_or(""));
  return frames;
}

bool SnippetCommand(std::string& html, const std::string& command, const std::string& payload, std::string& answer) {
  answer.clear();
  // Whichever of FRAMESET and BODY comes first decides: a frameset page fails, a body answers with
  // its id. A page with neither succeeds with an empty answer.
  if (command == "snipcategory") {
    for (const TTag& tag : Tags(html)) {
      if (tag.Name == "frameset") return false;
      if (tag.Name != "body") continue;
      answer = Attribute(tag.Text, "id").value_or("");
      return true;
    }
    return true;
  }
  if (command == "snipmark") {
    html = MarkCells(html, payload);
    return true;
  }
  size_t begin = 0, end = 0;
  // There is no layout to scroll, so success means just that the snippet exists.
  if (command == "snipscroll") return SnippetSpan(html, payload, begin, end);
  if (command == "snipremove") {
    if (!SnippetSpan(html, payload, begin, end)) return false;
    html.erase(begin, end - begin);
    return true;
  }
  if (command == "snipupdate") return Update(html, payload);
  if (command == "sniprect") {
    // Pictures in a column, 24 pixels apart, in the order of the text.
    int pictures = 0;
    for (const TTag& tag : Tags(html)) {
      // The check comes before the count, so a picture does not count itself: the third one on the
      // page has two before it and gets y = 8 + 48 = 56.
      if (Attribute(tag.Text, "id").value_or("") == payload && tag.Name[0] != '/') {
        answer = QJsonDocument(QJsonObject{{"x", 8}, {"y", 8 + 24 * pictures}, {"w", 16}, {"h", 16}})
                     .toJson(QJsonDocument::Compact)
                     .toStdString();
        return true;
      }
      if (tag.Name == "img") ++pictures;
    }
    return false;
  }
  return false;
}

bool HasCommandPicture(const std::string& html, const std::string& pictureId) {
  // The name is compared without regard to case, the id exactly. An element without an id does not
  // match, even for an empty pictureId.
  for (const TTag& tag : Tags(html))
    if (Lower(Attribute(tag.Text, "name").value_or("")) == "snippetid" && Attribute(tag.Text, "id") == pictureId)
      return true;
  return false;
}

}  // namespace fake_pages

/*
 * Turns dropped, selected or handed-over data into a TSnippetToAdd for the AddSnippet port. Drop
 * only stores the data, and a later CategoryMenuClick picks the target; the other entry points do
 * both in one call. All but the typed note pass through PrepareAndStore, which cleans the raw
 * data, on a worker if there is one, and then through StoreSnippet, which asks the remaining
 * questions. The steps share the object's fields, which the next capture overwrites. An unset port
 * for the right, the category, a confirmation or the note counts as a refusal.
 */
#include "snippets/SnippetCapture.h"

#include <cmath>
#include <fmt/format.h>
#include <memory>

#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "snippets/CaptureClean.h"
#include "snippets/HtmlFormat.h"
#include "snippets/PageSanitiser.h"

namespace {

// What the worker produces from the raw data.
struct TPrepared {
  std::string Content;
  // Set only by a complete "HTML Format" header. It decides whether the finishing step replaces
  // the source, page length and title already held by the capture.
  bool ParsedHeader = false;
  bool HasSourceUrl = false;
  std::string SourceUrl, Title;
};

}  // namespace

int ComputeSnippetShare(int selectionLength, int pageLength) {
  if (pageLength <= 0) return 0;
  // Halves round up: 1 of 200 characters is 0.5 and gives 1. A selection longer than its page,
  // such as 250 of 200, is cut to 100. Working in double keeps the product from overflowing int.
  const double share = std::floor(static_cast<double>(selectionLength) * 100.0 / pageLength + 0.5);
  return share < 0 ? 0 : share > 100 ? 100 : static_cast<int>(share);
}

std::string SnippetAddPrivilegeText(const std::string& projectName) {
  return fmt::format(
      "Snippet [add] privilege required for project '{}'\r\n\r\nIf required, contact your Administrator with above "
      "details.",
      projectName);
}

int SelectionTextLength(const std::string& text) {
  // Counted in wide characters, not UTF-8 bytes, so an accented letter of two bytes counts once.
  // "ab", CR LF, "cd" gives 6.
  return static_cast<int>(WideLength(UTF8ToWide(Trim(CrLfToBlanks(text)))));
}

TSnippetCapture::TSnippetCapture(TCapturePorts ports) : Ports(std::move(ports)) {}

void TSnippetCapture::SetSettings(const TSnippetConfig& config, std::string metaTagList) {
  Config = config;
  MetaTagList = std::move(metaTagList);
}

// The code only labels the error: 6031 for a selection, 6032 for the menu, 6041 for handed-over
// data.
bool TSnippetCapture::CheckAddRight(const TCaptureProject& project, uint16_t code) {
  if (Ports.CanAdd && Ports.CanAdd(project)) return true;
  if (Ports.Error) Ports.Error(code, SnippetAddPrivilegeText(project.Name));
  return false;
}

bool TSnippetCapture::Choose(int32_t& category, TCaptureProject& project) {
  std::string newName;
  if (!Ports.ChooseCategory || !Ports.ChooseCategory(category, newName, project)) return false;
  // A typed name counts only with a negative category. Picking an existing one clears it, so a
  // name from an earlier choice cannot go along.
  NewCategoryName = category < 0 ? Trim(newName) : std::string();
  return true;
}

std::function<bool()> TSnippetCapture::HoldTarget(const TCaptureProject& project, int32_t category) {
  // An unset port yields a check that passes, so callers can ask it without testing for null.
  if (!Ports.HoldTarget) return [] { return true; };
  return Ports.HoldTarget(project, category);
}

// Everything from the last capture is cleared first. A drop with nothing usable therefore leaves
// dkNone, and CategoryMenuClick then does nothing.
bool TSnippetCapture::Drop(const TCaptureDrop& drop) {
  Content.clear();
  SourceUrl.clear();
  Title.clear();
  NewCategoryName.clear();
  PageLength = 0;
  ShareUnknown = false;
  DataKind = dkNone;
  if (!drop.HasHtmlFormat && !drop.HasText) return false;
  DataKind = drop.HasHtmlFormat ? dkHtml : dkText;
  SourceTypeName = Trim(drop.SourceTypeName);
  SourceLocation = drop.SourceLocation.empty() ? std::string() : Trim(NormaliseURL(drop.SourceLocation));
  FromProgramPage = drop.FromProgramPage;
  DragSourceUrl = drop.DragSourceUrl;
  // A drag from the program's own page: the data names no source (Qt's
  // "HTML Format" carries no SourceURL), the page it came from is the source
  // its links resolve against and whose length the share is measured by.
  if (FromProgramPage) SourceUrl = DragSourceUrl;
  // The length comes from the plain text even when the HTML is what gets stored. Without plain
  // text it is 0, so the share is 0 as well.
  SelectionLength = drop.HasText ? SelectionTextLength(drop.Text) : 0;
  RawData = drop.HasHtmlFormat ? drop.HtmlFormat : drop.Text;
  TargetCategory = 0;
  return true;
}

void TSnippetCapture::CategoryMenuClick(int32_t tag, const TCapturePageFacts* page) {
  if (DataKind == dkNone) return;
  const bool parse = DataKind == dkHtml;
  if (tag > 0) {
    if (!CheckAddRight(Bound, 6032)) return;
    TargetProject = Bound;
    TargetCategory = tag;
    NewCategoryName.clear();
    // LastCategory is set by the callback, which runs after the store step whether or not that
    // step stored anything.
    PrepareAndStore(parse, page, [this, tag] {
      TargetProject = Bound;
      LastCategory = tag;
    });
  } else if (tag == -1) {
    if (!CheckAddRight(Bound, 6032)) return;
    TargetCategory = LastCategory;
    TargetProject = Bound;
    if (!Choose(TargetCategory, TargetProject)) return;
    LastCategory = TargetCategory;
    PrepareAndStore(parse, page, {});
  } else if (tag == -2) {
    // An Id of 0 means no other project was chosen yet. Its project and category are remembered
    // apart from LastCategory, so a choice made there does not become the preset for "New
    // Category...".
    TargetProject = LastOtherProject.Id ? LastOtherProject : Bound;
    TargetCategory = LastOtherCategory;
    if (!Choose(TargetCategory, TargetProject)) return;
    LastOtherProject = TargetProject;
    LastOtherCategory = TargetCategory;
    PrepareAndStore(parse, page, {});
  }
}

void TSnippetCapture::AddSelection(int32_t category, const std::string& rangeHtml, const std::string& rangeText,
                                   const TCapturePageFacts& page) {
  // Cleared before any return, so a refused or cancelled selection leaves no earlier drop for the
  // menu to act on.
  DataKind = dkNone;
  if (rangeHtml.empty()) return;
  TargetCategory = category;
  TargetProject = Bound;
  NewCategoryName.clear();
  if (category >= -1 && !CheckAddRight(Bound, 6031)) return;
  if (category == -2) {
    TargetProject = LastOtherProject.Id ? LastOtherProject : Bound;
    TargetCategory = LastOtherCategory;
  } else if (category == -1) {
    TargetCategory = LastCategory;
  }
  if (category < 0 && !Choose(TargetCategory, TargetProject)) return;
  // Tests the category asked for, not TargetCategory, which the dialog may have turned from a
  // negative value into a real id.
  if (category == -2) {
    LastOtherProject = TargetProject;
    LastOtherCategory = TargetCategory;
  } else {
    LastCategory = TargetCategory;
  }
  DataKind = dkHtml;
  RawData = rangeHtml;
  SelectionLength = SelectionTextLength(rangeText);
  SourceUrl = page.Url;
  PageLength = page.BodyTextLength;
  Title = page.Title;
  FromProgramPage = true;
  ShareUnknown = false;
  SourceLocation.clear();
  SourceTypeName.clear();
  DragSourceUrl.clear();
  PrepareAndStore(false, &page, {});
}

void TSnippetCapture::AddSnippetContent(int32_t category, const std::string& sourceUrl,
                                        const TCaptureProject* project, const std::string& sourceTypeName,
                                        const std::string& sourceLocation, const std::string& title, int dataKind,
                                        const std::string& plainText, const std::string& data) {
  const TCaptureProject target = project ? *project : Bound;
  if (!CheckAddRight(target, 6041)) return;
  TargetCategory = category;
  TargetProject = target;
  NewCategoryName.clear();
  RawData = data;
  SourceUrl = sourceUrl;
  Title = title;
  // Only the low byte counts: 257 becomes 1, which is dkHtml. Anything but HTML or text ends the
  // capture below.
  DataKind = static_cast<uint8_t>(dataKind & 0xFF);
  SelectionLength = SelectionTextLength(plainText);
  SourceTypeName = Trim(sourceTypeName);
  SourceLocation = Trim(sourceLocation);
  // With no source location the data is treated like a program page, so StoreSnippet keeps the
  // title and address given here. Otherwise it puts the source type name and location in their
  // place.
  FromProgramPage = SourceLocation.empty();
  DragSourceUrl.clear();
  // Nothing measured the source page: the share is unknown, never an
  // earlier capture's.
  PageLength = -1;
  ShareUnknown = true;
  if (DataKind != dkHtml && DataKind != dkText) return;
  if (DataKind == dkHtml) {
    // For HTML the title found in the data, or else the address, replaces the caller's; text keeps
    // the caller's title.
    const std::string own = ExtractSnippetTitle(data);
    Title = own.empty() ? SourceUrl : own;
  }
  if (category <= 0 && !Choose(TargetCategory, TargetProject)) return;
  PrepareAndStore(false, nullptr, {});
}

void TSnippetCapture::AddNoteSnippet() {
  int32_t category = LastCategory;
  TCaptureProject project = Bound;
  if (!Choose(category, project)) return;
  LastCategory = category;
  const TCaptureProject target = project.Id ? project : Bound;
  // The target is held before the dialog opens and checked again after it, as it may go while the
  // user is typing.
  const std::function<bool()> stands = HoldTarget(target, category);
  if (!stands()) return;
  std::string title = kUnknownSource, note;
  if (!Ports.EditCaptionAndNote || !Ports.EditCaptionAndNote(title, note, std::string())) return;
  if (!stands()) return;
  TSnippetToAdd add;
  add.Project = target;
  add.CategoryId = category;
  add.NewCategoryName = NewCategoryName;
  add.Title = Trim(title).empty() ? std::string(kUnknownSource) : Trim(title);
  add.Note = SanitiseSnippetHtml(note);
  add.Share = kShareUnknownSource;
  if (Ports.AddSnippet) Ports.AddSnippet(add);
}

void TSnippetCapture::PrepareAndStore(bool parseHtmlFormat, const TCapturePageFacts* page,
                                      std::function<void()> after) {
  auto prepared = std::make_shared<TPrepared>();
  // The work reads copies, not fields, because it may run on another thread while the fields
  // change.
  const std::string raw = RawData;
  const std::string pageUrl = SourceUrl;
  const uint8_t kind = DataKind;
  const bool qualifyImages = Config.DeactivateImageLinks == 0;
  auto work = [prepared, raw, pageUrl, kind, qualifyImages, parseHtmlFormat] {
    if (kind == dkText) {
      // Blank text makes no snippet, however many line breaks it holds.
      if (!Trim(raw).empty()) prepared->Content = SanitiseSnippetHtml(SnippetTextToHtml(raw));
      return;
    }
    std::string html = raw, url = pageUrl;
    if (parseHtmlFormat) {
      THtmlFormatParse parse = ParseHtmlFormat(raw);
      prepared->ParsedHeader = parse.HeaderComplete;
      prepared->HasSourceUrl = parse.HasSourceUrl;
      prepared->SourceUrl = parse.SourceUrl;
      prepared->Title = parse.Title;
      if (parse.HasSourceUrl) url = parse.SourceUrl;
      html = std::move(parse.Content);
    }
    // Cleaning comes first, so its output passes through the sanitiser too.
    prepared->Content = SanitiseSnippetHtml(CleanFragment(html, url, qualifyImages));
  };
  // The page facts are copied: the caller's may be gone when the worker ends.
  std::shared_ptr<TCapturePageFacts> facts = page ? std::make_shared<TCapturePageFacts>(*page) : nullptr;
  // The callback holds `this`, so the object must outlive any job given to the worker.
  auto done = [this, prepared, facts, after = std::move(after)] {
    if (prepared->ParsedHeader) {
      if (prepared->HasSourceUrl) SourceUrl = prepared->SourceUrl;
      // A length read from a different page would give a wrong share. It becomes -1 instead, which
      // ComputeSnippetShare turns into 0, so no size warning follows.
      PageLength = facts && SameSnippetUrl(facts->Url, SourceUrl) ? facts->BodyTextLength : -1;
      Title = prepared->Title.empty() ? SourceUrl : prepared->Title;
    }
    // Stand-in for the object descriptor of another program: the "HTML
    // Format" block names the source.
    if (!FromProgramPage && SourceLocation.empty() && prepared->HasSourceUrl) SourceLocation = prepared->SourceUrl;
    Content = std::move(prepared->Content);
    StoreSnippet(facts.get());
    if (after) after();
  };
  if (Ports.Worker) Ports.Worker(std::move(work), std::move(done));
  else {
    work();
    done();
  }
}

void TSnippetCapture::StoreSnippet(const TCapturePageFacts* page) {
  if (Trim(Content).empty()) return;
  // What went while a question was open is told, and the capture ends
  // there: no further question about it, nothing stored into it.
  const TCaptureProject project = TargetProject.Id ? TargetProject : Bound;
  const std::function<bool()> stands = HoldTarget(project, TargetCategory);
  if (!stands()) return;
  int share = ShareUnknown ? kShareUnknownSource : ComputeSnippetShare(SelectionLength, PageLength);
  const int threshold = Config.WarningSize > 0 ? Config.WarningSize : TSnippetConfig::DefaultWarningSize;
  // With a selection of 300 on a page of 1000 the share is 30: a threshold of 25 asks, one of 30
  // does not. A threshold of 100 or more switches the question off. The unknown share is left out
  // because its value of 255 would exceed every threshold.
  if (!ShareUnknown && threshold < 100 && threshold < share) {
    const std::string question =
        fmt::format("Snippet exceeds your copyright warning level ({}% of original page) - continue?", threshold);
    if (!Ports.Confirm || !Ports.Confirm(question) || !stands()) return;
  }
  // A new category has a negative id and no page to measure. A missing file reports -1 and stays
  // below the limit, while exactly 1048576 bytes already asks.
  if (Ports.CategoryPageSize && TargetCategory >= 0 &&
      Ports.CategoryPageSize(project, TargetCategory) >= kCategoryPageWarnBytes) {
    const std::string name = Ports.CategoryName ? Ports.CategoryName(project, TargetCategory) : std::string();
    if (!Ports.Confirm || !Ports.Confirm(fmt::format("Category \"{}\" contents exceed 1MB - continue?", name)) ||
        !stands())
      return;
  }
  std::string note;
  if (FromProgramPage && page && SameSnippetUrl(page->Url, SourceUrl)) note = BuildPageInfoNote(*page, MetaTagList);
  if (Ports.DefaultNote) {
    const std::string extra = Ports.DefaultNote(SourceUrl);
    if (!extra.empty()) note += "<BR>" + extra;
  }
  // Runs after the size warning, which needed the real share. From here on, data from outside
  // counts as an unknown source.
  if (!FromProgramPage) {
    Title = SourceTypeName.empty() ? std::string(kUnknownSource) : SourceTypeName;
    SourceUrl = SourceLocation;
    share = kShareUnknownSource;
  }
  if (SourceUrl.empty()) SourceUrl = DragSourceUrl;
  if (Trim(Title).empty()) Title = SourceUrl.empty() ? std::string(kUnknownSource) : SourceUrl;
  // Data from outside always opens the note dialog, whatever AnnotatePrompt says, and cancelling
  // it stores nothing.
  if (Config.AnnotatePrompt || !FromProgramPage) {
    if (!Ports.EditCaptionAndNote || !Ports.EditCaptionAndNote(Title, note, Content) || !stands()) return;
    Title = Trim(Title);
    // A title the user emptied is replaced by the note, or by the unknown-source text if that is
    // empty too.
    if (Title.empty()) Title = note.empty() ? std::string(kUnknownSource) : note;
  }
  TSnippetToAdd add;
  add.Project = project;
  add.CategoryId = TargetCategory;
  add.NewCategoryName = TargetCategory < 0 ? NewCategoryName : std::string();
  add.Title = Trim(Title);
  add.SourceUrl = SourceUrl;
  add.Content = Content;
  // The note is sanitised only now because page facts, the default note and the user's typing
  // joined it after the content was cleaned.
  add.Note = SanitiseSnippetHtml(note);
  add.Share = share;
  if (Ports.AddSnippet) Ports.AddSnippet(add);
}

/*
 * Shows one snippet as a page in an embedded browser under a hand-placed row of labels, and turns
 * label clicks into hub events. ShowSnippetPreview stores the id and URL that the event filter
 * later fires, so a click acts on the snippet shown last. An id of 0 means there is none, and
 * clicks then fire nothing.
 */
#include "browser/chrome/SnippetPreview.h"
#include "snippets/PageSanitiser.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <fmt/format.h>

#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumSnippets.h"
#include "ui/forms/OutsideLinks.h"
#include "web/tab/CWebBrowser2.h"

namespace {

// The snippet box shows the snippet whose id is the data.
constexpr int32_t kShowSnippetCode = (0x80 << 8) | hkSnippetBox;
constexpr intptr_t kOpenInNewTab = 1;
constexpr size_t kTitleChars = 50;

QLabel* NewLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

std::string SnippetPreviewHtml(const std::string& snippetHtml) {
  std::string html =
      "<HTML><BODY bgcolor=\"#FFFFFF\" topmargin=\"0\" leftmargin=\"0\" rightmargin=\"0\" bottommargin=\"0\">";
  if (!snippetHtml.empty())
    html += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\" border=\"0\"><tr bgcolor=\"#FFFFFF\"><td>" +
            snippetHtml + "</td></tr></table>";
  return html + "</body></html>";
}

std::string SnippetPreviewTitle(const std::string& title) {
  const std::string cut = Utf8Left(title, kTitleChars);
  // A shorter result means that something was cut, so only then is the ellipsis added; a title
  // that fits comes back unchanged.
  return cut.size() < title.size() ? cut + " ..." : title;
}

TSnippetPreview::TSnippetPreview(IBrowserEngine& engine, THooks& hub, QWidget* parent) : QFrame(parent), fHub(hub) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  fLabels = new QWidget(this);
  fCaption = NewLabel(fLabels);
  fCaption->setText("Snippet:");
  fTitle = NewLabel(fLabels);
  fCategory = NewLabel(fLabels);
  // Only these two labels report their mouse events to eventFilter; the category label is not
  // clickable.
  for (QLabel* clickable : {fCaption, fTitle}) {
    clickable->setCursor(Qt::PointingHandCursor);
    clickable->installEventFilter(this);
  }
  fBrowser = new TWebBrowser2(engine, this);
  fBrowser->SetNoBorder(true);
  // A link followed inside the panel opens in a tab of its own; a snippet
  // is other users' words.
  fBrowser->SetOnBeforeNavigate2(
      [this](TWebBrowser2&, const std::string& url) { OpenOutsideLink(fHub, url, kOpenInNewTab); });
  layout->addWidget(fLabels);
  layout->addWidget(fBrowser, 1);
  PlaceLabels();
}

TSnippetPreview::~TSnippetPreview() = default;

void TSnippetPreview::ShowSnippetPreview(const TEnumSnippet* snippet) {
  if (snippet) {
    // Other users' text passes the snippet pages' allow-list, as on the pages.
    fBrowser->LoadHTML(SnippetPreviewHtml(SanitiseSnippetHtml(snippet->Content)));
    fTitle->setText(QString::fromStdString(SnippetPreviewTitle(snippet->Caption)));
    // CategoryName may be unset; the label then shows an empty name between its quotes.
    const std::string category = CategoryName ? CategoryName(snippet->CategoryId) : std::string();
    fCategory->setText(QString::fromStdString(fmt::format("(category \"{}\")", category)));
    fSnippetId = snippet->Id;
    fSnippetUrl = snippet->SourceUrl;
  } else {
    fTitle->clear();
    fCategory->clear();
    fSnippetId = 0;
    fSnippetUrl.clear();
  }
  // The labels are in no layout, so they must be measured again after their texts change and
  // before the owner is told to lay out its panes.
  PlaceLabels();
  if (OnLayoutChanged) OnLayoutChanged();
}

void TSnippetPreview::PlaceLabels() {
  // Each label starts kLabelGap after the one before: widths of 40 and 100 put the three at 0, 44
  // and 148. The row becomes as high as its tallest label.
  int x = 0, height = 0;
  for (QLabel* label : {fCaption, fTitle, fCategory}) {
    label->adjustSize();
    label->move(x, 0);
    x += label->width() + kLabelGap;
    height = std::max(height, label->height());
  }
  fLabels->setFixedHeight(height);
}

bool TSnippetPreview::eventFilter(QObject* watched, QEvent* event) {
  // Acts on the release of the left button. A handled click returns true and stops there;
  // everything else goes on to QFrame.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && fSnippetId != 0) {
    if (watched == fCaption) {
      fHub.Fire(kShowSnippetCode, fSnippetId);
      return true;
    }
    if (watched == fTitle) {
      fHub.Fire(hkOpenURL, kOpenInNewTab, fSnippetUrl);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

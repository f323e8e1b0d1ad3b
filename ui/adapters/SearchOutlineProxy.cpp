/*
 * Moves one search request, fRequest, between its record text and a window's controls.
 * SetSearchData parses the text and calls WriteControls, which rebuilds the whole outline from the
 * request; GetSearchData goes the other way, with ReadControls filling the request before it is
 * saved as text. The outline's nodes are found by key rather than through kept pointers, since
 * every write replaces them. Request fields that ReadControls does not assign keep the values last
 * loaded.
 */
#include "ui/adapters/SearchOutlineProxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTreeWidget>

#include "ui/controls/CheckOutline.h"
#include "ui/pictures/images.h"

namespace {

// Each key ties the node WriteControls adds to the field ReadControls fills from it, so both must
// use the same constant. Keys 8 to 10 get no node here.
enum : int {
  kKeyAllProjects = 4,
  kKeyMyProjects = 5,
  kKeySwitch5 = 8,  // bookmark-field switches this outline does not show
  kKeySwitch3 = 9,
  kKeySwitch4 = 10,
  kKeyLocalDrives = 11,
  kKeyNetworkDrives = 12,
  kKeyBookmarkDescriptions = 13,
  kKeySnippets = 14,
  kKeyResourceDescriptions = 15,
  kKeyOpenProject = 16,
};

constexpr int kImageOptions = 11;
constexpr int kImageFavorites = 17;
constexpr int kImageScope = 0;

using TKind = TOutlineNode::TKind;

}  // namespace

// Only prepares the outline and leaves it empty; the nodes appear with the first WriteControls.
TSearchOutlineProxy::TSearchOutlineProxy(QTreeWidget* outline, QComboBox* searchText, QCheckBox* searchAll,
                                         QCheckBox* exactPhrase, const void*)
    : fOutline(outline), fSearchText(searchText), fSearchAll(searchAll), fExactPhrase(exactPhrase) {
  MakeCheckOutline(*fOutline);
  fOutline->setIconSize(QSize(16, 16));
}

QTreeWidgetItem* TSearchOutlineProxy::FindNode(int key) const { return FindOutlineNode(*fOutline, key); }

// A key without a node counts as unchecked. ReadControls depends on this for switches 3, 4 and 5,
// which therefore read as off.
bool TSearchOutlineProxy::NodeChecked(int key) const {
  const TOutlineNode* node = FindOutlineNode(*fOutline, key);
  return node && node->Checked();
}

// Clearing the tree deletes its items, so a pointer obtained from FindNode before this call must
// not be used after it.
void TSearchOutlineProxy::WriteControls() {
  const TSearchBlob& r = fRequest;
  fSearchText->setCurrentText(QString::fromStdString(r.SearchText));

  QTreeWidget& tree = *fOutline;
  tree.clear();
  TOutlineNode* options = AddOutlineNode(tree, nullptr, "Search Options", 0, TKind::Plain);
  options->setIcon(0, ProjectImages().Icon(kImageOptions));
  AddOutlineNode(tree, options, "Search bookmark descriptions", kKeyBookmarkDescriptions, TKind::Check,
                 r.BookmarkDescriptions);
  AddOutlineNode(tree, options, "Search snippets", kKeySnippets, TKind::Check, r.SearchSnippets);
  AddOutlineNode(tree, options, "Search resource descriptions", kKeyResourceDescriptions, TKind::Check,
                 r.ResourceDescriptions);

  TOutlineNode* favorites = AddOutlineNode(tree, nullptr, "Search browser Favorites & Bookmarks", 0, TKind::Plain);
  favorites->setIcon(0, ProjectImages().Icon(kImageFavorites));
  AddOutlineNode(tree, favorites, "Search local drives", kKeyLocalDrives, TKind::Check, r.LocalDrives);
  AddOutlineNode(tree, favorites, "Search network drives", kKeyNetworkDrives, TKind::Check, r.NetworkDrives);

  TOutlineNode* scope = AddOutlineNode(tree, nullptr, "Project Scope", 0, TKind::Plain);
  scope->setIcon(0, ProjectImages().Icon(kImageScope));
  // At most one of the three radio nodes starts checked, because each compares the same
  // ProjectScope with a different value.
  AddOutlineNode(tree, scope, "Search all projects", kKeyAllProjects, TKind::Radio, r.ProjectScope == psAllProjects);
  AddOutlineNode(tree, scope, "Search my projects", kKeyMyProjects, TKind::Radio, r.ProjectScope == psMyProjects);
  AddOutlineNode(tree, scope, "Search open project", kKeyOpenProject, TKind::Radio, r.ProjectScope == psOpenProject);
  // Sorting waits until all nodes are in, and it may change the order in which the roots were
  // added.
  SortOutline(tree);

  fSearchAll->setChecked(r.OptionSwitch != 0);
  if (fExactPhrase) {
    fExactPhrase->setChecked(r.MatchMode == mmExactPhrase);
  } else {
    // The window may leave some of these buttons null, so each one is tested before use. A mode
    // without a button changes nothing here.
    const std::pair<QRadioButton*, uint8_t> buttons[] = {
        {AnyWord, mmAnyWord}, {AllWords, mmAllWords}, {ExactPhrase, mmExactPhrase}};
    for (const auto& [button, mode] : buttons)
      if (button && r.MatchMode == mode) button->setChecked(true);
  }

  if (Expand) {
    options->setExpanded(true);
    favorites->setExpanded(true);
    for (int i = 0; i < favorites->childCount(); ++i) favorites->child(i)->setExpanded(true);
    scope->setExpanded(true);
    // Takes the first root after sorting, which need not be the options node.
    tree.setCurrentItem(tree.topLevelItem(0));
  }
}

void TSearchOutlineProxy::ReadControls() {
  TSearchBlob& r = fRequest;
  r.SearchText = fSearchText->currentText().toStdString();
  r.BookmarkDescriptions = NodeChecked(kKeyBookmarkDescriptions);
  r.SearchSnippets = NodeChecked(kKeySnippets);
  r.ResourceDescriptions = NodeChecked(kKeyResourceDescriptions);
  r.LocalDrives = NodeChecked(kKeyLocalDrives);
  r.NetworkDrives = NodeChecked(kKeyNetworkDrives);
  // Bookmark fields another search window shows; here they are off and the
  // remaining field switch is on.
  r.Switch3 = NodeChecked(kKeySwitch3);
  r.Switch4 = NodeChecked(kKeySwitch4);
  r.Switch5 = NodeChecked(kKeySwitch5);
  r.Switch8 = 1;
  // All projects is the fallback, so its own node is never read: with no scope node checked the
  // result is still psAllProjects. The open project is tested last and would win over my projects.
  r.ProjectScope = psAllProjects;
  if (NodeChecked(kKeyMyProjects)) r.ProjectScope = psMyProjects;
  if (NodeChecked(kKeyOpenProject)) r.ProjectScope = psOpenProject;
  r.OptionSwitch = fSearchAll->isChecked();
  if (fExactPhrase) {
    // The check box has two states only, so any mode other than mmExactPhrase shows unticked and
    // reads back as mmAnyWord.
    r.MatchMode = fExactPhrase->isChecked() ? mmExactPhrase : mmAnyWord;
  } else if (AllWords && AllWords->isChecked()) {
    r.MatchMode = mmAllWords;
  } else if (AnyWord && AnyWord->isChecked()) {
    r.MatchMode = mmAnyWord;
  } else if (ExactPhrase && ExactPhrase->isChecked()) {
    r.MatchMode = mmExactPhrase;
  }
}

std::string TSearchOutlineProxy::GetSearchData() {
  ReadControls();
  std::string text;
  fRequest.SaveToStr(text);
  return text;
}

bool TSearchOutlineProxy::SetSearchData(const std::string& text) {
  bool ok = true;
  if (!text.empty()) {
    // Loading goes into a separate blob, so a text that fails halfway cannot leave fRequest partly
    // overwritten.
    TSearchBlob read;
    ok = read.LoadFromStr(text);
    if (ok) fRequest = std::move(read);
  }
  // Runs after a failed load and for an empty text too, so edits not yet read from the controls
  // are replaced by the kept request.
  WriteControls();
  return ok;
}

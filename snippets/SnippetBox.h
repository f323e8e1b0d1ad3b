// The snippet box: a 20 by 20 button on the browser toolbar. A click shows
// the project's snippet pages; a piece of a page dragged onto it is saved as
// a snippet into the category picked from a menu that opens at the drop
// point once the drag has ended.
//
// TSnippetBox paints the button (idle picture, a raised edge while the
// mouse is over it, one pixel down while pressed, an animation while an
// accepted drag is over it), is a drop target of the program's
// TTargetManager and builds the category menu. TZTWSnippetBox adds the
// snippet manager of the view folder and follows the hub's project events.
//
// GUI thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "snippets/SnippetCapture.h"

class QMenu;
class THooks;
class TSnippetManager;
class TEnumSnippets;
class TProjectCategories;
class TTargetDrop;
class TTargetManager;
class TBrowserClient;
struct TEnumSnippet;

// The message the box posts to itself after a drop: the category menu opens
// once the drag loop is over.
constexpr uint32_t WM_SNIPPET_DROP_MENU = 0x081B;
constexpr int kSnippetBoxSize = 20;
constexpr int kSnippetAnimationMs = 300;
constexpr int kSnippetAnimationFrames = 7;  // pictures 1..7; 0 is the idle button
constexpr int kCategoriesPerMenuLevel = 16;
constexpr int32_t kNewCategoryTag = -1;
constexpr int32_t kOtherProjectsTag = -2;
constexpr int kNewCategoryMenuPicture = 18;
constexpr int kOtherProjectsMenuPicture = 38;

inline constexpr const char* kSnippetBoxHint =
    "Click here to view Snippets, or highlight (triple-click) and drag a page paragraph to save as a Snippet";
inline constexpr const char* kSnippetsPageRefusal =
    "The source is a snippets page - to add a snippet, select a web page as the source";

// The button's eight pictures, drawn by the program.
const std::vector<QImage>& SnippetBoxPictures();

class TSnippetBox : public QWidget {
 public:
  explicit TSnippetBox(QWidget* parent = nullptr);
  ~TSnippetBox() override;

  // Called on a click in place of showing the pages itself.
  std::function<void()> OnSnippetsClick;
  // The current browser shows the snippet frameset.
  std::function<bool()> ShowsSnippetPages;
  // The drag in progress started in this program; unset, the drag event's
  // source says so (a sent drop event has none, so tests set this).
  std::function<bool()> DragFromProgram;
  // The address of the page the drag comes from, when it comes from the program.
  std::function<std::string()> CurrentPageUrl;
  // The category menu's choice after a drop (category id, or the two tags);
  // unset, the menu's entries are greyed. SetCapturePorts sets it.
  std::function<void(int32_t tag)> OnCategoryChosen;
  // Reads the facts (date, referrer, META, body length) of the page of
  // `url` in the current browser; `done` gets null when no frame shows it.
  using TPageFactsReader =
      std::function<void(const std::string& url, std::function<void(const TCapturePageFacts* page)> done)>;
  TPageFactsReader ReadPageFacts;

  int WarningThreshold = 10;
  bool QualifyImageLinks = false;
  bool AnnotateOnAdd = false;
  // The user's META names that the note lists (comma-separated).
  std::string MetaTagList;

  // Makes the capture that turns a drop, a selection or handed-over data
  // into a snippet; the drop menu's choice goes to it from then on.
  void SetCapturePorts(TCapturePorts ports);
  TSnippetCapture* Capture() const { return fCapture.get(); }
  // The project a capture stores into when it names none: asked afresh at
  // each capture (its record may arrive after the binding).
  std::function<TCaptureProject()> CaptureProject;
  // The drop menu's entries: a category id, -1 "New Category...", -2
  // "Other Projects...".
  void CategoryMenuClick(int32_t tag);
  // The capture with the box's current settings and bound project, for a
  // selection, handed-over data or a typed note; null without ports.
  TSnippetCapture* ReadyCapture();

  // The user's snippet settings (logon, the options dialog's OK, hub 209).
  void ApplyConfig(const TSnippetConfig& config);
  // Forgets the drop under way and the current browser (after log-off).
  void Reset();
  // The browser of the page the user works on (null: none); a drag from the
  // program names its page.
  void SetCurrentBrowser(QWidget* browser, std::function<std::string()> pageUrl);
  QWidget* CurrentBrowser() const { return fCurrentBrowser; }

  void SetMenu(QMenu* menu) { fMenu = menu; }
  QMenu* Menu() const { return fMenu; }

  // Registers (or revokes) the box as a drop target; a second Activate does nothing.
  void Activate(TTargetManager& targets);
  void Deactivate();
  bool Active() const { return fDropTarget != nullptr; }

  // Fills `menu` with `categories` (name, id) sorted by name, 16 to a level
  // with "&More..." holding the rest, then "New Category..." and "Other
  // Projects...". Ids 0 and 1 are never offered.
  static void BuildCategoryMenu(QMenu& menu, std::vector<std::pair<std::string, int32_t>> categories,
                                const std::function<void(int32_t tag)>& handler);

  int ImageIndex() const { return fImageIndex; }
  bool Hot() const { return fHot; }
  bool Pressed() const { return fPressed; }
  bool Animating() const { return fAnimation.isActive(); }
  bool CanDrop() const { return fCanDrop; }
  const std::string& DropRefusal() const { return fDropRefusal; }
  const TCaptureDrop& LastDrop() const { return fDrop; }
  QMenu* CategoryMenu() const { return fCategoryMenu; }
  // The 300 ms animation timer (tests drive its ticks).
  QTimer& AnimationTimer() { return fAnimation; }

  // The category list the drop menu offers.
  virtual std::vector<std::pair<std::string, int32_t>> MenuCategories() const { return {}; }

  // The drag-and-drop steps (public: the drop target and tests call them).
  void DragEnter(uint32_t& effect);
  void DragOver(uint32_t& effect) const;
  void DragLeave();
  void DropData(TCaptureDrop drop);
  // Message 0x081B: the category menu at the drop point, or the refusal.
  void ShowDropMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Notes whether an entering drag comes from this process, before the drop
  // target (installed earlier) takes the event.
  bool eventFilter(QObject* watched, QEvent* event) override;
  virtual void ShowSnippets() {}

 private:
  void AnimationTick();
  void StopAnimation();

  QPointer<QMenu> fMenu;
  QPointer<QWidget> fCurrentBrowser;
  QMenu* fCategoryMenu = nullptr;
  TTargetDrop* fDropTarget = nullptr;
  TTargetManager* fTargets = nullptr;
  QTimer fAnimation;
  bool fAnimationWrapped = false;
  int fImageIndex = 0;
  bool fHot = false, fPressed = false;
  bool fCanDrop = false;
  std::string fDropRefusal;
  QPoint fDropPoint;
  TCaptureDrop fDrop;
  bool fDragFromThisProcess = false;
  std::unique_ptr<TSnippetCapture> fCapture;
  TSnippetConfig fConfig;
};

class TZTWSnippetBox : public TSnippetBox {
 public:
  TZTWSnippetBox(QWidget* parent, THooks& hub);
  ~TZTWSnippetBox() override;

  // The manager of `folder` under the temporary folder ("snippets" from the
  // window); a file of that name is removed first. The client may be null.
  void CreateManager(const std::string& folderName, TBrowserClient* client,
                     std::function<std::string(int32_t)> userName = {});
  TSnippetManager* SnippetManager() const { return fManager.get(); }
  std::string SnippetsFile() const;

  // Follows the hub's project events while active.
  void ActivateBox(TTargetManager& targets);
  void DeactivateBox();
  // Hub event 133: the open project changed; the box binds to its
  // collections at once, and every page is written anew in a later turn of
  // the loop (WritePagesAnew; once for events that come in one turn).
  void OpenProjectHook(int32_t code, intptr_t data, const std::string& text);
  void WritePagesAnew();
  // Hub event 209: the logged-on user's record (data) changed; its snippet
  // settings become the box's.
  void UserHook(int32_t code, intptr_t data, const std::string& text);

  // Binds the box and its manager to a project's snippets and categories
  // (the client's, which keep them current), or unbinds with null, null.
  void BindProject(TEnumSnippets* snippets, TProjectCategories* categories);
  TEnumSnippets* BoundSnippets() const { return fSnippets; }
  TProjectCategories* BoundCategories() const { return fCategories; }
  // The collections' events (hub 132 and 146, sender handlers).
  void SnippetsEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void CategoriesEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  // Nesting of the snippet collection's bulk changes.
  int UpdateDepth() const { return fUpdateDepth; }

  // Writes the pictures the pages show into the folder, each one missing.
  void WriteImageFiles();
  // The pages of a category changed (-1: every category went): the view
  // reloads it when it shows it (`ask`: the change was another user's), or
  // shows the welcome page when the category is gone.
  std::function<void(int32_t categoryId, bool ask)> RefreshCategoryView;
  // The category's counter says it holds no snippet any more (its last one
  // was deleted or moved): the view shows the welcome page in place of it
  // when it is the one shown.
  std::function<void(int32_t categoryId)> CategoryEmptied;
  // The logged-on user's id (whose changes refresh without asking).
  std::function<int32_t()> LoggedOnUserId;
  // The open project's snippets and categories (both null when none is
  // open); each project change binds the box to them.
  std::function<std::pair<TEnumSnippets*, TProjectCategories*>()> ProjectCollections;

  std::vector<std::pair<std::string, int32_t>> MenuCategories() const override;

 protected:
  void ShowSnippets() override;

 private:
  void SnippetChanged(const TEnumSnippet& snippet, bool added, const std::string& text);
  void SnippetDeleted(const TEnumSnippet& snippet);
  bool Mine(const TEnumSnippet& snippet) const;
  void Refresh(int32_t categoryId, bool mine);
  void Queue(int32_t categoryId);

  THooks& fHub;
  std::unique_ptr<TSnippetManager> fManager;
  bool fSubscribed = false;
  TEnumSnippets* fSnippets = nullptr;
  TProjectCategories* fCategories = nullptr;
  int fUpdateDepth = 0;
  std::vector<int32_t> fPendingCategoryIds;
};

/*
 * Paints a small toolbar button and takes pieces of pages dropped on it. DragEnter decides whether
 * a drag is accepted and where it comes from; DragLeave or DropData ends it. DropData queues
 * ShowDropMenu, whose menu choice reaches CategoryMenuClick through OnCategoryChosen and goes on
 * to the capture. Along that path fDrop carries first the drag's origin and then its data, while
 * fCanDrop holds the decision. The derived box adds a snippet manager and the hub hooks: a project
 * change rebinds the collections at once and has the pages written in a later turn.
 */
#include "snippets/SnippetBox.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <algorithm>
#include <filesystem>

#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageNames.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/forms/FBase.h"

namespace {

// A note card with a folded corner; the drag pictures add a green arrow
// that sinks into the card, one step per picture.
QImage DrawBoxPicture(int frame) {
  QImage image(kSnippetBoxSize, kSnippetBoxSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(QColor(0x40, 0x40, 0x60));
  painter.setBrush(QColor(0xFF, 0xF4, 0xB0));
  painter.drawRect(3, 4, 13, 13);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  for (int y = 8; y <= 14; y += 3) painter.drawLine(5, y, 14, y);
  if (frame > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x90, 0x20));
    // The point lies at y = tip + 4 and the shaft starts at tip - 3: picture 1 spans y 0 to 7,
    // picture 7 spans 6 to 13. Picture 0 has no arrow.
    const int tip = 2 + frame;  // the arrow's point moves down with each picture
    const QPoint arrow[] = {{10, tip + 4}, {6, tip}, {8, tip}, {8, tip - 3}, {12, tip - 3}, {12, tip}, {14, tip}};
    painter.drawPolygon(arrow, 7);
  }
  return image;
}

}  // namespace

// Drawn on the first call and kept until the program ends, so the reference stays valid. The index
// is the frame number, 0 for the idle button.
const std::vector<QImage>& SnippetBoxPictures() {
  static const std::vector<QImage> pictures = [] {
    std::vector<QImage> all;
    for (int i = 0; i <= kSnippetAnimationFrames; ++i) all.push_back(DrawBoxPicture(i));
    return all;
  }();
  return pictures;
}

TSnippetBox::TSnippetBox(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSnippetBoxSize, kSnippetBoxSize);
  setToolTip(QString::fromUtf8(kSnippetBoxHint));
  // Without tracking, move events come only while a button is held, and the raised edge would not
  // appear on merely pointing at the box.
  setMouseTracking(true);
  fCategoryMenu = new QMenu(this);
  fAnimation.setInterval(kSnippetAnimationMs);
  QObject::connect(&fAnimation, &QTimer::timeout, this, [this] { AnimationTick(); });
}

TSnippetBox::~TSnippetBox() { Deactivate(); }

// The settings are kept in fConfig even when there is no capture yet; SetCapturePorts passes them
// on later. QualifyImageLinks is the inverse of the setting DeactivateImageLinks.
void TSnippetBox::ApplyConfig(const TSnippetConfig& config) {
  fConfig = config;
  WarningThreshold = config.WarningSize;
  AnnotateOnAdd = config.AnnotatePrompt != 0;
  QualifyImageLinks = config.DeactivateImageLinks == 0;
  if (fCapture) fCapture->SetSettings(fConfig, MetaTagList);
}

// Replaces any earlier capture. Setting OnCategoryChosen is also what makes ShowDropMenu leave its
// entries enabled.
void TSnippetBox::SetCapturePorts(TCapturePorts ports) {
  fCapture = std::make_unique<TSnippetCapture>(std::move(ports));
  fCapture->SetSettings(fConfig, MetaTagList);
  OnCategoryChosen = [this](int32_t tag) { CategoryMenuClick(tag); };
}

TSnippetCapture* TSnippetBox::ReadyCapture() {
  if (!fCapture) return nullptr;
  // The META list may have changed since the settings came.
  fCapture->SetSettings(fConfig, MetaTagList);
  // Without a CaptureProject callback an empty project is bound, so one from an earlier capture
  // does not linger.
  fCapture->BindProject(CaptureProject ? CaptureProject() : TCaptureProject{});
  return fCapture.get();
}

// Ends quietly when there are no ports or when Drop returns false. Without page facts to read, the
// choice is passed on at once with a null page.
void TSnippetBox::CategoryMenuClick(int32_t tag) {
  if (!ReadyCapture() || !fCapture->Drop(fDrop)) return;
  // A drag from the program's own page: that page's facts give the share and the note.
  if (!fDrop.FromProgramPage || !ReadPageFacts) {
    fCapture->CategoryMenuClick(tag, nullptr);
    return;
  }
  // The reader may answer after this method has returned, when the box may be gone, so the answer
  // goes through a QPointer and checks the capture again.
  QPointer<TSnippetBox> self(this);
  ReadPageFacts(fDrop.DragSourceUrl, [self, tag](const TCapturePageFacts* page) {
    if (self && self->fCapture) self->fCapture->CategoryMenuClick(tag, page);
  });
}

void TSnippetBox::Reset() {
  fDrop = {};
  fCanDrop = false;
  fDropRefusal.clear();
  SetCurrentBrowser(nullptr, {});
}

void TSnippetBox::SetCurrentBrowser(QWidget* browser, std::function<std::string()> pageUrl) {
  fCurrentBrowser = browser;
  // Without a browser the address callback goes too, so that DragEnter cannot name a page that is
  // no longer current.
  CurrentPageUrl = browser ? std::move(pageUrl) : nullptr;
}

// The callbacks capture the bare `this`; Deactivate, which the destructor also calls, revokes the
// target before the box goes. When RegisterTarget gives null the box stays inactive and a later
// call may try again.
void TSnippetBox::Activate(TTargetManager& targets) {
  if (fDropTarget) return;
  const auto& formats = ClipFormats();
  fTargets = &targets;
  fDropTarget = targets.RegisterTarget(this, {MakeFormatEtc(formats.Html), MakeFormatEtc(CF_TEXT)}, nullptr);
  if (!fDropTarget) return;
  // Installed after the drop target's filter, so it sees the drag first.
  installEventFilter(this);
  fDropTarget->OnDragEnter = [this](QPoint&, uint32_t& effect) { DragEnter(effect); };
  fDropTarget->OnDragOver = [this](QPoint&, uint32_t& effect, const TGlobalHandle&, const TFormatEtc&) {
    DragOver(effect);
  };
  fDropTarget->OnDragLeave = [this] { DragLeave(); };
  // Both formats are read when offered, although either alone is enough for DragEnter to accept
  // the drag.
  fDropTarget->OnDropData = [this](IDataObject& data, QPoint point, uint32_t& effect) {
    TCaptureDrop drop;
    TStgMedium medium;
    if (data.GetData(MakeFormatEtc(ClipFormats().Html), medium) == S_OK && medium.Global) {
      drop.HasHtmlFormat = true;
      drop.HtmlFormat = *medium.Global;
    }
    // Emptied so that data left from the first read cannot be taken for the plain text.
    medium = {};
    if (data.GetData(MakeFormatEtc(CF_TEXT), medium) == S_OK && medium.Global) {
      drop.HasText = true;
      drop.Text = *medium.Global;
    }
    // The decision was made in DragEnter. DropData runs with either effect, so a refused drop
    // still reaches ShowDropMenu, which tells the user why.
    effect = fCanDrop ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    fDropPoint = point;
    DropData(std::move(drop));
  };
}

// Qt gives a null source for a drag from another application. The base class's result is returned,
// so the event goes on to the drop target.
bool TSnippetBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::DragEnter)
    fDragFromThisProcess = static_cast<QDragEnterEvent*>(event)->source() != nullptr;
  return QWidget::eventFilter(watched, event);
}

// May be called repeatedly: the null target makes later calls do nothing, as when the destructor
// follows DeactivateBox.
void TSnippetBox::Deactivate() {
  if (!fDropTarget) return;
  removeEventFilter(this);
  fDropTarget->Revoke();
  fDropTarget = nullptr;
  fTargets = nullptr;
}

void TSnippetBox::DragEnter(uint32_t& effect) {
  // What the drag offers: "HTML Format", or failing that plain text.
  fCanDrop = false;
  if (IDataObject* data = fDropTarget ? fDropTarget->DragData() : nullptr) {
    fCanDrop = data->QueryGetData(MakeFormatEtc(ClipFormats().Html)) == S_OK ||
               data->QueryGetData(MakeFormatEtc(CF_TEXT)) == S_OK;
  }
  fDropRefusal.clear();
  // Cleared before the origin is noted, so nothing of an earlier drop is left. The page address is
  // asked for only when the drag comes from the program.
  fDrop = {};
  fDrop.FromProgramPage = DragFromProgram ? DragFromProgram() : fDragFromThisProcess;
  if (fDrop.FromProgramPage && CurrentPageUrl) fDrop.DragSourceUrl = CurrentPageUrl();
  const bool fromSnippetPages = fDrop.FromProgramPage && ShowsSnippetPages && ShowsSnippetPages();
  effect = (!fCanDrop || fromSnippetPages) ? DROPEFFECT_NONE : DROPEFFECT_COPY;
  if (fCanDrop && !fromSnippetPages) {
    // The first arrow picture shows at once; the timer brings the next one after 300 ms.
    fImageIndex = 1;
    fAnimationWrapped = false;
    fAnimation.start();
    update();
  }
  if (fromSnippetPages) {
    // Cleared after the effect is set, so that DragOver and the drop refuse as well. Together with
    // the refusal text this makes ShowDropMenu show the message and not the menu.
    fCanDrop = false;
    fDropRefusal = kSnippetsPageRefusal;
  }
}

// Only ever lowers the effect to none; for an accepted drag the value passed in stays as it is.
void TSnippetBox::DragOver(uint32_t& effect) const {
  if (!fCanDrop) effect = DROPEFFECT_NONE;
}

void TSnippetBox::DragLeave() {
  StopAnimation();
  fDrop.DragSourceUrl.clear();
}

void TSnippetBox::DropData(TCaptureDrop drop) {
  StopAnimation();
  // The incoming drop holds only the data. Its origin was noted in DragEnter and must be copied
  // over before the next assignment replaces fDrop.
  drop.FromProgramPage = fDrop.FromProgramPage;
  drop.DragSourceUrl = fDrop.DragSourceUrl;
  fDrop = std::move(drop);
  // Menus and dialogs open after the drag loop has ended.
  QMetaObject::invokeMethod(this, [this] { ShowDropMenu(); }, Qt::QueuedConnection);
}

void TSnippetBox::ShowDropMenu() {
  if (!fCanDrop && !fDropRefusal.empty()) {
    MessageDlg(fDropRefusal, TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  // OnCategoryChosen is looked up when an entry is chosen, not when the menu is built, so a
  // handler replaced in between is the one called.
  BuildCategoryMenu(*fCategoryMenu, MenuCategories(), [this](int32_t tag) {
    if (OnCategoryChosen) OnCategoryChosen(tag);
  });
  // Without a store for the choice the entries are shown greyed.
  if (!OnCategoryChosen)
    for (QAction* entry : fCategoryMenu->actions()) entry->setEnabled(entry->isSeparator());
  // popup returns at once and the choice arrives later through the handler. A null point, which is
  // also screen position 0,0, puts the menu at the middle of the box.
  fCategoryMenu->popup(fDropPoint.isNull() ? mapToGlobal(rect().center()) : fDropPoint);
}

void TSnippetBox::BuildCategoryMenu(QMenu& menu, std::vector<std::pair<std::string, int32_t>> categories,
                                    const std::function<void(int32_t tag)>& handler) {
  menu.clear();
  // Names that differ only in case compare as equal and keep the order they came in.
  std::stable_sort(categories.begin(), categories.end(),
                   [](const auto& a, const auto& b) { return QString::fromStdString(a.first).compare(
                                                                 QString::fromStdString(b.first), Qt::CaseInsensitive) < 0; });
  QMenu* level = &menu;
  int inLevel = 0;
  for (const auto& [name, id] : categories) {
    // Skipped before counting, so such ids take no place in a level. Negative ids are left out as
    // well, which keeps the tags -1 and -2 unambiguous.
    if (id <= 1) continue;  // the unfiled and the default categories are never offered
    // The submenu is made only when a further entry needs it: 16 categories give no "&More...",
    // while 40 give levels of 16, 16 and 8, each submenu inside the one before.
    if (inLevel == kCategoriesPerMenuLevel) {
      level = level->addMenu(QStringLiteral("&More..."));
      inLevel = 0;
    }
    QString caption = QString::fromStdString(name);
    // A single "&" would mark a shortcut letter and vanish from the caption; "R&D" has to be
    // passed as "R&&D".
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = level->addAction(caption);
    entry->setData(id);
    entry->setStatusTip(QStringLiteral("Adds snippet to category '%1'.").arg(caption));
    // The entry's own handler does its work: a host menu runs nothing more for it.
    entry->setProperty("runsOnTrigger", true);
    // Each entry holds its own copy of the handler, so the caller's function object need not
    // outlive this call.
    QObject::connect(entry, &QAction::triggered, &menu, [handler, id = id] { handler(id); });
    ++inLevel;
  }
  // Added to `menu` and not to `level`, so the two fixed entries stand in the first level however
  // deep the categories go.
  menu.addSeparator();
  for (const auto& [caption, tag, picture] :
       {std::tuple{"New Category...", kNewCategoryTag, kNewCategoryMenuPicture},
        std::tuple{"Other Projects...", kOtherProjectsTag, kOtherProjectsMenuPicture}}) {
    QAction* entry = menu.addAction(QString::fromUtf8(caption));
    entry->setData(tag);
    entry->setProperty("menuPicture", picture);
    entry->setProperty("runsOnTrigger", true);
    QObject::connect(entry, &QAction::triggered, &menu, [handler, tag = tag] { handler(tag); });
  }
}

// DragEnter shows 1 and six ticks paint 2 to 7. The seventh tick notes the wrap, the eighth sets 1
// without a repaint and the ninth paints 2, so picture 7 normally stays for three intervals, 900
// ms.
void TSnippetBox::AnimationTick() {
  // After picture 7 one tick passes with the wrap noted; the next picture
  // set is 1 unpainted, so the next one painted is 2.
  if (fImageIndex >= kSnippetAnimationFrames && !fAnimationWrapped) {
    fAnimationWrapped = true;
    return;
  }
  if (fAnimationWrapped) {
    fAnimationWrapped = false;
    fImageIndex = 1;
    return;
  }
  ++fImageIndex;
  update();
}

// Also called when no animation ran, as after a refused drag; it then just repaints the idle
// picture.
void TSnippetBox::StopAnimation() {
  fAnimation.stop();
  fAnimationWrapped = false;
  fImageIndex = 0;
  update();
}

void TSnippetBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!isEnabled()) painter.setOpacity(0.4);  // greyed while no project is open
  // fImageIndex has to stay within 0 to kSnippetAnimationFrames, as the access is not
  // range-checked. AnimationTick keeps to this by wrapping before it counts on.
  const QImage& picture = SnippetBoxPictures()[static_cast<size_t>(fImageIndex)];
  const int shift = fPressed ? 1 : 0;
  painter.drawImage((width() - picture.width()) / 2 + shift, (height() - picture.height()) / 2 + shift, picture);
  if (fHot) {
    // A raised edge: light on the top and left, dark on the bottom and right.
    const QRect edge(1, 1, 24, height() - 2);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(edge.topLeft(), edge.topRight());
    painter.drawLine(edge.topLeft(), edge.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    painter.drawLine(edge.topRight(), edge.bottomRight());
  }
}

void TSnippetBox::mouseMoveEvent(QMouseEvent*) {
  // Moves come in large numbers; only the first one after entering needs a repaint.
  if (fHot) return;
  fHot = true;
  update();
}

void TSnippetBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || fPressed) return;
  fPressed = true;
  update();
}

void TSnippetBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !fPressed) return;
  // A release outside the box cancels the click. The handler replaces ShowSnippets and does not
  // add to it, and fPressed is cleared only after the action has returned.
  if (rect().contains(event->position().toPoint())) {
    if (OnSnippetsClick)
      OnSnippetsClick();
    else
      ShowSnippets();
  }
  fPressed = false;
  update();
}

void TSnippetBox::leaveEvent(QEvent*) {
  if (!fHot) return;
  fHot = false;
  fPressed = false;
  update();
}

void TSnippetBox::contextMenuEvent(QContextMenuEvent* event) {
  // fMenu is a QPointer, so a menu deleted elsewhere reads as null and the click does nothing.
  if (fMenu) fMenu->popup(event->globalPos());
}

// ---- the project-aware box ----

TZTWSnippetBox::TZTWSnippetBox(QWidget* parent, THooks& hub) : TSnippetBox(parent), fHub(hub) {}

// The page writing that OpenProjectHook queued under `this` is cancelled first, so it cannot run
// on a destroyed box. The hooks go next, and the collections are unbound while the manager still
// exists.
TZTWSnippetBox::~TZTWSnippetBox() {
  TTurnQueue::Gui().Cancel(this);
  DeactivateBox();
  BindProject(nullptr, nullptr);
  fManager.reset();
}

void TZTWSnippetBox::CreateManager(const std::string& folderName, TBrowserClient* client,
                                   std::function<std::string(int32_t)> userName) {
  namespace fs = std::filesystem;
  const fs::path folder = JoinPath(TempDir(), folderName);
  std::error_code error;
  // A plain file of this name would keep the directory from being created. The calls take an error
  // code and so do not throw on file errors; the manager is made even if creating the folder
  // fails.
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
    fs::remove(folder, error);
    DS("Snippets file in temp. folder found ... deleted");
  }
  fs::create_directories(folder, error);
  snippet_pages::TPageContext context;
  context.UserName = std::move(userName);
  fManager = std::make_unique<TSnippetManager>(JoinPath(TempDir(), folderName) + "/", client, std::move(context));
  WriteImageFiles();
}

// Empty until CreateManager has run.
std::string TZTWSnippetBox::SnippetsFile() const { return fManager ? fManager->FramesetFileName() : std::string(); }

void TZTWSnippetBox::ActivateBox(TTargetManager& targets) {
  Activate(targets);
  // Activate ignores a second call by itself, but the hooks need this flag, or each event would be
  // delivered twice.
  if (fSubscribed) return;
  fHub.AddHook(hkProjectChanged, this, &TZTWSnippetBox::OpenProjectHook);
  fHub.AddHook(hkCurrentUserChanged, this, &TZTWSnippetBox::UserHook);
  fSubscribed = true;
}

// Works without a preceding ActivateBox: the flag guards the hooks and Deactivate checks its own
// target.
void TZTWSnippetBox::DeactivateBox() {
  if (fSubscribed) {
    fHub.RemoveHook(this, &TZTWSnippetBox::OpenProjectHook);
    fHub.RemoveHook(this, &TZTWSnippetBox::UserHook);
  }
  fSubscribed = false;
  Deactivate();
}

// The arguments serve only the trace; the project itself comes from ProjectCollections. When no
// project is open both collections are null, and binding them unbinds the box.
void TZTWSnippetBox::OpenProjectHook(int32_t code, intptr_t data, const std::string& text) {
  if (TraceOn)
    DE("TZTWSnippetBox.OpenProjectHook(code=" + std::to_string(code) + ",data=" + std::to_string(data) +
       ",s=" + text + ")");
  if (TraceOn) DS("1");
  if (TraceOn) DS("2");
  // The page worked on belonged to the project before the change, so a later drag must not be
  // given its address.
  SetCurrentBrowser(nullptr, {});
  if (TraceOn) DS("3");
  // The new project's collections at once: the old ones may go after this turn.
  if (ProjectCollections) {
    const auto [snippets, categories] = ProjectCollections();
    BindProject(snippets, categories);
  }
  // The pages in a turn of their own, once for a switch's close and open:
  // writing every page twice held the switch's turn (and the files are
  // read only when the user asks for the snippet pages).
  if (fManager) TTurnQueue::Gui().Request(this, [this] { WritePagesAnew(); });
  if (TraceOn) DS("4");
  if (TraceOn) DL("TZTWSnippetBox.OpenProjectHook");
}

void TZTWSnippetBox::WritePagesAnew() {
  // Checked again because this runs in a later turn and can also be called directly.
  if (!fManager) return;
  if (TraceOn) DS("3.1");
  fManager->Rebuild();
  if (TraceOn) DS("3.2");
  WriteImageFiles();
}

std::vector<std::pair<std::string, int32_t>> TZTWSnippetBox::MenuCategories() const {
  TSnippetManager::TNamedIds list;
  // Without a manager the list is empty, and the drop menu then offers just its two fixed entries.
  if (fManager) fManager->GetCategoryList(list);
  return list;
}

void TZTWSnippetBox::ShowSnippets() {}

#include "web/engine/WebReserve.h"

#include <QImage>
#include <QWebEngineView>

#include "web/engine/WebEngineImpl.h"
#include "web/engine/WebHost.h"

TViewReserve::TViewReserve(TWebEngine& engine) : fEngine(engine) {
  // A timer of no time runs once the events already queued are handled: the
  // drawing's turn ends, and what waits (a click, a key) goes first.
  fMaking.setSingleShot(true);
  fMaking.setInterval(0);
  QObject::connect(&fMaking, &QTimer::timeout, [this] {
    if (!fKept) return;
    if (!Waiting()) {
      Make();
      fMaking.start();  // sized in a turn of its own
    } else if (!fSized) {
      // The memory is brought in a slice a turn, and checked again in the
      // sizing turn: the allocator's answer can change with every turn.
      const std::size_t bytes = BufferBytes();
      const bool warm = fBufferMemory.Touch(bytes) && fFrameMemory.Touch(bytes) && fBufferMemory.Hand() &&
                        fFrameMemory.Hand();
      fMaking.start();
      if (warm) Size();
    } else if (!fFrameMemory.Touch(BufferBytes())) {
      fMaking.start();
    }
  });
}

TViewReserve::~TViewReserve() { Drop(); }

void TViewReserve::SetKept(bool kept) {
  fKept = kept;
  if (!kept) Drop();
}

void TViewReserve::Refill(const QSize& size) {
  if (!size.isEmpty()) fSize = size;
  if (fKept && !Waiting() && !fMaking.isActive()) fMaking.start();
}

std::size_t TViewReserve::BufferBytes() const {
  if (fSize.isEmpty() || !fView) return 0;
  // Four bytes a pixel, as the view's image and the copy of a frame take.
  const double ratio = fView->devicePixelRatioF();
  const auto pixels = std::size_t(fSize.width() * ratio) * std::size_t(fSize.height() * ratio);
  return 4 * pixels;
}

void TViewReserve::Make() {
  auto* page = new TWebPage(fEngine.Profile(), nullptr);
  fEngine.TrackPage(page);
  auto* view = new QWebEngineView;
  // Given its size before it lays out the page: left at a hidden window's
  // 640 x 480, it would make and draw a buffer of that size too when sized.
  if (!fSize.isEmpty()) view->resize(fSize);
  view->setPage(page);
  // The page's contents are made now: the first empty document, and with it
  // the process that will draw the tab's first page.
  page->triggerAction(QWebEnginePage::Stop);
  fView = view;
  fPage = page;
  fSized = false;
}

void TViewReserve::Size() {
  fSized = true;
  if (fSize.isEmpty()) return;
  fView->resize(fSize);
  // A hidden widget gets its size only when shown or drawn; one pixel drawn
  // off the screen hands it to the view and the widget inside that draws
  // the page, which makes its buffer now.
  QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
  fView->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
}

bool TViewReserve::Take(QWebEngineView*& view, TWebPage*& page) {
  // A tab opening now goes first: the next is made after its page is drawn.
  fMaking.stop();
  fBufferMemory.Release();
  fFrameMemory.Release();
  if (!Waiting()) return false;
  view = fView.data();
  page = fPage.data();
  fView.clear();
  fPage.clear();
  return true;
}

void TViewReserve::Drop() {
  fMaking.stop();
  fBufferMemory.Release();
  fFrameMemory.Release();
  if (fView) {
    fView->setPage(nullptr);
    delete fView.data();
  }
  // A page bound to no host is in none of its calls.
  delete fPage.data();
  fView.clear();
  fPage.clear();
}

// What other programs drop on or paste into a document editor: MIME data of
// any of the types it reads (text, HTML, RTF, a file list of files in a
// temporary folder, picture bytes) through the choice of what the data is
// taken as, then inserted into an editor tab as a drop and as a paste would.
// No crash, no hang.
//
// Input: MIME entries up to a selector of 255: a selector (its low four bits
// pick a type from the table), a 16-bit length and the bytes. A file list
// entry writes its bytes as a file (bits 4-6 pick the name) and lists it
// with the address of a file that is not there; with bit 7 set its bytes
// are the list itself.
#include <QApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzFiles.h"  // the file-size limit of the run
#include "browser/viewer/DocDropKinds.h"
#include "browser/viewer/DocTabSheet.h"
#include "documents/wp/TXTextControl.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"

// The font library keeps its configuration, read once when the first text
// is laid out, until the process ends: not a leak of any input.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const char* const kDocDropTypes[] = {"text/plain", "text/html",  "text/rtf",  "application/rtf", "text/uri-list",
                                     "image/png",  "image/jpeg", "image/gif", "image/bmp",       "text/richtext"};
const char* const kDocDropNames[] = {"a.txt", "b.rtf", "c.htm", "d.doc", "e.gif", "f.jpg", "g.png", "h.xyz"};

struct TDocDropInput {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  bool Byte(uint8_t& out) {
    if (At >= Size) return false;
    out = Data[At++];
    return true;
  }
  bool Bytes(QByteArray& out) {
    uint8_t low = 0, high = 0;
    if (!Byte(low) || !Byte(high)) return false;
    const size_t n = std::min<size_t>(low | (high << 8), Size - At);
    out = QByteArray(reinterpret_cast<const char*>(Data + At), static_cast<qsizetype>(n));
    At += n;
    return true;
  }
};

// One editor for the whole run, emptied before each input.
TDocTabSheet& Editor() {
  static TDocTabSheet* tab = [] {
    auto* made = new TDocTabSheet(nullptr, TDocTabHost{});  // lives as long as the process
    made->ReadOnly = false;
    if (!made->CreateDocControl() || !made->GetTextControl()) std::abort();
    return made;
  }();
  return *tab;
}

void Paste(TDocTabSheet& tab, int kind, const QMimeData& mime) {
  // A file list that could not all be inserted says so in a box or two.
  for (int i = 0; i < 4; ++i) AnswerNextModal(QMessageBox::Ok);
  tab.PasteData(kind, mime);
  ClearModalAnswers();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(*argc, *argv);  // never freed, as in the other control targets
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string path = JoinPath(TempDir(), "doc-drops");
    std::filesystem::create_directories(path);
    return path;
  }();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  TDocDropInput in{data, size};
  QMimeData mime;
  QList<QUrl> files;
  uint8_t selector = 0;
  QByteArray bytes;
  while (in.Byte(selector) && selector != 255 && in.Bytes(bytes)) {
    const QString type = QString::fromLatin1(kDocDropTypes[(selector & 0x0F) % std::size(kDocDropTypes)]);
    if (type != QLatin1String("text/uri-list") || (selector & 0x80)) {
      mime.setData(type, bytes);
      continue;
    }
    const std::string name = std::to_string(files.size()) + kDocDropNames[(selector >> 4) & 7];
    const std::string path = JoinPath(folder, name);
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
    files << QUrl::fromLocalFile(QString::fromStdString(path))
          << QUrl::fromLocalFile(QString::fromStdString(JoinPath(folder, "gone" + name)));
    mime.setUrls(files);
  }

  TDocTabSheet& tab = Editor();
  TTXTextControl& control = *tab.GetTextControl();
  control.SetSelStart(0);
  control.SetSelLength(-1);
  control.SetSelText(QString());

  // As a drop: a file list only when the editor takes one of its files.
  const int dropped = DocDropKindOf(mime);
  bool takes = dropped != dkNone;
  if (dropped == dkFiles) {
    takes = false;
    for (const std::string& file : DroppedLocalFiles(mime)) takes = takes || tab.CanInsertFile(file);
  }
  if (takes) Paste(tab, dropped, mime);
  // As a paste: pictures and unknown data are the control's own.
  const int pasted = DocPasteKindOf(mime);
  if (pasted != dkNone && pasted != dkBitmap) Paste(tab, pasted, mime);
  return 0;
}

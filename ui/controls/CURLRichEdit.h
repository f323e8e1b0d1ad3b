// The rich-edit control of the comments, logbook, clip pad, tip, chat,
// forum, notice board, sticky notes and to-do windows: a QTextEdit that
// underlines URLs as they are typed, reports a left press on a link, lets
// its owner refuse dropped or pasted data, and reads and writes RTF through
// our reader and writer.
//
// Positions count characters with a paragraph end as one (QTextDocument
// positions), as the rich edit's character positions do.
//
// Detected URLs are display-only formats (a syntax highlighter): they cause
// no change notification and no undo step and are never written; only links
// read from HYPERLINK fields are part of the text.
#pragma once

#include <QTextEdit>
#include <functional>
#include <vector>

class QMimeData;
class TUrlHighlighter;

// One detected URL: [Start, End) within a text.
struct TUrlSpan {
  int Start = 0;
  int End = 0;
};

// The URLs of one paragraph's text: "http:", "https:", "ftp:", "file:",
// "mailto:", "news:" and "www." at the start of a word; a URL ends at a
// blank, a line end or one of <>", and trailing .,;:!?) are left out.
std::vector<TUrlSpan> FindUrls(const QString& text);

class TURLRichEdit : public QTextEdit {
  Q_OBJECT

 public:
  // What the accept-data question is about (the rich edit's RECO_ values).
  enum TReco { kRecoPaste = 0, kRecoDrop = 1, kRecoDrag = 4 };

  using TLinkClicked = std::function<void(TURLRichEdit* sender, int cpMin, int cpMax, const QString& text)>;
  // format: the MIME type the control would take; really: false while
  // dragging over, true on the drop or paste itself. accept comes in true.
  using TOleAcceptData = std::function<void(TURLRichEdit* sender, const QMimeData* data, const QString& format,
                                            int reco, bool really, bool& accept)>;

  explicit TURLRichEdit(QWidget* parent = nullptr);
  ~TURLRichEdit() override;

  // Plain-text mode takes and gives plain text only.
  bool PlainText() const { return PlainTextMode; }
  void SetPlainText(bool plain);

  // 0: no limit. Typing stops at the limit and a paste is cut to fit.
  int MaxLength() const { return Limit; }
  void SetMaxLength(int limit) { Limit = limit > 0 ? limit : 0; }
  int TextLength() const;  // characters, a paragraph end as one

  // The document as RTF (our writer), and replacing it from RTF (our
  // reader; bytes that are not RTF load as plain text). SetRichText puts a
  // new document object in place (connect to the edit's signals, not the
  // document's) and starts a new undo history.
  QByteArray RichText() const;
  void SetRichText(const QByteArray& rtf);

  // Bulk appends (the chat): no painting in between; EndUpdate scrolls to the end.
  void BeginUpdate();
  void EndUpdate();

  TLinkClicked OnHyperlinkClicked;
  void SetOnAcceptData(TOleAcceptData handler) { AcceptHandler = std::move(handler); }
  const TOleAcceptData& OnAcceptData() const { return AcceptHandler; }

  // The link at a document position: field links report their URL, detected
  // ones their text. False when the position is on no link.
  bool LinkAt(int position, int& cpMin, int& cpMax, QString& text) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  QString OfferedFormat(const QMimeData* data) const;
  bool Accepts(const QMimeData* data, int reco, bool really);
  void InsertRtf(const QByteArray& rtf);
  void CutToLimit(int insertedFrom, int insertedTo);

  TUrlHighlighter* Highlighter = nullptr;
  TOleAcceptData AcceptHandler;
  bool PlainTextMode = false;
  int Limit = 0;
  int UpdateDepth = 0;
  bool InDrop = false;
};

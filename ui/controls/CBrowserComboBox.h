// The address box of the browser toolbar: an editable combo box that shows a
// small picture (the kind of the address) left of its edit field, shows a
// hand over that picture and, with DragType dtOLE, lets the user drag the
// address out by it (plain text, copy only). OnSelectChange fires only when
// the user commits a row while the list is closed, never while moving through
// the open list nor for a selection the program causes by closing the list.
// The owning window fills the rows and chooses the picture.
#pragma once

#include <QComboBox>
#include <QString>
#include <functional>

class QDrag;
class TImageList;

class TBrowserComboBox : public QComboBox {
  Q_OBJECT

 public:
  enum TDragType { dtVCL, dtOLE };
  // Room the system's sunken edge takes on each side.
  static constexpr int kEdge = 2;
  // Longest row the list keeps.
  static constexpr int kMaxRowLength = 4095;
  // The limit a new box gets unless MaxLength asks for less.
  static constexpr int kDefaultLimit = 255;

  using TNotifyEvent = std::function<void(TBrowserComboBox& sender)>;
  using TKeyEvent = std::function<void(TBrowserComboBox& sender, int& key, Qt::KeyboardModifiers shift)>;
  using TKeyPressEvent = std::function<void(TBrowserComboBox& sender, QChar& key)>;

  explicit TBrowserComboBox(QWidget* parent = nullptr);

  // Source of the edit-field picture (not owned); changing it lays out again.
  void SetImages(const TImageList* images);
  const TImageList* Images() const { return fImages; }
  void SetImageIndex(int index);
  int ImageIndex() const { return fImageIndex; }
  TDragType DragType = dtVCL;
  void SetDropDownCount(int count) { setMaxVisibleItems(count); }
  int DropDownCount() const { return maxVisibleItems(); }

  // 1 to 255 limits the text when the box is created, anything else gives
  // 255; once created a new value is taken as it is (0: no limit).
  void SetMaxLength(int length);
  int MaxLength() const { return fMaxLength; }

  // The rows; a longer text is cut to kMaxRowLength characters. Clearing
  // keeps the edit text.
  void AddRow(const QString& text);
  void InsertRow(int index, const QString& text);
  void ClearRows();

  QString Text() const { return currentText(); }
  void SetText(const QString& text) { setEditText(text); }
  int ItemIndex() const { return currentIndex(); }
  bool DroppedDown() const;
  // Closing the list from the program commits the highlighted row, which is
  // not taken as the user's choice.
  void SetDroppedDown(bool down);
  void ComboSelectAll();
  int ComboSelLength() const;

  // Where the picture is drawn, and the area that shows the hand and starts
  // drags (empty without Images).
  QPoint PicturePosition() const { return QPoint(kEdge + 1, kEdge + 1); }
  QRect PictureArea() const;

  // OnDropDown, then the list opens.
  void showPopup() override;

  TNotifyEvent OnChange, OnClick, OnDropDown, OnSelectChange;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

 protected:
  // Runs the drag of the address; a test can stand in for the desktop here.
  virtual Qt::DropAction ExecDrag(QDrag& drag, Qt::DropActions actions);

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Returns true when the press started a drag of the address.
  bool StartDragAt(QPoint point);
  void Relayout();
  void ShiftEdit();
  void ApplyCreationLimit();
  void SelectionChanged(int index);
  void Change();
  static QString CutRow(const QString& text);
  void Fire(const TNotifyEvent& event) {
    if (event) event(*this);
  }

  const TImageList* fImages = nullptr;
  int fImageIndex = 0;
  int fMaxLength = 0;
  bool fCreated = false;
  bool fClosingByProgram = false;
  bool fSelectChangePending = false;
};

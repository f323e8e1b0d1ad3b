// The paragraph frames dialog: which border parts to switch on or off,
// single or double lines, connected frames, line width and text distance of
// the selected paragraphs. It shows the values it is given and, on OK,
// writes only what the user touched: the style bits of the boxes clicked,
// and the width and distance typed or chosen (in twips, whole points).
#pragma once

#include <array>

#include "documents/wp/WpFormats.h"
#include "ui/forms/FBase.h"

class QCheckBox;
class QComboBox;
class QPushButton;

// A frame part switched off is its style bit (WpFormats.h) moved up by eight.
constexpr int kFrameOffShift = 8;

struct TFrameValues {
  int Style = 0;
  int LineWidth = -1;  // twips; -1 when the paragraphs differ (left as they are)
  int Distance = -1;   // twips; -1 likewise
};

class TFramesForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TFramesForm(QWidget* owner = nullptr);

  void SetValues(const TFrameValues& values) { fValues = values; }
  const TFrameValues& Values() const { return fValues; }

  QComboBox* cboLineWidth = nullptr;
  QComboBox* cboTextDistance = nullptr;
  QCheckBox* chkLeft = nullptr;
  QCheckBox* chkRight = nullptr;
  QCheckBox* chkTop = nullptr;
  QCheckBox* chkBottom = nullptr;
  QCheckBox* chkTabLines = nullptr;
  QCheckBox* chkConnected = nullptr;
  QCheckBox* chkDoubleLines = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct TBox {
    QCheckBox* Box;
    int Value;  // its bit when checked
  };
  std::array<TBox, 7> Boxes() const;

  TFrameValues fValues;
  int fClicked = 0;  // the checked values of the boxes the user clicked
};

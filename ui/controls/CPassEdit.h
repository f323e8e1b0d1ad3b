// An edit for passwords that keeps them from other programs: desktop readers
// (the accessibility interface) get FalsePassword, empty by default, unless
// AllowPasswordRead; the program itself reads the real text through Text.
#pragma once

#include <QLineEdit>
#include <QString>

class TPasswordEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TPasswordEdit(QWidget* parent = nullptr);
  ~TPasswordEdit() override;

  bool AllowPasswordRead = false;
  // Kept for the windows that set it: only the program changes the character.
  bool AllowPasswordCharChange = false;
  QString FalsePassword;

  void SetPasswordChar(QChar passwordChar);
  QChar PasswordChar() const { return fPasswordChar; }
  QString Text() const { return text(); }
  void SetText(const QString& text) { setText(text); }
  // What a desktop reader is told the edit holds.
  QString ReaderText() const { return AllowPasswordRead ? text() : FalsePassword; }

 private:
  QChar fPasswordChar;
  class TPasswordStyle* fStyle = nullptr;
};

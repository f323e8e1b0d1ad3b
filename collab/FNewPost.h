// TNewPostForm ("Add sub-topic"): composes a forum message (subject and
// opening text) or, in reply mode, a reply to a message whose subject it
// shows read-only. It holds the topic's forum while it shows the topic's
// title. OK is refused while the subject or the message is blank.
//
// GUI thread only. The client outlives the form.
#pragma once

#include <cstdint>
#include <string>

#include "ui/forms/FBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TBrowserClient;
class TEllipsisLabel;
class TForumPosts2;

constexpr int kNewPostSubjectLimit = 20;
constexpr int kNewPostMessageLimit = 512;

// A post's title for a label that reads "&" as a mnemonic.
QString DoubledAmpersands(const std::string& text);

class TNewPostForm : public TBaseForm {
  Q_OBJECT

 public:
  TNewPostForm(TBrowserClient& client, QWidget* owner = nullptr);
  ~TNewPostForm() override;

  void SetMessageText(const std::string& text);
  std::string GetMessageText() const;
  void SetSubject(const std::string& text);
  std::string GetSubject() const;
  void SetNotify(bool notify);
  bool GetNotify() const;
  void SetReplyMode();
  // Shows the title of the project's topic (holding that project's forum).
  void SetTopic(int32_t projectId, int32_t topicId);
  // OK checks the subject, then the message; a refusal keeps the form open.
  void done(int result) override;

  TEllipsisLabel* lblTopic = nullptr;
  QLineEdit* editSubject = nullptr;
  QPlainTextEdit* memoMessage = nullptr;
  QCheckBox* chkbMailOnReply = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:

  TBrowserClient& fClient;
  bool fReplyMode = false;
};

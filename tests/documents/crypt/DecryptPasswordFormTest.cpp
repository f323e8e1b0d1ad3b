// The password question of encrypted pages and resources, offscreen: typed
// into and answered by real key presses.
#include "documents/crypt/FDecryptURLPassword.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "ui/controls/EllipsisLabel.h"

// Runs the password question once per closing key. The queued handler reads the form's texts and
// types into it while AskDecryptPassword waits, and the results are compared after it returns. An
// empty password confirmed with Return still counts as an answer.
TEST(DecryptPasswordForm, TypedPasswordComesBackOnOkAndNothingOnCancel) {
  const std::string url = "qdlhttp://127.0.0.1:8080/a&b/page.htm";
  const struct {
    const char* What;
    const char* Typed;
    Qt::Key Closing;
    bool Expected;
  } cases[] = {{"Return", "s3cret", Qt::Key_Return, true}, {"Escape", "s3cret", Qt::Key_Escape, false},
               {"an empty password", "", Qt::Key_Return, true}};
  for (const auto& c : cases) {
    std::string caption, file, prompt;
    bool masked = false;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = static_cast<TDecryptURLPasswordForm&>(dialog);
      caption = form.windowTitle().toStdString();
      file = form.lblFileName->Caption().toStdString();
      prompt = form.lblPrompt->text().toStdString();
      masked = form.editPassword->echoMode() == QLineEdit::Password;
      QTest::keyClicks(form.editPassword, c.Typed);
      QTest::keyClick(form.editPassword, c.Closing);
      // The key press has already closed the form, so its own result is passed on rather than a
      // chosen one.
      return form.result();
    });
    // A value left from before shows that cancelling empties the password instead of leaving it
    // alone.
    std::string password = "stale";
    EXPECT_EQ(AskDecryptPassword(nullptr, url, password), c.Expected) << c.What;
    EXPECT_EQ(password, c.Expected ? c.Typed : "") << c.What;
    EXPECT_EQ(caption, "Password Required");
    EXPECT_EQ(file, url) << "the URL as it is, its & included";
    EXPECT_EQ(prompt, "To access this encrypted file, type the password below.");
    EXPECT_TRUE(masked);
  }
  // Every queued answer was used, so each round did open its dialog.
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

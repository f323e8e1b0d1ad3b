/*
 * Runs modal forms and message boxes against a real main window and checks what happens around
 * their loops. An answer is queued before a dialog starts; the dialog takes the next one, runs it
 * while the form is shown and ends with its result. Meanwhile a handler on the hub notes the modal
 * state events and whether the main window was enabled, which shows the order of disabling, events
 * and enabling. Other tests cover the text and tracing of shown exceptions and the delayed freeing
 * of a window.
 */
#include "ui/forms/FBase.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <stdexcept>
#include <vector>

#include "DecliningForm.h"
#include "TraceCapture.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "ui/forms/FormTextFit.h"
#include "ui/forms/WindowHelpers.h"

namespace {

struct TModalEvent {
  void* Sender;
  intptr_t Data;
  std::string Text;
  bool MainEnabled;  // the main form's state when the event came
};

// A main form, the main hub and a record of every hkModalState event.
class ModalForms : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = std::make_unique<QMainWindow>();
    SetMainForm(main_.get());
    main_->show();
    hub_ = std::make_unique<THooks>(MainHubFirst, MainHubLast);
    SetMainHub(hub_.get());
    // The enabled state is copied into the record at once, because it changes again before the
    // test can look at it.
    hub_->AddHook2(hkModalState, MakeHookFn2(this, nullptr, [this](void* sender, int32_t, intptr_t data,
                                                                    const std::string& text) {
                     Events.push_back({sender, data, text, main_->isEnabled()});
                   }));
  }
  // A leftover answer means that a dialog the test expected did not open. Hub and main form are
  // withdrawn from the globals before they are destroyed, so no pointer to a dead object stays
  // behind.
  void TearDown() override {
    EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused";
    SetMainHub(nullptr);
    hub_.reset();
    SetMainForm(nullptr);
  }
  std::vector<TModalEvent> Events;
  std::unique_ptr<QMainWindow> main_;
  std::unique_ptr<THooks> hub_;
};

// A form whose showing fails.
class TFailingForm : public TBaseForm {
 public:
  using TBaseForm::TBaseForm;

 protected:
  // Fails inside the showing, when the +1 event has already been sent.
  void showEvent(QShowEvent*) override { throw std::runtime_error("cannot show"); }
};

}  // namespace

TEST_F(ModalForms, RunModalBracketsTheLoopWithTheModalStateEvent) {
  TBaseForm form(main_.get());
  bool shownWhileAnswered = false;
  AnswerNextModal([&](QDialog& shown) {
    shownWhileAnswered = shown.isVisible() && shown.isEnabled();
    EXPECT_EQ(Events.size(), 1u);  // the +1 came before the form was answered
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
  EXPECT_TRUE(shownWhileAnswered);
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0].Sender, &form);
  EXPECT_EQ(Events[0].Data, 1);
  EXPECT_EQ(Events[0].Text, "");
  EXPECT_FALSE(Events[0].MainEnabled);  // the other windows were disabled first
  EXPECT_EQ(Events[1].Sender, &form);
  EXPECT_EQ(Events[1].Data, -1);
  EXPECT_FALSE(Events[1].MainEnabled);  // -1 comes before they are enabled again
  EXPECT_TRUE(main_->isEnabled());
  EXPECT_FALSE(form.isVisible());

  AnswerNextModal(QDialog::Rejected);
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);  // the same form runs again
  EXPECT_EQ(Events.size(), 4u);
}

TEST_F(ModalForms, NestedDialogsGivePlusPlusMinusMinus) {
  TBaseForm outer(main_.get());
  TBaseForm inner(&outer);
  int innerResult = 0;
  // Answers are taken in the order queued. The outer form takes this one and starts the inner form
  // from within it, so the inner form takes the 42 queued below, which comes back unchanged as its
  // result.
  AnswerNextModal([&](QDialog&) {
    innerResult = RunModal(&inner);
    EXPECT_TRUE(outer.isVisible());
    return int(QDialog::Accepted);
  });
  AnswerNextModal(42);
  EXPECT_EQ(RunModal(&outer), QDialog::Accepted);
  EXPECT_EQ(innerResult, 42);
  ASSERT_EQ(Events.size(), 4u);
  const std::pair<void*, intptr_t> expected[] = {{&outer, 1}, {&inner, 1}, {&inner, -1}, {&outer, -1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Events[i].Sender, expected[i].first) << i;
    EXPECT_EQ(Events[i].Data, expected[i].second) << i;
  }
  EXPECT_TRUE(main_->isEnabled());
  EXPECT_TRUE(outer.isEnabled());
}

TEST_F(ModalForms, AnExceptionStillGivesTheMinusOneAndPropagates) {
  TFailingForm form(main_.get());
  // The exception passes through RunModal, but only after the closing -1 and the enabling of the
  // main window; without these the application would stay locked.
  EXPECT_THROW(RunModal(&form), std::runtime_error);
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0].Data, 1);
  EXPECT_EQ(Events[1].Data, -1);
  EXPECT_TRUE(main_->isEnabled());
  EXPECT_FALSE(form.isVisible());
}

TEST_F(ModalForms, VisibleOrDisabledFormsAreRefusedWithoutAnEvent) {
  TBaseForm visible(main_.get());
  visible.show();
  TBaseForm disabled(main_.get());
  disabled.setEnabled(false);
  for (QDialog* form : {static_cast<QDialog*>(&visible), static_cast<QDialog*>(&disabled)}) {
    // The error is cleared before each call so that the second form cannot pass on the error left
    // by the first. No answer is queued, because neither form may reach its loop.
    ClearLastErr();
    EXPECT_EQ(RunModal(form), kModalNotRun);
    EXPECT_EQ(LastErr().Code, kModalRefused);
    EXPECT_EQ(LastErr().Text, "Cannot make a visible window modal");
  }
  EXPECT_TRUE(Events.empty());
  EXPECT_TRUE(main_->isEnabled());
}

TEST_F(ModalForms, NothingIsFiredWithoutAHub) {
  // The recording handler sits on this hub. With it withdrawn the run must still work and give its
  // result.
  SetMainHub(nullptr);
  TBaseForm form(main_.get());
  AnswerNextModal(7);
  EXPECT_EQ(RunModal(&form), 7);
  EXPECT_TRUE(Events.empty());
  SetMainHub(hub_.get());
}

TEST_F(ModalForms, BaseFormDefaults) {
  TBaseForm form(main_.get());
  EXPECT_EQ(form.parentWidget(), main_.get());
  EXPECT_TRUE(form.isWindow());
  EXPECT_EQ(form.windowTitle(), "BaseForm");
  EXPECT_EQ(form.size(), QSize(145, 52));
  EXPECT_EQ(form.backgroundRole(), QPalette::Button);
  EXPECT_EQ(form.font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  form.SetHelpContext(kHelpClipPad);
  EXPECT_EQ(form.HelpContext(), kHelpClipPad);

  // The border is judged after showing: equal minimum and maximum sizes keep the user from
  // resizing the form.
  form.show();
  EXPECT_EQ(form.minimumSize(), form.maximumSize());  // a fixed border
  TBaseForm sizeable(main_.get());
  sizeable.SetSizeable(true);
  sizeable.show();
  EXPECT_NE(sizeable.minimumSize(), sizeable.maximumSize());
}

TEST_F(ModalForms, MessageDlgIsCaptionedAndOwnedForEveryType) {
  const std::pair<TMsgDlgType, QMessageBox::Icon> types[] = {
      {TMsgDlgType::Warning, QMessageBox::Warning},         {TMsgDlgType::Error, QMessageBox::Critical},
      {TMsgDlgType::Information, QMessageBox::Information}, {TMsgDlgType::Confirmation, QMessageBox::Question},
      {TMsgDlgType::Custom, QMessageBox::NoIcon},
  };
  for (const auto& [type, icon] : types) {
    SCOPED_TRACE(static_cast<int>(icon));
    // The icon is copied into the capture by name, since C++17 does not let a lambda capture a
    // structured binding directly.
    AnswerNextModal([&, icon = icon](QDialog& form) {
      auto& box = dynamic_cast<TMessageForm&>(form);
      EXPECT_EQ(box.windowTitle().toStdString(), kProductName);
      EXPECT_EQ(box.parentWidget(), main_.get());
      EXPECT_EQ(box.icon(), icon);
      // The text holds characters that rich text would read as markup; the plain text format keeps
      // them as typed.
      EXPECT_EQ(box.text(), "Delete <all> & more?");
      EXPECT_EQ(box.textFormat(), Qt::PlainText);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
      EXPECT_EQ(box.HelpContext(), kHelpOptions);
      return int(QMessageBox::No);
    });
    EXPECT_EQ(MessageDlg("Delete <all> & more?", type, QMessageBox::Yes | QMessageBox::No, kHelpOptions), QMessageBox::No);
  }
  // Each of the five types runs one dialog with a +1 and a -1, which makes ten events.
  EXPECT_EQ(Events.size(), 2 * std::size(types));
}

// A short text leaves the box as wide as its caption needs on the title
// bar, also a box opened without a loop of its own.
TEST_F(ModalForms, AShortMessageLeavesTheBoxWideEnoughForItsCaption) {
  int width = 0, needed = 0;
  AnswerNextModal([&](QDialog& form) {
    width = form.width();
    needed = CaptionWidth(form);
    return int(QMessageBox::Ok);
  });
  EXPECT_EQ(MessageDlg("OK?", TMsgDlgType::Information, QMessageBox::Ok), QMessageBox::Ok);
  // A needed width of zero would let the next check pass for a box of whatever size.
  EXPECT_GT(needed, 0);
  EXPECT_GE(width, needed);

  // The box deletes itself on close, hence the bare new; the pointer must not be used after the
  // close below.
  auto* box = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(kProductName), "Failed.", QMessageBox::Ok,
                              main_.get());
  box->setAttribute(Qt::WA_DeleteOnClose);
  OpenMessageBox(box);
  // OpenMessageBox returns without waiting for an answer, so messages are processed here until the
  // box is up.
  ASSERT_TRUE(ProcessMessagesUntil([box] { return box->isVisible(); }, 2000));
  EXPECT_GE(box->width(), CaptionWidth(*box));
  box->close();
}

TEST_F(ModalForms, MessageBoxSkipsAToolWindowThatDeclinesDialogs) {
  QWidget* owner = new QWidget(main_.get(), Qt::Tool);  // an ordinary secondary window
  auto* status = new TDecliningForm(owner);
  // First the ordinary window is active, then its child that declines dialogs. In both rounds the
  // box must belong to the ordinary window.
  for (QWidget* active : {owner, static_cast<QWidget*>(status)}) {
    active->show();
    active->activateWindow();
    // Activation arrives through the event queue, and the owner of the box depends on it, so the
    // test waits for it.
    ASSERT_TRUE(ProcessMessagesUntil([active] { return QApplication::activeWindow() == active; }, 2000));
    QWidget* parent = nullptr;
    AnswerNextModal([&](QDialog& form) {
      parent = form.parentWidget();
      // A button the answer clicks closes the box with that button.
      dynamic_cast<QMessageBox&>(form).button(QMessageBox::Ok)->click();
      // Ignored: the click has already closed the box with Ok.
      return 0;
    });
    EXPECT_EQ(MessageDlg("Saved", TMsgDlgType::Information, QMessageBox::Ok), QMessageBox::Ok);
    EXPECT_EQ(parent, owner);
  }
}

TEST(ExceptionText, AFullStopIsAddedAfterLettersOnly) {
  // The last character decides. A digit counts like a letter, so "1-2" becomes "1-2.", while "a,"
  // and the empty text stay as they are. "Größ" ends in a two-byte UTF-8 letter, which a plain
  // ASCII check would miss.
  const std::pair<std::string, std::string> cases[] = {
      {"Disk full", "Disk full."}, {"Disk full.", "Disk full."}, {"Really!", "Really!"},
      {"(none)", "(none)"},        {"", ""},                     {"Gr\xc3\xb6\xc3\x9f", "Gr\xc3\xb6\xc3\x9f."},
      {"1-2", "1-2."},             {"a,", "a,"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ExceptionMessageText(in), out) << in;
}

TEST(ExceptionText, ShownExceptionsAreTracedOnlyWithTracingOn) {
  TTraceCapture trace;
  std::string caption;
  // The flag of this loop hides the capture of the same name, which is reached again only below
  // the loop.
  for (bool trace : {false, true}) {
    TraceOn = trace;
    AnswerNextModal([&](QDialog& form) {
      caption = form.windowTitle().toStdString();
      return int(QMessageBox::Ok);
    });
    ShowException(trace ? "Out of paper" : "Quiet failure");
  }
  // TraceOn is global and would otherwise stay on for the tests that follow.
  TraceOn = false;
  const std::string log = trace.Text();
  EXPECT_EQ(caption, kProductName);
  EXPECT_NE(log.find("Exception: Out of paper.\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Quiet failure"), std::string::npos) << log;
}

// A session that ends under a box frees its windows: one whose own menu
// opened the box (the box belongs to another window) must outlive the loop,
// or the menu's key handler below the loop runs on a freed menu.
TEST_F(ModalForms, AWindowFreedWhileABoxIsOpenGoesOnceTheLoopHasEnded) {
  // QPointer turns null when the window is destroyed, which tells a hidden window from a freed
  // one.
  QPointer<TBaseForm> window = new TBaseForm(main_.get());
  window->show();
  TBaseForm box(main_.get());
  bool heldInLoop = false;
  AnswerNextModal([&](QDialog&) {
    FreeWindow(window.data());
    heldInLoop = !window.isNull() && !window->isVisible();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(RunModal(&box), QDialog::Accepted);
  EXPECT_TRUE(heldInLoop) << "freed under the loop";
  // The test does not return to an event loop, so the pending deletion is carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "kept after the loop";
}

// The one routine for links in other users' text: which schemes open at
// once, which only after the question, and that a local file opens only for
// the caller's own task link. The question is answered by script; what
// opens is what reaches the hub.
#include "ui/forms/OutsideLinks.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "ui/forms/FBase.h"

namespace {

// Records each hkOpenURL call on the hub for as long as it lives. The hook is identified by this
// object and the address of kTag, so the destructor can rebuild the same key with an empty
// function and remove it. The hub must outlive the recorder, and the recorder must stay at its
// address.
struct TOpenedLinks {
  explicit TOpenedLinks(THooks& hub) : Hub(hub) {
    Hub.AddHook(hkOpenURL, MakeHookFn(this, &kTag, [this](int32_t code, intptr_t data, const std::string& url) {
                  Urls.push_back(url);
                  Modes.push_back(data);
                  Codes.push_back(code);
                }));
  }
  ~TOpenedLinks() { Hub.RemoveHook(MakeHookFn(this, &kTag, {}).Key); }
  THooks& Hub;
  std::vector<std::string> Urls;
  std::vector<intptr_t> Modes;
  std::vector<int32_t> Codes;
  static inline const char kTag = 0;
};

struct TLinkCase {
  const char* Url;
  TLinkSource Source;
  int Answer;            // the question's answer; 0: no question may come
  const char* Opened;    // what reaches the hub; null: nothing
};

}  // namespace

TEST(OutsideLinks, EachSchemeOpensAsksOrStaysClosed) {
  const TLinkCase cases[] = {
      {"http://127.0.0.1/a", TLinkSource::OthersText, 0, "http://127.0.0.1/a"},
      {"https://127.0.0.1/b", TLinkSource::OthersText, 0, "https://127.0.0.1/b"},
      {"ftp://x", TLinkSource::OthersText, 0, "ftp://x"},
      {"mailto:ann@127.0.0.1", TLinkSource::OthersText, 0, "mailto:ann@127.0.0.1"},
      {"HTTP://127.0.0.1/upper", TLinkSource::OthersText, 0, "HTTP://127.0.0.1/upper"},
      {"www.example.invalid", TLinkSource::OthersText, 0, "http://www.example.invalid"},
      {"foo:x", TLinkSource::OthersText, QMessageBox::No, nullptr},
      {"foo:x", TLinkSource::OthersText, QMessageBox::Yes, "foo:x"},
      {"javascript:alert(1)", TLinkSource::OthersText, QMessageBox::No, nullptr},
      {"file:///etc/passwd", TLinkSource::OthersText, 0, nullptr},
      {"FILE:///etc/passwd", TLinkSource::OthersText, 0, nullptr},
      {"file:///tmp/task.txt", TLinkSource::OwnTaskLink, 0, "file:///tmp/task.txt"},
      {"", TLinkSource::OthersText, 0, nullptr},
      {"no link at all", TLinkSource::OthersText, 0, nullptr},
  };
  for (const TLinkCase& c : cases) {
    // A fresh hub and recorder for each case keep one case's links out of the next. The recorder
    // is declared second, so it unhooks itself before the hub goes.
    THooks hub{MainHubFirst, MainHubLast};
    TOpenedLinks opened(hub);
    std::vector<std::string> asked;
    if (c.Answer != 0)
      AnswerNextModal([&asked, answer = c.Answer](QDialog& box) {
        // The cast relies on the question being a QMessageBox, since the script is handed only a
        // QDialog.
        asked.push_back(static_cast<QMessageBox&>(box).text().toStdString());
        return answer;
      });
    const bool result = OpenOutsideLink(hub, c.Url, 1, c.Source);
    // A scripted answer that no box used would still be counted here, so 0 shows that the expected
    // question came.
    EXPECT_EQ(ClearModalAnswers(), 0u) << c.Url << ": the question was asked exactly when expected";
    EXPECT_EQ(asked.size(), c.Answer != 0 ? 1u : 0u) << c.Url;
    if (!asked.empty()) EXPECT_EQ(asked[0], OutsideLinkQuestion(c.Url)) << c.Url;
    EXPECT_EQ(result, c.Opened != nullptr) << c.Url;
    if (c.Opened) {
      EXPECT_EQ(opened.Urls, std::vector<std::string>{c.Opened}) << c.Url;
      EXPECT_EQ(opened.Modes, std::vector<intptr_t>{1}) << "a new tab";
    } else {
      EXPECT_TRUE(opened.Urls.empty()) << c.Url;
    }
  }
}

TEST(OutsideLinks, TheQuestionShowsALongLinkCut) {
  // The link has 1004 characters, so a question below 400 proves the cut, and the dots before the
  // closing quote show it to the user.
  const std::string url = "foo:" + std::string(1000, 'z');
  const std::string question = OutsideLinkQuestion(url);
  EXPECT_LT(question.size(), 400u);
  EXPECT_NE(question.find("...\""), std::string::npos);
  // The scheme comes back in lower case, so capitals in a link make no difference to a comparison.
  EXPECT_EQ(OutsideLinkScheme("Foo:bar"), "foo");
}

// The contract suite's world on the web engine: pages rendered as HTML and
// served by two HTTP peers on 127.0.0.1 (two origins), or by the engine's
// "corvallumen" scheme; keys and clicks sent to the view's input widget.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <map>
#include <memory>

#include "HostWorld.h"
#include "testsupport/PythonPeers.h"
#include "web/engine/WebEngine.h"

namespace {

// Turns a described page into HTML with a script, and packs that HTML into the query of a URL
// which an HTTP peer answers. Child frames are published first, because the parent's markup needs
// their addresses. Program and snippet pages stay in a map instead, which the scheme handler reads
// at each request. Keys and clicks go to the view's input widget as QTest events, at points
// computed from the same layout constants as the markup. PrepareHostWorld must run before the
// application object is made, and ReleaseHostWorld before it is destroyed.
std::string Escape(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// A JavaScript string literal.
std::string Js(const std::string& text) {
  // A JSON document holds an array or an object, not a bare string, so the text goes into an array
  // of one and the brackets are cut off: ["a\"b"] becomes "a\"b", quotes and escapes included.
  const QByteArray array = QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2).toStdString();
}

// Where frames sit: side by side, 400 pixels apart; inline frames 200
// pixels down. Links and image maps sit at a frame's top left.
constexpr int kFrameWidth = 400;
constexpr int kInlineFrameTop = 200;

// The actions run in one load handler, since the script sits in the head, before the elements it
// selects exist. Their order counts: alert, confirm and prompt block the script, so opening,
// closing and moving on wait until the dialog is answered.
std::string PageScript(const TFakeFrame& page) {
  std::string onLoad;
  if (!page.Selected.empty())
    onLoad += "var r=document.createRange();r.selectNodeContents(document.getElementById('cvsel'));"
              "getSelection().removeAllRanges();getSelection().addRange(r);";
  // Replaces a text selection made just above, if the page asks for both.
  if (page.SelectImage)
    onLoad += "var r=document.createRange();r.selectNode(document.getElementById('cvimg'));"
              "getSelection().removeAllRanges();getSelection().addRange(r);";
  if (!page.ScriptTitle.empty()) onLoad += "document.title=" + Js(page.ScriptTitle) + ";";
  // Js is applied twice: the inner call quotes the logged text, the outer one quotes the whole
  // statement for eval. The line break puts the sourceURL comment on a line of its own, and that
  // comment gives the evaluated code its source name.
  for (const std::string& line : page.ConsoleLines)
    onLoad += "eval(" + Js("console.log(" + Js(line) + ")\n//# sourceURL=userscript:corvallumen-frame") + ");";
  if (page.HasDialog) {
    const char* call = page.Dialog == TScriptDialogKind::Alert ? "alert" :
                       page.Dialog == TScriptDialogKind::Confirm ? "confirm" : "prompt";
    onLoad += std::string(call) + "(" + Js(page.DialogText) + ");";
  }
  if (!page.OpenUrl.empty())
    onLoad += "window.open(" + Js(page.OpenUrl) + ",'_blank'" + (page.OpenPopup ? ",'width=300,height=200'" : "") + ");";
  if (page.CloseSelf) onLoad += "window.close();";
  // The zero timeout lets the load handler return before the page is left; replace() reuses the
  // current history entry instead of adding one.
  if (!page.NextUrl.empty()) onLoad += "setTimeout(function(){location.replace(" + Js(page.NextUrl) + ");},0);";
  std::string script = "window.addEventListener('load',function(){" + onLoad + "});";
  // Named keys such as Enter or Shift have longer names and are skipped; a typed N gives the title
  // "key:n".
  if (page.KeysToTitle)
    script += "document.addEventListener('keydown',function(e){if(e.key.length==1)document.title='key:'+e.key.toLowerCase();});";
  // JSON.stringify throws on cyclic data and gives undefined for some values; the catch makes such
  // messages count as no match.
  if (!page.WatchMessagesFor.empty())
    script += "window.addEventListener('message',function(e){try{if(JSON.stringify(e.data).indexOf(" +
              Js(page.WatchMessagesFor) + ")>=0)document.title='seen';}catch(x){}});";
  if (page.EchoRelay)
    script += "window.addEventListener('message',function(e){if(e.data&&e.data.cvc)parent.postMessage({echo:e.data},'*');});";
  // The parent's half of the relay: a child sends a message up wrapped as {echo: ...}, and the
  // parent posts the unwrapped content to its direct frames, the sender among them.
  for (const TFakeFrame& child : page.Children)
    if (child.EchoRelay)
      script += "window.addEventListener('message',function(e){if(e.data&&e.data.echo)"
                "for(var i=0;i<frames.length;i++)frames[i].postMessage(e.data.echo,'*');});";
  return "<script>" + script + "</script>";
}

std::string PageHtml(const TFakeFrame& page) {
  std::string html = "<html><head><meta charset='utf-8'><title>" + Escape(page.Title) + "</title>";
  for (const auto& [name, content] : page.Meta)
    html += "<meta name='" + Escape(name) + "' content='" + Escape(content) + "'>";
  html += PageScript(page) + "</head>";
  // A frameset takes the place of the body, so the text, links and images below are not written
  // for such a page. Three children give cols "400,400,*"; one child gives "*".
  if (page.Frameset) {
    std::string cols;
    // Fixed widths and a last "*": a frameset stretches fixed widths that
    // do not fill it.
    for (size_t i = 0; i + 1 < page.Children.size(); ++i) cols += std::to_string(kFrameWidth) + ",";
    cols += "*";
    html += "<frameset cols='" + cols + "' border='0' frameborder='0'>";
    for (const TFakeFrame& child : page.Children)
      html += "<frame src='" + Escape(child.URL) + "' name='" + Escape(child.Name) + "'>";
    return html + "</frameset></html>";
  }
  html += "<body style='margin:0'";
  if (!page.Background.empty()) html += " background='" + Escape(page.Background) + "'";
  html += ">";
  // A program page's own HTML, as it is.
  if (!page.Html.empty()) return html + page.Html + "</body></html>";
  // The box covers the point 10,10 inside the frame, which is where FramePoint aims; the area's
  // coords below repeat its size.
  const std::string box = "position:absolute;left:0;top:0;width:120px;height:40px;display:block";
  if (!page.AreaHref.empty()) {
    html += "<img src='" + std::string(kFakeImage) + "' usemap='#cvmap' style='" + box + "'>"
            "<map name='cvmap'><area shape='rect' coords='0,0,120,40' href='" + Escape(page.AreaHref) +
            "' alt='" + Escape(page.AreaAlt) + "'></map>";
  } else if (!page.LinkHref.empty()) {
    html += "<a href='" + Escape(page.LinkHref) + "' style='" + box + "'>" + Escape(page.LinkText) + "</a>";
  }
  if (!page.Text.empty()) html += "<p style='position:absolute;top:50px'>" + Escape(page.Text) + "</p>";
  // With white-space:pre, line breaks and runs of spaces stay in the selected text.
  if (!page.Selected.empty())
    html += "<p id='cvsel' style='position:absolute;top:80px;white-space:pre'>" + Escape(page.Selected) + "</p>";
  if (page.SelectImage)
    html += "<img id='cvimg' src='" + std::string(kFakeImage) + "' style='position:absolute;top:110px' width=20 height=20>";
  // The second child starts at left 400, top 200. FramePoint repeats this sum, so a change of
  // layout has to be made in both places.
  for (size_t i = 0; i < page.Children.size(); ++i)
    html += "<iframe src='" + Escape(page.Children[i].URL) + "' name='" + Escape(page.Children[i].Name) +
            "' style='position:absolute;left:" +
            std::to_string(kFrameWidth * static_cast<int>(i)) + "px;top:" + std::to_string(kInlineFrameTop) +
            "px;width:390px;height:190px;border:0'></iframe>";
  return html + "</body></html>";
}

class TWebWorld final : public THostWorld {
 public:
  TWebWorld() : fEngine(CreateWebEngine()) {
    // The lookup uses the whole URL as key and happens at request time, so pages added after the
    // engine was made are found; false reports an unknown address.
    fEngine->SetSchemeHandler("corvallumen", [this](const std::string& url, std::string& mime, std::string& body) {
      auto page = fProgramPages.find(url);
      if (page == fProgramPages.end()) return false;
      mime = "text/html";
      body = page->second;
      return true;
    });
  }

  IBrowserEngine& Engine() override { return *fEngine; }

  std::string Publish(const TFakeFrame& page) override {
    TFakeFrame published = Prepared(page);
    // Everything but unreserved characters escaped: the URL is already in
    // the engine's canonical form, so the host's URLs compare equal.
    std::string query = "b=" + Encoded(PageHtml(published));
    if (!page.LastModified.empty()) query += "&lm=" + Encoded(page.LastModified);
    if (page.NeverEnds) query += "&hold=1";
    // The peers differ in port, which makes them two origins. A child chooses by its own flag, so
    // it can be foreign to its parent.
    const testsupport::THttpPeer& peer = page.OtherOrigin ? fSecond : fFirst;
    return peer.URL("/html?" + query);
  }

  std::string EchoUrl() override { return fFirst.URL("/echo"); }

  std::string PublishDownload(const TFakeDownload& file) override {
    if (file.Endless) return fFirst.URL("/slow?attach=stream.bin");
    std::string query = "header=" + Encoded("Content-Type:" + file.MimeType);
    if (!file.Disposition.empty()) query += "&header=" + Encoded("Content-Disposition:" + file.Disposition);
    // A cut connection: twice the bytes announced, half sent, then closed.
    const std::string body = file.CutHalfWay ? file.Bytes.substr(0, file.Bytes.size() / 2) : file.Bytes;
    if (file.CutHalfWay) query += "&close=1&length=" + std::to_string(file.Bytes.size());
    // The running number makes the address differ each time, even when the same file is published
    // twice.
    return fFirst.URL("/answer?" + query + "&n=" + std::to_string(++fDownloads) + "&body=" + Encoded(body));
  }

  std::string PublishProgramPage(const TFakeFrame& page) override {
    // Snippet pages share the map and raise the count, so numbers may skip, but they do not repeat
    // because entries are never removed.
    const std::string url = "corvallumen://test/" + std::to_string(fProgramPages.size() + 1);
    fProgramPages[url] = PageHtml(Prepared(page));
    return url;
  }

  void PressKey(IBrowserHost& host, int key, int modifiers) override {
    QWidget* input = Input(host);
    Focus(input);
    QTest::keyClick(input, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
  }

  std::string PublishSnippetPage(const std::string& name, const std::string& html) override {
    const std::string url = "corvallumen://snippets/" + name;
    // Publishing under the same name again replaces the HTML that later requests get.
    fProgramPages[url] = html;
    return url;
  }

  void LeftClick(IBrowserHost& host, int frameId, const std::string& elementId) override {
    QPoint at = FramePoint(host, frameId);
    bool answered = false;
    // The answer comes through a callback, hence the wait below. On success the rectangle's centre
    // replaces the corner: x 20 and w 50 give 45. Otherwise the click stays on the frame's corner.
    host.CallFrame(frameId, "sniprect", elementId, [&](bool ok, const std::string& text) {
      answered = true;
      const QJsonObject box = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
      if (ok) at = QPoint(box["x"].toInt() + box["w"].toInt() / 2, box["y"].toInt() + box["h"].toInt() / 2);
    });
    WaitUntil([&] { return answered; }, PatienceMs());
    QWidget* input = Input(host);
    QTest::mouseMove(input, at);
    Settle(100);
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
  }

  void RightClick(IBrowserHost& host, int frameId) override {
    const QPoint at = FramePoint(host, frameId);
    QWidget* input = Input(host);
    // The engine finds the frame under the mouse by its position: move
    // there first.
    QTest::mouseMove(input, at);
    Settle(100);
    QTest::mousePress(input, Qt::RightButton, {}, at);
    QTest::mouseRelease(input, Qt::RightButton, {}, at);
  }

  // The engine's processes share the machine with the whole suite: at its
  // start, 32 tests at a time, an answer may take many seconds.
  int PatienceMs() const override { return 30000; }

  bool Started() const { return fFirst.Started() && fSecond.Started(); }

 private:
  // The frame's top left corner (plus a few pixels) in the view.
  static QPoint FramePoint(IBrowserHost& host, int frameId) {
    QPoint at(10, 10);
    const std::vector<TFrameSnapshot> frames = host.Frames();
    // Climbs from the frame to the top page, adding one offset per level. The second inline frame
    // inside the second frameset column gives 10,10 plus 400,200 plus 400,0, so 810,210. The top
    // frame, or an id not in the list, adds nothing.
    for (int id = frameId; id;) {
      auto self = std::find_if(frames.begin(), frames.end(), [id](const TFrameSnapshot& f) { return f.Id == id; });
      if (self == frames.end() || self->ParentId == 0) break;
      // Frames() lists siblings in their order in the parent.
      int index = 0;
      for (auto sibling = frames.begin(); sibling != self; ++sibling)
        if (sibling->ParentId == self->ParentId) ++index;
      at += QPoint(kFrameWidth * index, self->FramesetId ? 0 : kInlineFrameTop);
      id = self->ParentId;
    }
    return at;
  }

  TFakeFrame Prepared(const TFakeFrame& page) {
    TFakeFrame copy = page;
    // Publish calls back here for the child's own children, so the deepest frames get their
    // addresses first, and each parent's URL carries its children's URLs encoded once more.
    for (TFakeFrame& child : copy.Children) child.URL = Publish(child);
    return copy;
  }

  static std::string Encoded(const std::string& text) {
    // Characters such as & and = in the HTML are escaped too, so they cannot split the query.
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
  }

  // The page gets keys only while its view holds the focus of the active
  // window.
  static void Focus(QWidget* input) {
    if (input->hasFocus()) return;
    QApplication::setActiveWindow(input->window());
    input->setFocus(Qt::OtherFocusReason);
    WaitUntil([input] { return input->hasFocus(); }, 1000);
    Settle(100);
  }

  static QWidget* Input(IBrowserHost& host) {
    QWidget* view = host.Widget();
    // A view may hand its focus to an inner widget; events then have to go to that one.
    return view->focusProxy() ? view->focusProxy() : view;
  }

  // Members are destroyed in reverse order, so the peers are still there while the engine shuts
  // down.
  testsupport::THttpPeer fFirst, fSecond;
  int fDownloads = 0;
  std::unique_ptr<IBrowserEngine> fEngine;
  std::map<std::string, std::string> fProgramPages;
};

// Released explicitly, since a static object would otherwise be destroyed after main() has ended
// and the application object is gone.
std::unique_ptr<TWebWorld> gWorld;

}  // namespace

void PrepareHostWorld() {
  // Root may run the engine only without its sandbox; nothing may reach past
  // 127.0.0.1.
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // The final 0 keeps a value already set in the environment, so a caller can supply other flags.
  setenv("QTWEBENGINE_CHROMIUM_FLAGS",
         "--disable-background-networking --disable-component-update --disable-sync --no-pings "
         "--disable-domain-reliability --disable-features=AutofillServerCommunication,MediaRouter "
         "--no-default-browser-check --disable-gpu",
         0);
  IBrowserEngine::RegisterSchemes();
}

THostWorld& HostWorld() {
  // Made on first use, which falls inside the test run, when the application object exists.
  if (!gWorld) gWorld = std::make_unique<TWebWorld>();
  return *gWorld;
}

// Does nothing if no test asked for the world.
void ReleaseHostWorld() { gWorld.reset(); }

// Pages of the HTTP peer on 127.0.0.1 shown by the scripted engine's tabs:
// the page is fetched from the peer with the program's own HTTP client, and
// its title is what the engine's tab then shows for that address.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <memory>
#include <string>

#include "FakeBrowserEngine.h"
#include "core/Streams.h"
#include "core/ogeturl.h"
#include "platform/Messages.h"

namespace servedpages {

inline constexpr int kServeWaitMs = 20000;

// `page` gives what the engine shows besides the title (a selection, META...).
inline void ServeThroughFakeEngine(TFakeEngine& engine, const std::string& url, TFakeFrame page = {}) {
  auto get = TGetURL::Create();
  auto body = std::make_shared<TMemoryStream>();
  get->Stream = body;
  bool done = false;
  get->OnDone = [&done](TGetURL&) { done = true; };
  ASSERT_EQ(get->Get(url), 0) << url;
  ASSERT_TRUE(ProcessMessagesUntil([&] { return done; }, kServeWaitMs)) << url;
  const QString html = QString::fromStdString(body->Data());
  const QRegularExpressionMatch title = QRegularExpression("<title>(.*)</title>").match(html);
  ASSERT_TRUE(title.hasMatch()) << html.toStdString();
  page.Title = title.captured(1).toStdString();
  if (page.Text.empty()) page.Text = "Served by the HTTP peer.";
  engine.AddPage(url, page);
}

}  // namespace servedpages

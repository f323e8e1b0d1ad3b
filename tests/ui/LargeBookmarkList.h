// A large bookmark list with its report adapter, for the tests of sliced
// layouts and fills: records "item <n>" in a shuffled order of n, half in
// group Alpha, half in Beta, on a hub of their own. The adapter is made
// but not attached.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/ProjectCategories.h"
#include "ui/adapters/BookmarkRVProxy.h"

struct TLargeBookmarkListTest : ::testing::Test {
  THooks hub{MainHubFirst, MainHubLast};
  TEnumBookmarks bookmarks;
  TProjectCategories categories;
  TReportView view{"rvLarge"};
  std::unique_ptr<TBookmarkRVProxy> proxy;

  void MakeList(int rows) {
    SetMainHub(&hub);
    bookmarks.HookId = hidBookmarks;
    categories.HookId = hidCategories;
    categories.AddWithId("General", 1);
    categories.AddWithId("Alpha", 2);
    categories.AddWithId("Beta", 3);
    for (int32_t id = 1; id <= rows; ++id) AddRecord(id, "item " + std::to_string((id * 7919) % rows + 10000), 2 + id % 2);
    proxy = std::make_unique<TBookmarkRVProxy>(&view);
  }
  void TearDown() override {
    proxy.reset();
    SetMainHub(nullptr);
  }
  TEnumBookmark* AddRecord(int32_t id, const std::string& description, int32_t category) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Description = description;
    b->Url = "http://127.0.0.1/" + std::to_string(id);
    b->CategoryId = category;
    b->Status = kBookmarked;
    return bookmarks.Merge(std::move(b));
  }
  void Changed(TEnumBookmark* b) { hub.FireFrom(&bookmarks, hidBookmarks | ccUpdate, reinterpret_cast<intptr_t>(b)); }
  TReportModel& Model() { return proxy->Model(); }
};

// The project manager's preview pages from records of any content: every
// text of a bookmark, snippet, resource, category, project status and
// folder (and the names of two users) is taken from the input, with the
// numbers, times and flags, and each page is built.
//
// Input: byte 0 chooses the page (0..6), the next bytes fill the numbers and
// flags, the rest is split at 0xFF bytes into the texts in field order.
//
// Whatever the texts hold, they never add markup: each page holds exactly as
// many "<" and '"' as the same page built from the same record with every
// non-empty text replaced by "x".
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectCategories.h"
#include "core/records/ProjectRecords.h"
#include "workspace/ProjectPreviewPages.h"

namespace {

struct TReader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // A time in a sane range, or 0.
  double Time() { return Byte() % 3 == 0 ? 0.0 : 40000.0 + Int() % 20000 + Byte() / 256.0; }
  std::string Text() {
    std::string out;
    while (At < Size && Data[At] != 0xFF) out += static_cast<char>(Data[At++]);
    if (At < Size) ++At;
    return out;
  }
};

// The input's texts, or each non-empty one as "x".
struct TTexts {
  TReader& Reader;
  bool Plain;
  std::string Next() {
    std::string text = Reader.Text();
    return Plain && !text.empty() ? "x" : text;
  }
};

std::string BuildPage(const uint8_t* data, size_t size, bool plain) {
  TReader r{data, size};
  const int page = r.Byte() % 7;
  const int32_t userA = r.Byte() % 4, userB = r.Byte() % 4;
  const uint8_t flags = r.Byte();
  const int32_t count = r.Int();
  const double t1 = r.Time(), t2 = r.Time();
  TTexts t{r, plain};
  TEnumUsers users;
  for (int32_t id = 1; id <= 2; ++id) {
    TEnumUser* user = users.AddNew();
    user->Id = id;
    user->FullName = t.Next();
  }
  TEnumFolders folders;
  TEnumFolder* node = folders.AddNew();
  node->Id = 3;
  node->Name = t.Next();
  node->Modified = t1;
  node->OwnerId = userA;
  switch (page) {
    case 0: {
      TEnumBookmark b;
      b.Status = flags;
      b.Description = t.Next();
      b.Url = t.Next();
      b.AutoKeywords = t.Next();
      for (int i = 0; i < (flags >> 4) % 4; ++i) {
        TBookmarkCommentRec c;
        c.Text = t.Next();
        b.Comments.push_back(c);
      }
      b.CreatorId = userA;
      b.ModifierId = userB;
      b.CreatedTime = t1;
      b.LastModified = t2;
      return BookmarkStatusPage(b, &users);
    }
    case 1: {
      TEnumSnippet s;
      s.Caption = t.Next();
      s.NoteText = t.Next();
      s.SourceUrl = t.Next();
      s.Content = t.Next();
      s.Colour = flags;
      s.CreatorId = userA - 1;
      s.ModifierId = userB - 1;
      s.Created = t1;
      s.Modified = t2;
      return SnippetStatusPage(s, &users);
    }
    case 2: {
      TEnumResource res;
      res.FileName = t.Next();
      res.Description = t.Next();
      res.Application = t.Next();
      res.Size = count;
      res.CreatorId = userA;
      res.ModifierId = userB - 1;
      res.Created = t1;
      res.Modified = t2;
      return ResourceStatusPage(res, &users);
    }
    case 3: {
      TProjectCategoryRec c;
      c.Name = t.Next();
      c.BookmarkCount = static_cast<uint32_t>(count);
      c.SnippetCount = flags;
      return CategoryStatusPage(c);
    }
    case 4: {
      TEnumProjectStatus st;
      st.StatusText1 = t.Next();
      st.StatusText2 = t.Next();
      st.Keywords = t.Next();
      st.Flags = flags;
      st.Modified = t1;
      st.LastModified = t2;
      st.OwnerId = static_cast<uint32_t>(userA);
      st.EditorId = static_cast<uint32_t>(userB);
      st.TemplateId = static_cast<uint32_t>(count % 5);
      return ProjectStatusPage(st, &users, &folders);
    }
    case 5:
      return FolderStatusPage(*node, &users);
    default:
      return MessagePage(t.Next());
  }
}

size_t Count(const std::string& text, char c) { return static_cast<size_t>(std::count(text.begin(), text.end(), c)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page = BuildPage(data, size, false);
  const std::string plain = BuildPage(data, size, true);
  if (Count(page, '<') != Count(plain, '<') || Count(page, '"') != Count(plain, '"')) std::abort();
  return 0;
}

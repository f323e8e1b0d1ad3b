// Project-record helpers of the property operations (server/ProjectProperties.h).
#include "server/ProjectProperties.h"

namespace {
// Project flags a client sets in the properties window; the others are the server's.
constexpr uint8_t kClientFlags = pfAuthorLock | pfLoadDocument;
}  // namespace

// Returns whether the text changed. The same text leaves the user and time alone, so they keep
// naming the last real change. Nothing is saved here; that is left to the caller.
bool SetProjectLogBook(TEnumProject& project, const std::string& text, int32_t userId, double now) {
  if (project.Text2 == text) return false;
  project.Text2 = text;
  project.Extra3 = userId;
  project.Time4 = now;
  return true;
}

// Flag bits outside kClientFlags keep their stored value whatever the client sent, and both masks
// must stay the same for that to hold. The owner, the author and the template id are not taken
// over either.
void CopyProjectProperties(TEnumProject& stored, const TEnumProject& submitted, int32_t userId, double now) {
  stored.Flags = static_cast<uint8_t>((stored.Flags & ~kClientFlags) | (submitted.Flags & kClientFlags));
  stored.Name = submitted.Name;
  stored.Description = submitted.Description;
  stored.Keywords = submitted.Keywords;
  stored.FolioRef = submitted.FolioRef;
  stored.BillingRef = submitted.BillingRef;
  stored.HomePage = submitted.HomePage;
  stored.EditorId = submitted.EditorId;
  stored.Extra2 = submitted.Extra2;
  stored.ResourceList = submitted.ResourceList;
  // Goes through the helper so that saving other properties does not restamp an unchanged text.
  // The modifier below is set in either case.
  SetProjectLogBook(stored, submitted.Text2, userId, now);
  stored.ModifierId = userId;
}

void MakeProjectTemplate(const TEnumProject& project, TEnumProjectTemplate& out) {
  out.TemplateName = project.Description;
  out.TemplateDescription = project.Keywords;
  out.TemplateKeywords = project.FolioRef;
  out.TemplateHomePage = project.BillingRef;
  out.Categories.Assign(project.Categories);
  out.TemplateFlags = project.LimitsStatus.ResourceBytes;
  // The cast keeps the bit pattern: an id of -1 would become 4294967295 and has to be cast back to
  // int32 when read.
  out.TemplateValue = static_cast<uint32_t>(project.AuthorId);
  out.TemplateOption = project.Flags;
}

void MakeProjectStatus(const TEnumProject& project, TEnumProjectStatus& out) {
  out.StatusText1 = project.Name;
  out.StatusText2 = project.Description;
  out.Keywords = project.Keywords;
  out.Flags = project.Flags;
  out.Modified = project.Modified;
  out.LastModified = project.LastModified;
  out.OwnerId = static_cast<uint32_t>(project.AuthorId);
  out.EditorId = static_cast<uint32_t>(project.EditorId);
  out.Time3 = project.Time3;
  out.TemplateId = static_cast<uint32_t>(project.TemplateId);
}

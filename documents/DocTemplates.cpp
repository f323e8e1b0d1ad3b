/*
 * Keeps a combo box in step with the project's resource list. Loaded rebuilds all rows, and single
 * changes replace or remove the row found by resource id, which is also how the selection leads
 * back to its resource.
 */
#include "documents/DocTemplates.h"

#include "core/HookIds.h"

TDocTemplateCBProxy::TDocTemplateCBProxy(const TEnumResources* resources, QComboBox* combo, THooks* hub)
    : THubAdapter(hub), fResources(resources), fCombo(combo), fWasEditable(combo->isEditable()) {
  fCombo->setEditable(false);
  Attach(resources, hidResources);
}

TDocTemplateCBProxy::~TDocTemplateCBProxy() {
  // Ends the hub connection before the box gets its own style back.
  Shutdown();
  fCombo->setEditable(fWasEditable);
}

void TDocTemplateCBProxy::Loaded() {
  fCombo->clear();
  fCombo->setUpdatesEnabled(false);
  fCombo->addItem(QString::fromLatin1(kBlankDocumentEntry));
  if (fResources)
    for (int i = 0; i < fResources->Count(); ++i) AddTemplate(*fResources->GetItem(i));
  fCombo->setCurrentIndex(0);
  fCombo->setUpdatesEnabled(!InUpdate());
}

void TDocTemplateCBProxy::AddTemplate(const TEnumResource& resource) {
  // Removing first lets one path serve new and changed resources alike: flags 0x10 put the row
  // back at the end, while 0x12, now marked deleted, leaves it out.
  RemoveTemplate(resource.Id);
  if (IsListedTemplate(resource))
    fCombo->addItem(QString::fromStdString(resource.Description), QVariant::fromValue<qint32>(resource.Id));
}

void TDocTemplateCBProxy::RemoveTemplate(int32_t id) {
  const int row = IndexOfId(id);
  if (row <= 0) return;
  // Has to be read before the removal, which shifts the current index.
  const bool chosen = fCombo->currentIndex() == row;
  fCombo->removeItem(row);
  // The box would move on to a neighbour; the choice is gone instead.
  if (chosen) fCombo->setCurrentIndex(-1);
}

int TDocTemplateCBProxy::IndexOfId(int32_t id) const {
  // Row 0 is "Blank Document", which stands for no resource.
  for (int row = 1; row < fCombo->count(); ++row)
    if (fCombo->itemData(row).toInt() == id) return row;
  return -1;
}

const TEnumResource* TDocTemplateCBProxy::GetSelectedTemplate() const {
  const int row = fCombo->currentIndex();
  if (row <= 0 || !fResources) return nullptr;
  return fResources->FindById(fCombo->itemData(row).toInt(), 0);
}

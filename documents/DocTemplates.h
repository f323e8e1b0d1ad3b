// The template box of the new-document dialog: "Blank Document" first, then
// the open project's templates (the template bit 0x10 set, not marked
// deleted 0x02, not hidden 0x80) by their description, each row carrying
// the resource's id. It follows the project's resource list on the hub:
// templates come, change and go while the dialog is open.
//
// GUI thread only. The combo box and the list are not owned.
#pragma once

#include <QComboBox>
#include <cstdint>

#include "core/records/EnumResources.h"
#include "ui/adapters/HubAdapter.h"

constexpr uint8_t rfTemplate = 0x10;
inline constexpr const char* kBlankDocumentEntry = "Blank Document";

// A resource the template box lists.
inline bool IsListedTemplate(const TEnumResource& r) {
  return (r.Flags & rfTemplate) != 0 && (r.Flags & (rfMarked | rfUncounted)) == 0;
}

class TDocTemplateCBProxy : public THubAdapter {
 public:
  // Takes the box over as a drop-down list and fills it from the list.
  TDocTemplateCBProxy(const TEnumResources* resources, QComboBox* combo, THooks* hub = nullptr);
  // Gives the box its own style back.
  ~TDocTemplateCBProxy() override;

  // The chosen template, still in the list; null for "Blank Document",
  // nothing chosen, or a template gone meanwhile.
  const TEnumResource* GetSelectedTemplate() const;
  // The row of a resource id (rows from 1); -1 when not listed.
  int IndexOfId(int32_t id) const;

 protected:
  void ItemAdded(intptr_t data) override { AddTemplate(*reinterpret_cast<const TEnumResource*>(data)); }
  void ItemUpdated(intptr_t data) override { AddTemplate(*reinterpret_cast<const TEnumResource*>(data)); }
  void ItemDeleted(intptr_t data) override { RemoveTemplate(reinterpret_cast<const TEnumResource*>(data)->Id); }
  void Cleared() override { fCombo->clear(); }
  void BeginUpdate() override { fCombo->setUpdatesEnabled(false); }
  void EndUpdate() override { fCombo->setUpdatesEnabled(!InUpdate()); }
  void Loaded() override;

 private:
  void AddTemplate(const TEnumResource& resource);
  void RemoveTemplate(int32_t id);

  const TEnumResources* fResources;
  QComboBox* fCombo;
  bool fWasEditable;
};

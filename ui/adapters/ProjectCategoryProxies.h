// The category adapters: a project's categories in a combo box, in which
// the user picks or types a category, and in a multi-selection list box.
//
// Rows carry the category id; the two built-in categories (0 and 1) are
// never listed. Both follow the category list's events (add, rename, delete
// by id, clear, reload). The combo box keeps one category to select: the
// one asked for before it was listed is selected at the next full reload,
// not when its add arrives alone; at a reload without such a wish the
// category of the current text is selected again, and a text that names no
// category stays as typed.
//
// GUI thread only. The controls and the category list are not owned.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <cstdint>
#include <vector>

#include "core/records/ProjectCategories.h"
#include "ui/adapters/HubAdapter.h"

// The combo box's prompt, which names no category.
constexpr const char* kCategoryPrompt = "< select or type a category >";

class TProjectCategoryCBProxy : public THubAdapter {
 public:
  explicit TProjectCategoryCBProxy(QComboBox* combo);
  ~TProjectCategoryCBProxy() override;

  void SetData(TProjectCategories* categories);
  // The id of the category the text names (trimmed, any case); -1 for the
  // prompt, an empty text or a name that is not a category.
  int32_t GetSelectedId() const;
  // Selects the category's row, or keeps the id until the next reload.
  void SelectCategory(int32_t id);
  int32_t PendingId() const { return fPending; }

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Cleared() override { fCombo->clear(); }
  void Loaded() override;

 private:
  QComboBox* fCombo;
  TProjectCategories* fCategories = nullptr;
  int32_t fPending = -1;
};

class TProjectCategoryLBProxy : public THubAdapter {
 public:
  explicit TProjectCategoryLBProxy(QListWidget* list);
  ~TProjectCategoryLBProxy() override;

  void SetData(TProjectCategories* categories);
  // The focused row's id, -1 when none.
  int32_t GetSelectedId() const;
  // The adapter's own list, refilled with the ids of the selected rows
  // (valid until the next call).
  const std::vector<int32_t>& GetSelectedList();

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Cleared() override { fList->clear(); }
  void BeginUpdate() override { fList->setUpdatesEnabled(false); }
  void EndUpdate() override { fList->setUpdatesEnabled(!InUpdate()); }
  void Loaded() override;

 private:
  QListWidget* fList;
  TProjectCategories* fCategories = nullptr;
  std::vector<int32_t> fSelected;
};

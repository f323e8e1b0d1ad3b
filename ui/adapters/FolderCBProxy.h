// TFolderCBProxy: the client's folder and project tree in a combo box that
// draws the tree with indentation and dotted lines in its list and shows the
// chosen folder's full path in its closed part.
//
// The adapter keeps its own tree of nodes (parent, children in name order,
// compared without regard to case); the combo's rows are the nodes in
// depth-first order, each row's data the folder id. Placing or moving a node
// moves its whole subtree; the rows are laid out again after each change
// (once per update bracket) and the selected folder is kept by its id.
//
// GUI thread only. The combo box and the folder tree are not owned.
#pragma once

#include <QComboBox>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/adapters/FolderAdapterBase.h"

class TFolderCBProxy : public TFolderAdapterBase {
 public:
  struct TNode {
    int32_t Id = 0;
    int32_t State = 0;
    TNode* Parent = nullptr;
    std::vector<TNode*> Children;
  };

  TFolderCBProxy(QComboBox* combo, const TBrowserClient* client);
  ~TFolderCBProxy() override;

  const TEnumFolder* GetSelected() const;
  bool IsSelectedEnabled() const;
  // Selects the folder's row, or none (row -1) when it is not listed.
  void SelectFolder(int32_t id);
  void SetSelected(const TEnumFolder* folder) { SelectFolder(folder ? folder->Id : -1); }

  TNode* UpdateRow(const TEnumFolder& folder, bool forced);
  // The node on a combo row; null outside the rows.
  const TNode* NodeAt(int row) const;
  int Depth(const TNode* node) const;
  bool HasNextSibling(const TNode* node) const;
  // The folder ids in row order (for tests and the drawing).
  std::vector<int32_t> RowIds() const;

 protected:
  void PlaceRow(const TEnumFolder& folder, bool forced) override { UpdateRow(folder, forced); }
  void RemoveNode(const TEnumFolder& folder) override;
  void ClearControl() override;
  void ControlUpdateBegins() override {}
  void ControlUpdateEnds() override { LayOut(); }
  void Fill() override;

 private:
  TNode* Find(int32_t id) const;
  TNode* Place(const TEnumFolder& folder, bool forced, int depth);
  void Unplace(TNode* node);
  std::vector<TNode*>& SiblingsOf(TNode* parent) { return parent ? parent->Children : fTop; }
  const std::vector<TNode*>& SiblingsOf(const TNode* parent) const { return parent ? parent->Children : fTop; }
  void TakeOut(TNode* node);
  void InsertByName(TNode* node, TNode* parent, const std::string& name);
  void Changed();
  void LayOut();

  QComboBox* fCombo;
  std::unordered_map<int32_t, std::unique_ptr<TNode>> fNodes;
  std::vector<TNode*> fTop;
};

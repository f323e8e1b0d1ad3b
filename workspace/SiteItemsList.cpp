// The details list of Domainsift: one row per item of the shown list with
// its keywords, rating, creation time, visits, time spent and creator.
#include <QHeaderView>
#include <QSignalBlocker>

#include "ui/pictures/images.h"
#include "workspace/SiteItems.h"

namespace {

struct TSiteColumn {
  const char* Caption;
  int Width;
};
// WriteRow fixes this order: column 0 takes the title and the values of ColumnsOf fill column 1
// onwards, so moving a caption here needs the same move in ColumnsOf.
constexpr TSiteColumn kSiteColumns[] = {{"Title", 210},  {"Keywords", 100},    {"Rating", 43}, {"Created", 80},
                                        {"Visits", 40}, {"Time (mins)", 60}, {"User", 80}};

}  // namespace

TSiteItemsLBProxy::TSiteItemsLBProxy(QTreeWidget* list, THooks* hub) : TSiteItemsProxy(hub), fList(list) {
  QStringList captions;
  for (const TSiteColumn& column : kSiteColumns) captions << column.Caption;
  fList->setColumnCount(static_cast<int>(captions.size()));
  fList->setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(std::size(kSiteColumns)); ++i) fList->setColumnWidth(i, kSiteColumns[i].Width);
  fList->setRootIsDecorated(false);
  fList->setUniformRowHeights(true);
  fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fList->setSelectionMode(QAbstractItemView::SingleSelection);
  fList->setIconSize(ProjectImages().ImageSize());
  fList->header()->setSectionsClickable(true);
  // A click on the row already selected changes no selection, so itemClicked is heard as well; a
  // click on another row can thus run OnActivate twice.
  fSelection = QObject::connect(fList, &QTreeWidget::itemSelectionChanged, [this] {
    if (OnActivate) OnActivate();
  });
  fClick = QObject::connect(fList, &QTreeWidget::itemClicked, [this](QTreeWidgetItem*, int) {
    if (OnActivate) OnActivate();
  });
}

TSiteItemsLBProxy::~TSiteItemsLBProxy() {
  // These connections have no receiver object that would end them, and the list can outlive the
  // proxy: left in place they would call through a dead pointer.
  QObject::disconnect(fSelection);
  QObject::disconnect(fClick);
  OnChange = nullptr;
  SetData(nullptr, nullptr, nullptr);
  ClearAll();
}

QTreeWidgetItem* TSiteItemsLBProxy::NewRow(const TProxyRecord& record) const {
  auto* row = new QTreeWidgetItem;
  WriteRow(row, record);
  SetNodeRecord(row, record);
  return row;
}

void TSiteItemsLBProxy::WriteRow(QTreeWidgetItem* row, const TProxyRecord& record) const {
  row->setText(0, TitleOf(record));
  row->setIcon(0, IconOf(record));
  const std::vector<QString> columns = ColumnsOf(record);
  for (size_t i = 0; i < columns.size(); ++i) row->setText(static_cast<int>(i) + 1, columns[i]);
}

QTreeWidgetItem* TSiteItemsLBProxy::RowOf(const void* record) const {
  // Records are matched by address, row by row; null comes back when the record has no row, for
  // instance while a fill has not reached it.
  for (int i = 0; i < fList->topLevelItemCount(); ++i)
    if (NodeRecord(fList->topLevelItem(i)).Ptr == record) return fList->topLevelItem(i);
  return nullptr;
}

void TSiteItemsLBProxy::Clear() {
  StopLayOut();
  fShown = nullptr;
  fLaidOut = 0;
  fList->setUpdatesEnabled(false);
  fList->clear();
  fList->setUpdatesEnabled(true);
  fFilled = false;
}

void TSiteItemsLBProxy::Fill(TSiteItems& list) {
  fList->clear();
  StartLayOut(list);
}

// Adds the items from fLaidOut up to, but not including, end: fLaidOut 200 and end 300 give items
// 200 to 299. The list widget takes over the rows.
void TSiteItemsLBProxy::LayOut(TSiteItems& list, int end) {
  QList<QTreeWidgetItem*> rows;
  rows.reserve(end - fLaidOut);
  for (int i = fLaidOut; i < end; ++i) rows.append(NewRow(list.Items[i]));
  fList->addTopLevelItems(rows);
  fLaidOut = end;
}

void TSiteItemsLBProxy::LayOutDone() {
  if (SortRows) SortRows();
  RaiseChange();
}

void TSiteItemsLBProxy::ViewInsert(TSiteItems&, const TProxyRecord& record, int) {
  fList->addTopLevelItem(NewRow(record));
  // The index goes unused: a new row is put last and SortRows finds its place. During a fill the
  // sort is left to LayOutDone, which does it once for all rows.
  if (SortRows && !Filling()) SortRows();
  RaiseChange();
}

void TSiteItemsLBProxy::ViewUpdate(TSiteItems&, const TProxyRecord& record, int) {
  if (QTreeWidgetItem* row = RowOf(record.Ptr)) WriteRow(row, record);
}

void TSiteItemsLBProxy::ViewDelete(TSiteItems&, const TProxyRecord& record, int) {
  if (QTreeWidgetItem* row = RowOf(record.Ptr)) {
    // The record is emptied first, so a handler that runs during the deletion cannot read it from
    // the row.
    SetNodeRecord(row, {});
    delete row;
  }
  RaiseChange();
}

void TSiteItemsLBProxy::Select(const TProxyRecord& record) {
  if (record.Empty()) return;
  QTreeWidgetItem* row = RowOf(record.Ptr);
  if (!row) return;
  // With signals on, selecting from code would run OnActivate as if the user had chosen the row.
  const QSignalBlocker quiet(fList);
  fList->setCurrentItem(row);
  row->setSelected(true);
  fList->scrollToItem(row);
}

TProxyRecord TSiteItemsLBProxy::GetSelected() const {
  const QList<QTreeWidgetItem*> selected = fList->selectedItems();
  return selected.isEmpty() ? TProxyRecord() : NodeRecord(selected.first());
}

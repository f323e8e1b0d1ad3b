// Domainsift's drag source: the Explorer tree's source on each of its two
// views (both keep their records where TItemTree::RecordOf reads them).
#include "workspace/SiteItems.h"
#include "workspace/TreeDropAdapters.h"

TDomainsiftSource::TDomainsiftSource()
    : fTree(std::make_unique<TExplorerTVSource>()), fList(std::make_unique<TExplorerTVSource>()) {}

TDomainsiftSource::~TDomainsiftSource() = default;

void TDomainsiftSource::AttachTree(QTreeWidget* tree) { fTree->AttachTree(tree); }

void TDomainsiftSource::AttachList(QTreeWidget* list) { fList->AttachTree(list); }

void TDomainsiftSource::SetProject(int32_t project) {
  fTree->Project = project;
  fList->Project = project;
}

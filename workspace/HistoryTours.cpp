#include "workspace/HistoryTours.h"

#include <QMenu>

#include "workspace/FHistory.h"

THistoryTours::THistoryTours(THistoryForm& form) : fForm(form) {
  menuTours = new QMenu(&form);
  menuTourMoveCopy = new QMenu(&form);
}

THistoryTours::~THistoryTours() = default;

void THistoryTours::OpenTourSite(const TProxySender&, const TProxyRecord&, void*) {}

void THistoryTours::SelectTourSite(const TProxySender&, const TProxyRecord&) {}

void THistoryTours::ShowTourInfo(const TProxySender&, int32_t) {}

void THistoryTours::DeleteKey(const TProxySender&, const TProxyRecord&) {}

void THistoryTours::PopupToursMenu(const QPoint&) {}

void THistoryTours::ToursAdapterChanged(TToursTVProxy*) {}

void THistoryTours::SetToursAutoCycle(bool, TToursTVProxy*) {}

bool THistoryTours::IsToursAutoCycle() const { return false; }

void THistoryTours::SelectTour(const TEnumTour&, TToursTVProxy*) {}

const TEnumTour* THistoryTours::GetSelectedTour(TToursTVProxy*) { return nullptr; }

void THistoryTours::EditTourItemProperties(TToursTVProxy*) {}

void THistoryTours::DeleteTourItem(TToursTVProxy*) {}

void THistoryTours::NewTour() {}

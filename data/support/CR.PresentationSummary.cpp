#include "data/support/CR.PresentationSummary.h"

#include "data/models/PresDocument_Model.h"

bool TryReadPresentationSummary(const std::shared_ptr<IDataSource>& DB, TPresentationSummary& Summary) {
    PresDocumentMdl::presentation<PresDocumentMdl::TArchiveModel> p;
    auto query = SelectFrom(p.Entity(DB))
                     ->Select(p.presentation_uid())
                     ->Select(p.presentation_rev_uid())
                     ->Select(p.presentation_type())
                     ->Select(p.title())
                     ->Select(p.author())
                     ->Select(p.aspect_ratio())
                     ->Where(p.group_level() == 0)
                     ->Limit(1);
    const std::shared_ptr<IDataObj> row = DB->TryFetchOne(query);
    if (!row)
        return false;
    Summary.UID = row->GetByIndex(0).GetAsString();
    Summary.RevUID = row->GetByIndex(1).GetAsString();
    if (!TPresentationKindHelper::TryFromFixedIndex(row->GetByIndex(2).GetAsInteger(), Summary.Kind))
        Summary.Kind = TPresentationKind::None;
    Summary.Title = row->GetByIndex(3).GetAsString();
    Summary.Author = row->GetByIndex(4).GetAsString();
    Summary.AspectRatioStr = row->GetByIndex(5).GetAsString();
    if (Summary.AspectRatioStr == u"0")
        Summary.AspectRatioStr = u"Auto";
    return true;
}

#pragma once
// The model classes of the presentation document's two fixed places: the database of an unpacked
// archive and the profile's presentation-layout database. Included by the generated
// PresDocument_Model.h after its records.
#include "data/models/KT.DataModel.h"
#include "data/models/PresDocument_Model.h"

#include <string_view>

namespace PresDocumentMdl {

// A document that is one kind of TPresDocumentMdl; TModel provides static Model().
template <class TModel>
struct TPresDocumentModel : TConcreteModel<TModel> {
    static std::u16string_view DBName() { return ::DBName(TModel::Model()); }
    static std::u16string_view DBQualifier() { return ::DBQualifier(TModel::Model()); }
};

struct TArchiveModel : TPresDocumentModel<TArchiveModel> {
    static constexpr TPresDocumentMdl Model() { return TPresDocumentMdl::Archive; }
};

struct TDocumentStoreModel : TPresDocumentModel<TDocumentStoreModel> {
    static constexpr TPresDocumentMdl Model() { return TPresDocumentMdl::DocumentStore; }
};

} // namespace PresDocumentMdl

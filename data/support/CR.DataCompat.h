#pragma once
// Bridges between the data layer's rows (data objects, entity objects, typed values) and the
// in-memory tables (TktDataSet) and row-id sets (bucket lists, integer lists, scripture ids) that
// the library lists, the collection loader, drag and drop and the shape list keep.
//
// Value kinds become field types as: Unknown Null, Boolean Boolean, Byte Byte, Integer Int, Int64
// Int64, Float Numeric, DateTime DateTime, String Str, Blob Blob.
#include "base/containers/KT.BucketList.h"
#include "base/containers/KT.HashSet.h"
#include "base/settings/KT.DataSet.h"
#include "data/core/KT.DataObj.h"
#include "data/core/KT.DataRow.h"
#include "data/core/KT.EntityStore.h"
#include "data/scripture/CR.ScriptureRef.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace CRCompat {

TktFieldType KindToFieldType(TFieldKind Kind);

// An empty value leaves the field; a null one clears it. DateTime and Unknown values are refused
// (ENotSupportedException); blobs go into the field by its own type.
void CopyValue(const TPropValue& Value, TktBaseField& Field);
// The field into the cell, by the field's type; empty byte forms and null fields give null.
void CopyValue(TktBaseField& Field, const TDataLoader& Loader);
// Lays Row out for the entity's fields and fills it from record RecNo (the record number is kept).
void FillRow(const TEntityDef& Def, TktBaseDataSet& DataSet, int32_t RecNo, TDataRow& Row);
// Flags the object's values whose data-set fields are modified.
void CopyModifiedFlags(const TEntityDef& Def, TktBaseDataSet& DataSet, IDataObj& Obj);

// Fills the data set from the objects (fields from the first object); without Append the records
// go first. Ends on record 1 without Append, else on the last object's record.
void ToDataSet(const std::shared_ptr<IDataObjList>& List, TktDataSet& DataSet, bool Append);
void ToDataSet(const std::shared_ptr<IDataObj>& Obj, TktDataSet& DataSet, bool Append);
// Writes the object into the only record (added when there is none); more records raise.
void MergeIntoDataSet(const std::shared_ptr<IDataObj>& Obj, TktDataSet& DataSet);
// An entity object of the one record, its modified fields flagged so that saving writes them;
// empty data sets give a new empty object, nil gives nil, more records raise.
TEntityObjRef ToEntityObj(IEntityStore& Store, const TQueryEntity& Entity, TktBaseDataSet* DataSet);

std::unique_ptr<TktBucketList> Int64ArrayToBucketList(std::span<const int64_t> Values);
std::unique_ptr<TktBucketList> Int64SetToBucketList(const ISet<int64_t>& Set);
// In bucket order, not sorted.
std::vector<int64_t> BucketListToInt64Array(const TktBucketList& List);
std::vector<int64_t> Int64ListToArray(const TktInt64List& List);
std::unique_ptr<TktInt64List> Int64ArrayToList(std::span<const int64_t> Values);
std::vector<TScriptureID> Int64ListToScriptureIDs(const TktInt64List& List);
// A view: both element types are one Int64.
std::span<const int64_t> ScriptureIDsToInt64Array(std::span<const TScriptureID> IDs);
// The values 0 to 255 of the list; others are ignored.
std::bitset<256> Int32ListToByteSet(const TktInt32List* List);
// String lists are std::vector<std::u16string> here, as everywhere in the codebase; both copy the
// strings unchanged and in order.
std::vector<std::u16string> StringListToArray(const std::vector<std::u16string>& List);
// A new list, its capacity the array's length.
std::vector<std::u16string> ArrayToStringList(std::span<const std::u16string> Values);
// Combines the array into the list by the operator.
void AssignInt64Array(std::span<const int64_t> Values, TktInt64List& List, TktListAssignOp AOperator);

} // namespace CRCompat

#pragma once
// Property sets kept as rows: each nested set of a property set is a group row owned by an
// element, slide, presentation (or a transition's info row), each of its values a property row
// holding the value's text and field type. Values at the top level of the set are not kept.
//
// Keys beginning with "$" are never written and are skipped when read; keys beginning with "@"
// are written and read only when asked for; empty keys are neither written nor read.
//
// Both routines work on the caller's connection inside the caller's transaction, if any, and
// catch nothing. The writer only appends: the caller removes the rows of an earlier version of
// the set first.
#include "base/settings/KT.PropertySet.h"
#include "data/core/KT.DataSource.h"
#include "data/models/PropertyBag_Model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// May change the key of a property row of the group before it is read (an empty key skips it).
using TPropertyKeyHook = std::function<void(const std::u16string& GroupName, std::u16string& Key)>;

void WritePropertySetRows(const std::shared_ptr<IDataSource>& DB, TPropertyBagEntity Entity, int64_t LinkID,
                          const TktPropertySet& Set);

// Adds the stored groups of LinkID, or of every owner when LinkID is 0, to Set: a group fills the
// nested set of its name (made when missing), replacing values of the same keys. A stored value
// type that is no field type raises EKTException naming the table and the row (archives come from
// other people).
void ReadPropertySetRows(const std::shared_ptr<IDataSource>& DB, TPropertyBagEntity Entity, int64_t LinkID,
                         TktPropertySet& Set, bool IncludeAt, const TPropertyKeyHook& KeyHook = nullptr);

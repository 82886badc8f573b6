// Unit KT.EntityStore, part Objects.
// Entity objects, entity lists and the comparer adapter between them.
#include "data/core/KT.EntityStore.h"

// Holds the in-memory side of the entity store: objects that pair a data row with an entity
// definition, and lists that present data objects as entity objects. A new object is built from
// the layout of its definition, while one made from a fetched row starts as existing and clones
// that row before its first change, so the stored values stay readable until the state is reset or
// another row is taken. Both list classes share one template, which forwards untyped calls to the
// data-object base and turns typed calls into untyped ones. Reading an item as an entity goes
// through one checked cast, which raises for an object of another class.
void RaiseEntityStoreError(std::u16string_view Method, std::u16string_view Fmt, TVarRecs Args) {
    throw TraceRaise(EEntityStoreException(ComposeMessage(Method, Format(Fmt, Args), u"")));
}

namespace {

// The checked cast of a stored item; none stays none.
TEntityObjRef AsEntityObj(const TDataObjRef& Item, std::u16string_view Method) {
    // An empty item has to leave here: the cast below also gives null for an object of another
    // class, and only that second case may raise.
    if (!Item)
        return nullptr;
    TEntityObjRef obj = std::dynamic_pointer_cast<IEntityObj>(Item);
    if (!obj)
        throw TraceRaise(EConversionException(ComposeMessage(Method, u"Invalid class typecast", u"")));
    return obj;
}

TDataObjRef AsDataObj(const TEntityObjRef& Obj) {
    return Obj; // through IEntityObj, so that one object has one IDataObj identity
}

// Writes the definition as a nested object called Name. Of the fields only the names are listed,
// in definition order, not their kinds or native types.
void InspectEntityDef(IInspectWriter& Writer, std::u16string_view Name, const TEntityDef& Def) {
    Writer.BeginObject(Name);
    Writer.Prop(u"Key", Def.FKey);
    Writer.Prop(u"Name", Def.FName);
    Writer.Prop(u"IdentityIndex", Def.FIdentityIndex);
    Writer.BeginList(u"Fields");
    for (const TFieldDef& field : Def.FFields)
        Writer.Value(field.Name);
    Writer.EndList();
    Writer.EndObject();
}

} // namespace

// ---- TEntityObj -------------------------------------------------------------------------------

TEntityObj::TEntityObj(TDataRow&& Row, TDataObjState State, PEntityDef Def)
    : TDataObj(std::move(Row), State), FDef(*Def) {}

// The row must be sized and given its fields before the object is built, because the constructor
// moves it in. State New also means that BeforeMutate takes no snapshot: there are no stored
// values to remember yet.
std::shared_ptr<TEntityObj> TEntityObj::CreateNew(PEntityDef Def, int32_t RowSize, TDataFields Fields) {
    TDataRow row;
    row.Init(RowSize, std::move(Fields));
    return std::shared_ptr<TEntityObj>(new TEntityObj(std::move(row), TDataObjState::New, Def));
}

// The object is built from what Row.TakeData hands over, with no clone made here. It starts as
// Existing, so its values count as the stored ones and the first change to it triggers the
// snapshot in BeforeMutate.
std::shared_ptr<TEntityObj> TEntityObj::CreateTake(PEntityDef Def, TDataRow& Row) {
    return std::shared_ptr<TEntityObj>(new TEntityObj(Row.TakeData(), TDataObjState::Existing, Def));
}

void TEntityObj::BeforeMutate(int32_t FieldIndex) {
    // Only the first change of an existing object takes a snapshot. If a field goes from 5 to 7
    // and then to 9, the clone made before the first change holds 5, and the second call finds
    // FStored assigned and leaves it alone. Without that test the clone would be replaced by one
    // holding 7, and the stored value would be lost.
    if (GetState() == TDataObjState::Existing && !FStored.Assigned())
        FStored = Row().DeepClone();
    // Comes after the snapshot, so that the state test and the clone both see the object as it was
    // before the base class reacts to the change.
    TDataObj::BeforeMutate(FieldIndex);
}

void TEntityObj::SetState(TDataObjState State) {
    // Existing makes the current values the new baseline, and New has no baseline, so in both
    // cases the old snapshot no longer applies. Freeing it also lets BeforeMutate take a fresh one
    // at the next change of an existing object. Every other state keeps the snapshot, since the
    // stored values may still be needed to address the row.
    if (State == TDataObjState::Existing || State == TDataObjState::New)
        FStored.Free();
    TDataObj::SetState(State);
}

void TEntityObj::Take(TDataRow& Row) {
    // The snapshot describes the row being replaced. If it stayed, BeforeMutate would find it
    // assigned, skip the clone, and the old row's values would pass for the stored values of the
    // new one.
    FStored.Free();
    TDataObj::Take(Row);
}

void TEntityObj::InspectProps(IInspectWriter& Writer) const {
    TDataObj::InspectProps(Writer);
    InspectEntityDef(Writer, u"Def", FDef);
}

// Fields are added in definition order, so positions in the row layout follow positions in
// FFields.
TEntityRowLayout EntityRowLayout(PEntityDef Def) {
    TDataFieldBuilder builder;
    builder.Reserve(Def->FieldCount());
    for (const TFieldDef& field : Def->FFields)
        builder.Add(field.Name, field.Kind, field.NativeType);
    // Braced initialisation evaluates from left to right, so the row size is read before Build is
    // called. Keep this order if the members of the result are ever rearranged.
    return TEntityRowLayout{builder.RowSize(), builder.Build()};
}

// Takes a layout that the caller has already worked out, so one EntityRowLayout result can serve
// several objects of the same definition. RowSize and Fields must come from the same layout.
TEntityObjRef NewEntityObj(PEntityDef Def, int32_t RowSize, TDataFields Fields) {
    return TEntityObj::CreateNew(Def, RowSize, std::move(Fields));
}

// Works out the layout again on every call. Code that creates many objects can call
// EntityRowLayout once and use the overload above.
TEntityObjRef NewEntityObj(PEntityDef Def) {
    TEntityRowLayout layout = EntityRowLayout(Def);
    return NewEntityObj(Def, layout.RowSize, std::move(layout.Fields));
}

TEntityObjRef NewEntityObjFromRow(PEntityDef Def, TDataRow& Row) {
    return TEntityObj::CreateTake(Def, Row);
}

// ---- TEntityComparer --------------------------------------------------------------------------

namespace {

class TEntityComparer final : public IComparer<TDataObjRef> {
public:
    explicit TEntityComparer(TEntityObjComparer Inner) : FInner(std::move(Inner)) {}
    // Adapts a comparer of entity objects to lists that sort and search data objects. Empty items
    // reach the inner comparer as null, so it has to cope with them if the list can hold any; an
    // item of another class raises a conversion error instead of being compared.
    int32_t Compare(const TDataObjRef& Left, const TDataObjRef& Right) const override {
        return FInner->Compare(AsEntityObj(Left, u"TEntityComparer.Compare"),
                               AsEntityObj(Right, u"TEntityComparer.Compare"));
    }

private:
    TEntityObjComparer FInner;
};

} // namespace

std::shared_ptr<IComparer<TDataObjRef>> NewEntityComparer(TEntityObjComparer Inner) {
    return std::make_shared<TEntityComparer>(std::move(Inner));
}

// ---- Entity lists -----------------------------------------------------------------------------

namespace {

// An entity list as an IList of entity objects.
class TEntityObjListView final : public IList<TEntityObjRef> {
public:
    // The view shares ownership of the list and has no items of its own. It keeps the list alive,
    // and a change made through either one shows in the other.
    explicit TEntityObjListView(TEntityListRef List) : FList(std::move(List)) {}

    int32_t GetCount() const override { return FList->GetCount(); }
    int32_t GetHigh() const override { return FList->GetHigh(); }
    bool GetIsEmpty() const override { return FList->GetIsEmpty(); }
    // Raises if the item at Index is not an entity object, which is possible because the list can
    // also be filled through its data-object interface.
    TEntityObjRef GetItem(int32_t Index) override { return FList->Entity_GetItem(Index); }
    void SetItem(int32_t Index, const TEntityObjRef& Value) override { FList->SetItem(Index, Value); }
    void Add(const TEntityObjRef& Value) override { FList->Add(Value); }
    void Add(const std::vector<TEntityObjRef>& Values) override { FList->Add(Values); }
    void Add(const TListRef& Other) override { FList->Add(Other); }
    void Add(const std::vector<TListRef>& Others) override { FList->Add(Others); }
    void Insert(int32_t Index, const TEntityObjRef& Value) override { FList->Insert(Index, Value); }
    int32_t IndexOf(const TEntityObjRef& Value) override { return FList->IndexOf(Value); }
    int32_t IndexOf(const TEntityObjRef& Value, const TComparer& Cmp) override {
        return FList->IndexOf(Value, Cmp);
    }
    bool Contains(const TEntityObjRef& Value) override { return FList->Contains(Value); }
    bool Contains(const TEntityObjRef& Value, const TComparer& Cmp) override {
        return FList->Contains(Value, Cmp);
    }
    void Clear() override { FList->Clear(); }
    void Delete(int32_t Index) override { FList->Delete(Index); }
    void DeleteRange(int32_t Index, int32_t Count) override { FList->DeleteRange(Index, Count); }
    void DeleteLast() override { FList->DeleteLast(); }
    int32_t Remove(const TEntityObjRef& Value) override { return FList->Remove(Value); }
    int32_t Remove(const TEntityObjRef& Value, const TComparer& Cmp) override {
        return FList->Remove(Value, Cmp);
    }
    void Sort() override { FList->Sort(); }
    void Sort(const TComparer& Cmp) override { FList->Sort(Cmp); }
    std::shared_ptr<IListEnumerator<TEntityObjRef>> GetEnumerator() override {
        return FList->Entity_GetEnumerator();
    }
    std::vector<TEntityObjRef> ToArray() override { return FList->Entity_ToArray(); }

private:
    TEntityListRef FList;
};

// An empty item matches no entity. Only the Name part of the entity's name is compared, under
// Unicode folding, so two definitions with the same name count as the same entity even if they are
// separate instances.
bool OfEntity(const TEntityObjRef& Obj, const TQueryEntity& Entity) {
    return Obj && KTStr::Same(Obj->GetEntityDef()->FName, Entity.Name().Name, TStrFold::Unicode);
}

// Both entity lists over their data-object list base. The base's IDataObjList is not the one
// that IEntityObjList brings, so every data-object list operation is restated to serve both.
template <class TBase, class TIntf>
class TEntityListImpl : public TBase, public TIntf {
public:
    using TBase::TBase;
    using typename TBase::TComparer;
    using typename TBase::TListRef;

    // ---- the data-object list, restated
    int32_t GetCount() const override { return TBase::GetCount(); }
    // The TBase qualifier in these overrides turns off virtual dispatch. A plain call would come
    // back to the same override and recurse without end.
    int32_t GetHigh() const override { return TBase::GetHigh(); }
    bool GetIsEmpty() const override { return TBase::GetIsEmpty(); }
    TDataObjRef GetItem(int32_t Index) override { return TBase::GetItem(Index); }
    void SetItem(int32_t Index, const TDataObjRef& Value) override { TBase::SetItem(Index, Value); }
    void Add(const TDataObjRef& Value) override { TBase::Add(Value); }
    void Add(const std::vector<TDataObjRef>& Values) override { TBase::Add(Values); }
    void Add(const TListRef& Other) override { TBase::Add(Other); }
    void Add(const std::vector<TListRef>& Others) override { TBase::Add(Others); }
    void Insert(int32_t Index, const TDataObjRef& Value) override { TBase::Insert(Index, Value); }
    int32_t IndexOf(const TDataObjRef& Value) override { return TBase::IndexOf(Value); }
    int32_t IndexOf(const TDataObjRef& Value, const TComparer& Cmp) override {
        return TBase::IndexOf(Value, Cmp);
    }
    bool Contains(const TDataObjRef& Value) override { return TBase::Contains(Value); }
    bool Contains(const TDataObjRef& Value, const TComparer& Cmp) override {
        return TBase::Contains(Value, Cmp);
    }
    void Clear() override { TBase::Clear(); }
    void Delete(int32_t Index) override { TBase::Delete(Index); }
    void DeleteRange(int32_t Index, int32_t Count) override { TBase::DeleteRange(Index, Count); }
    void DeleteLast() override { TBase::DeleteLast(); }
    int32_t Remove(const TDataObjRef& Value) override { return TBase::Remove(Value); }
    int32_t Remove(const TDataObjRef& Value, const TComparer& Cmp) override {
        return TBase::Remove(Value, Cmp);
    }
    void Sort() override { TBase::Sort(); }
    void Sort(const TComparer& Cmp) override { TBase::Sort(Cmp); }
    std::shared_ptr<IListEnumerator<TDataObjRef>> GetEnumerator() override { return TBase::GetEnumerator(); }
    std::vector<TDataObjRef> ToArray() override { return TBase::ToArray(); }

    void SetState(TDataObjState State) override { TBase::SetState(State); }
    TPropSlice ByField(int32_t FieldIndex) override { return TBase::ByField(FieldIndex); }
    TPropSlice ByField(std::u16string_view FieldName) override { return TBase::ByField(FieldName); }

    int32_t IndexOf(int32_t FieldIndex, const TDataValueArg& Value) override {
        return TBase::IndexOf(FieldIndex, Value);
    }
    int32_t IndexOf(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) override {
        return TBase::IndexOf(FieldIndex, Text, Fold);
    }
    int32_t IndexOf(int32_t FieldIndex, const TPropFilter& Filter) override {
        return TBase::IndexOf(FieldIndex, Filter);
    }
    int32_t IndexOf(std::u16string_view FieldName, const TDataValueArg& Value) override {
        return TBase::IndexOf(FieldName, Value);
    }
    int32_t IndexOf(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) override {
        return TBase::IndexOf(FieldName, Text, Fold);
    }
    int32_t IndexOf(std::u16string_view FieldName, const TPropFilter& Filter) override {
        return TBase::IndexOf(FieldName, Filter);
    }

    TDataObjRef Find(int32_t FieldIndex, const TDataValueArg& Value) override {
        return TBase::Find(FieldIndex, Value);
    }
    TDataObjRef Find(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) override {
        return TBase::Find(FieldIndex, Text, Fold);
    }
    TDataObjRef Find(int32_t FieldIndex, const TPropFilter& Filter) override {
        return TBase::Find(FieldIndex, Filter);
    }
    TDataObjRef Find(std::u16string_view FieldName, const TDataValueArg& Value) override {
        return TBase::Find(FieldName, Value);
    }
    TDataObjRef Find(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) override {
        return TBase::Find(FieldName, Text, Fold);
    }
    TDataObjRef Find(std::u16string_view FieldName, const TPropFilter& Filter) override {
        return TBase::Find(FieldName, Filter);
    }

    bool TryFind(int32_t FieldIndex, const TDataValueArg& Value, TDataObjRef& Obj) override {
        return TBase::TryFind(FieldIndex, Value, Obj);
    }
    bool TryFind(int32_t FieldIndex, std::u16string_view Text, TDataObjRef& Obj, TStrFold Fold) override {
        return TBase::TryFind(FieldIndex, Text, Obj, Fold);
    }
    bool TryFind(int32_t FieldIndex, const TPropFilter& Filter, TDataObjRef& Obj) override {
        return TBase::TryFind(FieldIndex, Filter, Obj);
    }
    bool TryFind(std::u16string_view FieldName, const TDataValueArg& Value, TDataObjRef& Obj) override {
        return TBase::TryFind(FieldName, Value, Obj);
    }
    bool TryFind(std::u16string_view FieldName, std::u16string_view Text, TDataObjRef& Obj,
                 TStrFold Fold) override {
        return TBase::TryFind(FieldName, Text, Obj, Fold);
    }
    bool TryFind(std::u16string_view FieldName, const TPropFilter& Filter, TDataObjRef& Obj) override {
        return TBase::TryFind(FieldName, Filter, Obj);
    }

    TDataObjListRef FindAll(int32_t FieldIndex, const TDataValueArg& Value) override {
        return TBase::FindAll(FieldIndex, Value);
    }
    TDataObjListRef FindAll(int32_t FieldIndex, std::u16string_view Text, TStrFold Fold) override {
        return TBase::FindAll(FieldIndex, Text, Fold);
    }
    TDataObjListRef FindAll(int32_t FieldIndex, const TPropFilter& Filter) override {
        return TBase::FindAll(FieldIndex, Filter);
    }
    TDataObjListRef FindAll(std::u16string_view FieldName, const TDataValueArg& Value) override {
        return TBase::FindAll(FieldName, Value);
    }
    TDataObjListRef FindAll(std::u16string_view FieldName, std::u16string_view Text, TStrFold Fold) override {
        return TBase::FindAll(FieldName, Text, Fold);
    }
    TDataObjListRef FindAll(std::u16string_view FieldName, const TPropFilter& Filter) override {
        return TBase::FindAll(FieldName, Filter);
    }

    // ---- the typed operations
    TEntityObjRef Find(const TQueryEntity& Entity) override {
        TEntityObjRef found;
        // TryFind reports success only with a non-null object, so Find either returns a real
        // object or raises; callers need no null test.
        if (!TryFind(Entity, found))
            RaiseDataLibErrorDetails(u"Find", u"item not found in list", u"Entity = " + Entity.Name().Name);
        return found;
    }
    // Returns the first match in list order and leaves Value untouched when there is none. The
    // search casts each item it passes, so an item of another class ahead of the match raises.
    bool TryFind(const TQueryEntity& Entity, TEntityObjRef& Value) override {
        for (int32_t i = 0; i < GetCount(); ++i) {
            TEntityObjRef item = Entity_GetItem(i);
            if (OfEntity(item, Entity)) {
                Value = std::move(item);
                return true;
            }
        }
        return false;
    }
    // Collects the matching objects themselves, not copies, so a change to an object in the result
    // is also seen through this list.
    TEntityListRef FindAll(const TQueryEntity& Entity) override {
        std::vector<TEntityObjRef> found;
        for (int32_t i = 0; i < GetCount(); ++i) {
            TEntityObjRef item = Entity_GetItem(i);
            if (OfEntity(item, Entity))
                found.push_back(std::move(item));
        }
        // front() below is undefined for an empty vector, and with no match there is no object to
        // supply a definition. The concrete list class decides which kind of empty list is
        // returned.
        if (found.empty())
            return NewEmptyOfKind();
        // The result takes its definition from the first match, so even an untyped list answers
        // with a typed one here.
        return NewTypedEntityObjList(found.front()->GetEntityDef(), found);
    }
    int32_t RemoveAll(const TQueryEntity& Entity) override {
        int32_t removed = 0;
        // Runs from the end because a deletion moves later items down. With matches at 1 and 2,
        // deleting 2 first leaves 1 in place; going upwards, deleting 1 would move the second
        // match to 1 while the loop went on to 2 and missed it.
        for (int32_t i = GetHigh(); i >= 0; --i) {
            if (OfEntity(Entity_GetItem(i), Entity)) {
                Delete(i);
                ++removed;
            }
        }
        return removed;
    }

    TEntityObjRef Entity_GetItem(int32_t Index) override {
        return AsEntityObj(GetItem(Index), u"IEntityObjList.GetItem");
    }
    // AsDataObj selects the data-object overload. Passing Value directly would match this same
    // method again and never end; the other typed forwards below depend on the conversion in the
    // same way.
    void SetItem(int32_t Index, const TEntityObjRef& Value) override { SetItem(Index, AsDataObj(Value)); }
    void Add(const TEntityObjRef& Value) override { Add(AsDataObj(Value)); }
    void Add(const std::vector<TEntityObjRef>& Values) override {
        // Vectors of different pointer types do not convert into each other, so the pointers are
        // converted one by one. The objects stay shared.
        std::vector<TDataObjRef> items(Values.begin(), Values.end());
        Add(items);
    }
    void Add(const TEntityObjListRef& Values) override {
        // A null list adds nothing. ToArray finishes before Add starts, so a list can be given its
        // own view: with 2 items, the array holds those 2 and the list ends with 4, without
        // growing while it is being read.
        if (Values)
            Add(Values->ToArray());
    }
    void Add(const std::vector<TEntityObjListRef>& Values) override {
        // Everything is gathered before the single Add, so a source list that raises while being
        // read leaves this list unchanged. Null lists are skipped.
        std::vector<TDataObjRef> items;
        for (const TEntityObjListRef& list : Values) {
            if (list) {
                for (const TEntityObjRef& item : list->ToArray())
                    items.push_back(AsDataObj(item));
            }
        }
        Add(items);
    }
    void Insert(int32_t Index, const TEntityObjRef& Value) override { Insert(Index, AsDataObj(Value)); }
    int32_t IndexOf(const TEntityObjRef& Value) override { return IndexOf(AsDataObj(Value)); }
    int32_t IndexOf(const TEntityObjRef& Value, const TEntityObjComparer& Cmp) override {
        return IndexOf(AsDataObj(Value), NewEntityComparer(Cmp));
    }
    // A negative index means not found.
    bool Contains(const TEntityObjRef& Value) override { return IndexOf(Value) >= 0; }
    bool Contains(const TEntityObjRef& Value, const TEntityObjComparer& Cmp) override {
        return IndexOf(Value, Cmp) >= 0;
    }
    int32_t Remove(const TEntityObjRef& Value) override { return Remove(AsDataObj(Value)); }
    // Returns the index the object had before removal, or the negative result of IndexOf when
    // nothing matched. Only the first match is removed.
    int32_t Remove(const TEntityObjRef& Value, const TEntityObjComparer& Cmp) override {
        const int32_t index = IndexOf(Value, Cmp);
        if (index >= 0)
            Delete(index);
        return index;
    }
    void Sort(const TEntityObjComparer& Cmp) override { Sort(NewEntityComparer(Cmp)); }
    // Enumerates over a new view, because the list itself is an IList of data objects and the
    // enumerator needs one of entity objects.
    std::shared_ptr<IListEnumerator<TEntityObjRef>> Entity_GetEnumerator() override {
        return std::make_shared<TListEnumerator<TEntityObjRef>>(AsList());
    }
    // Casts every item, so one object of another class makes the whole call raise rather than
    // being left out.
    std::vector<TEntityObjRef> Entity_ToArray() override {
        std::vector<TEntityObjRef> items;
        items.reserve(static_cast<size_t>(GetCount()));
        for (int32_t i = 0; i < GetCount(); ++i)
            items.push_back(Entity_GetItem(i));
        return items;
    }
    // Each call creates a new view. The list keeps no reference to it, so the two do not hold each
    // other alive.
    TEntityObjListRef AsList() override { return std::make_shared<TEntityObjListView>(SelfList()); }

protected:
    // What FindAll answers when nothing matches.
    virtual TEntityListRef NewEmptyOfKind() = 0;

    // Shares ownership with Self() but points at the IEntityObjList part of this object, which is
    // a different base from the one Self() refers to. A shared pointer made from the bare address
    // would start a second reference count and destroy the list twice. The explicit this-> is
    // needed because Self comes from a base that depends on a template parameter.
    TEntityListRef SelfList() { return TEntityListRef(this->Self(), static_cast<IEntityObjList*>(this)); }
};

class TEntityObjList final : public TEntityListImpl<TDataObjListBase, IEntityObjList> {
protected:
    // This list has no definition, so an empty result is untyped too, while a result with matches
    // is typed.
    TEntityListRef NewEmptyOfKind() override { return NewEntityObjList(); }
};

class TTypedEntityObjList final : public TEntityListImpl<TDataObjList, ITypedEntityObjList> {
public:
    // The base receives Rows before FDef is initialised, and virtual calls made while a base is
    // being constructed do not reach this class. NewItem can therefore turn rows into entity
    // objects only after construction.
    TTypedEntityObjList(PEntityDef Def, std::vector<TDataRow> Rows)
        : TEntityListImpl(std::move(Rows)), FDef(*Def) {}

    // The pointer leads into this list, so it is valid only as long as the list lives.
    PEntityDef GetEntityDef() const override { return &FDef; }
    TEntityObjRef NewObj(bool Add) override {
        TEntityObjRef obj = NewEntityObj(&FDef);
        // The parameter Add hides the method of the same name, so this-> is required to reach the
        // method. Without adding, the caller's reference is the only one to the new object.
        if (Add)
            this->Add(obj);
        return obj;
    }

protected:
    // Makes an item from a fetched row; it starts as Existing, whereas NewObj gives an object in
    // state New.
    TDataObjRef NewItem(TDataRow& Row) override { return AsDataObj(NewEntityObjFromRow(&FDef, Row)); }
    TEntityListRef NewEmptyOfKind() override { return NewTypedEntityObjList(&FDef); }

private:
    // Held by value, so the list does not depend on how long the definition passed to the
    // constructor lives.
    TEntityDef FDef;
};

} // namespace

TEntityListRef NewEntityObjList() {
    return std::make_shared<TEntityObjList>();
}

TEntityListRef NewTypedEntityObjList(PEntityDef Def) {
    // The written-out vector type selects the overload that takes rows; a bare pair of braces
    // would fit the overload for entity objects as well.
    return NewTypedEntityObjList(Def, std::vector<TDataRow>{});
}

// Def must not be null, as the list's constructor copies the definition it points to.
TTypedEntityListRef NewTypedEntityObjList(PEntityDef Def, std::vector<TDataRow> Rows) {
    return std::make_shared<TTypedEntityObjList>(Def, std::move(Rows));
}

TEntityListRef NewTypedEntityObjList(PEntityDef Def, const std::vector<TEntityObjRef>& Items) {
    TTypedEntityListRef list = NewTypedEntityObjList(Def, std::vector<TDataRow>{});
    // Adds the given objects themselves, so they keep their state and any stored snapshot instead
    // of being rebuilt from rows.
    list->Add(Items);
    return list;
}

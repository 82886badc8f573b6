// Unit KT.DataSource, part Reader.
// The forward reader of a data source and its loop enumerator.
#include "data/core/KT.DataSource.h"

#include <utility>

// ---- TDataReader ------------------------------------------------------------------------------

TDataReader::TDataReader(std::shared_ptr<IDataReaderImpl> Impl) : FImpl(std::move(Impl)) {
    // Raising here means the destructor never runs for this object, so `CloseQuietly` there can
    // dereference FImpl without a check.
    if (!FImpl)
        RaiseInvalidArgument(u"TDataReader.Create", u"Impl", u"nil");
    FFields = FImpl->GetFields();
    FRow.Init(FImpl->GetRowSize(), FFields);
}

TDataReader::~TDataReader() {
    KTDataSourceDetail::CloseQuietly(*FImpl, u"TDataReader.Destroy");
}

std::shared_ptr<IDataReader> NewDataReader(std::shared_ptr<IDataReaderImpl> Impl) {
    return std::make_shared<TDataReader>(std::move(Impl));
}

// Fetches lazily: an Empty cell counts as not read yet, so a cell that is Null or Set is served
// without asking the implementation again. The accessor keeps a raw pointer into the row's block,
// and Next replaces that block, so do not hold an accessor across Next.
TDataAccessor TDataReader::GetByIndex(int32_t Index) {
    // Raises the row's index and bound errors.
    if (FRow.GetValuePtr(Index)->IsEmpty())
        FImpl->ReadValue(Index, &FRow);
    TDataAccessor accessor;
    accessor.Init(FRow, Index);
    return accessor;
}

TDataAccessor TDataReader::GetByName(std::u16string_view Name) {
    return GetByIndex(FRow.CheckFieldName(u"TDataReader.GetByName", Name));
}

std::shared_ptr<IDataObj> TDataReader::GetAsObject() {
    if (FObj)
        return FObj;
    // Cells nobody asked for are still Empty, so all are fetched before the row is cloned. The
    // object is then kept until Next.
    for (int32_t i = 0; i < FRow.FieldCount(); ++i)
        GetByIndex(i);
    FObj = CloneDataObj(FRow);
    return FObj;
}

void TDataReader::Next() {
    // Without this, GetAsObject would go on answering the previous row.
    FObj.reset();
    FRow.Clear();
    FImpl->Next();
}

TDataReaderEnumerator TDataReader::GetEnumerator() {
    // Needs a reader owned by a shared_ptr, as NewDataReader makes it.
    return TDataReaderEnumerator(shared_from_this());
}

void TDataReader::InspectProps(IInspectWriter& Writer) const {
    Writer.BeginList(u"Fields");
    if (FFields)
        for (const TDataField& field : *FFields)
            Writer.Value(std::u16string_view(field.FName));
    Writer.EndList();
    Writer.Prop(u"Impl", std::shared_ptr<IInterface>(FImpl));
}

// ---- TDataReaderEnumerator --------------------------------------------------------------------

TDataReaderEnumerator::TDataReaderEnumerator(std::shared_ptr<IDataReader> Reader) noexcept
    : FReader(std::move(Reader)) {}

TDataReaderEnumerator::TDataReaderEnumerator(TDataReaderEnumerator&& Other) noexcept
    : FReader(std::move(Other.FReader)), FStarted(Other.FStarted) {}

TDataReaderEnumerator::~TDataReaderEnumerator() {
    // A moved-from enumerator holds no reader, so a loop closes its reader once.
    if (const std::shared_ptr<IDataReader> reader = std::move(FReader))
        KTDataSourceDetail::CloseQuietly(*reader, u"TDataReaderEnumerator.Destroy");
}

bool TDataReaderEnumerator::MoveNext() {
    if (!FReader)
        return false;
    // The reader already stands on its first row, so the first call must not advance. Two rows
    // give True, True after one Next, then False.
    if (!FStarted) {
        FStarted = true;
        return !FReader->GetEOF();
    }
    if (FReader->GetEOF())
        return false;
    FReader->Next();
    return !FReader->GetEOF();
}

#include "data/models/KT.DataModel.h"

#include "base/core/KT.Str.h"

std::u16string QualifierOf(const std::shared_ptr<IDataSource>& DB, std::u16string_view DBName,
                           std::u16string_view DBQualifier) {
    const std::u16string name = DB->GetContext()->GetConfig()->GetSourceName();
    if (KTStr::Same(name, DBName, TStrFold::Unicode))
        return {};
    return std::u16string(DBQualifier);
}

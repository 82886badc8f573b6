#include "data/models/SQLiteSysModel.h"

namespace SQLiteSysMdl {

const std::vector<std::u16string>& TableNames() {
    static const std::vector<std::u16string> names{std::u16string(SchemaTableName),
                                                   std::u16string(SequenceTableName)};
    return names;
}

} // namespace SQLiteSysMdl

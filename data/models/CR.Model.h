#pragma once
// What the table models ask of the data engine about the databases of a connection, and the
// versions of the data layout.
#include "data/engine/CR.Model.Introspection.h"
#include "data/models/CR.Version.h"

// The profile data layout this program writes ("version.dat" of a profile): a stored version below
// it calls for a migration, a stored minimum above it means the program is too old for the data.
inline const TcrVersionRange& ProfileDataVersion() {
    static const TcrVersionRange range{u"8.1.0.0", u"6.5.1.0"};
    return range;
}
// The presentation-document layout, written into row 1 of a document's "info" table.
inline const TcrVersionRange& DocumentDataVersion() {
    static const TcrVersionRange range{u"8.0.7.0", u"6.5.1.0"};
    return range;
}
// Data migrated from a version below this gets its keyword keys rebuilt.
inline const TcrVersion& KeysRebuildVersion() {
    static const TcrVersion version{u"6.8.1.0"};
    return version;
}

#pragma once
// Test helpers for metadata, entity objects and the entity store: field definitions in one line
// each and an in-memory metadata object whose tables the test declares.
#include "base/core/KT.Str.h"
#include "data/core/KT.DataMetadata.h"
#include "data/test/KT.QueryTestSupport.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline TFieldDef FieldDef(std::u16string Name, TFieldKind Kind, TFieldAttrSet Attrs = {},
                          std::u16string DefaultExpr = u"") {
    return TFieldDef{std::move(Name), Kind, u"", Attrs, std::move(DefaultExpr)};
}

// Tables by name (compared without letter case); counts the reads.
class TFakeMetadata : public TMetadataBase {
public:
    static std::shared_ptr<TFakeMetadata> New() { return std::make_shared<TFakeMetadata>(); }

    void AddTable(const std::u16string& Name, std::vector<TFieldDef> Fields) {
        FTables[Name] = std::move(Fields);
    }

    std::u16string GetName() const override { return u"fake.db"; }
    std::vector<std::u16string> GetEntityNames(bool) override {
        std::vector<std::u16string> names;
        for (const auto& table : FTables)
            names.push_back(table.first);
        return names;
    }

    std::atomic<int32_t> Reads{0};
    // Runs inside each read, before the fields are looked up.
    std::function<void(const TQueryEntity&)> OnRead;

protected:
    std::vector<TFieldDef> ReadFieldDefs(const TQueryEntity& Entity) override {
        ++Reads;
        if (OnRead)
            OnRead(Entity);
        const auto found = FTables.find(Entity.Name().Name);
        return found == FTables.end() ? std::vector<TFieldDef>{} : found->second;
    }

private:
    struct TNoCase {
        bool operator()(const std::u16string& A, const std::u16string& B) const {
            return KTStr::Compare(A, B, TStrFold::Unicode) < 0;
        }
    };
    std::map<std::u16string, std::vector<TFieldDef>, TNoCase> FTables;
};

// A table reference as generated table models hold one.
struct TTestTable {
    TEntityRef Ref;
    std::u16string Name;
    explicit TTestTable(std::u16string AName) : Name(std::move(AName)) {}
    TQueryEntity Entity() { return TQueryEntity::Of(Ref, Name); }
};

/*
 * Loads a compiled effect and its description from a transition database and feeds them to the
 * effect transition base class. The effect travels as a magic line followed by JSON, written by
 * EffectToBytes and read back by EffectFromBytes. DoInit reads the description, then the effect
 * blob, and only then lets the base class build the filter from FEffect. DoSetValues needs that
 * filter, so values given before a successful Init are dropped.
 */
#include "render/core/KT.DFXFile.h"

#include "base/core/KT.Format.h"
#include "base/core/KT.Utf8.h"
#include "base/files/KT.FileDirUtils.h"
#include "data/core/KT.QueryBuilder.Queries.h"
#include "data/models/Transition_Model.h"
#include "data/support/KT.PropertySet.DB.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace {

// A magic line first, so that a blob of another program is refused before it is parsed.
constexpr std::string_view EffectMagic = "CRFX1\n";

// Two digits at least, zero padded: index 0 gives "inputs.00" and index 12 gives "inputs.12".
std::u16string InputGroup(int32_t Index) {
    return Format(u"inputs.%.2d", {Index});
}

} // namespace

// The keys and the numeric kinds written here are the stored format that EffectFromBytes reads, so
// renaming a key or renumbering TktEffectVariableKind makes existing databases unreadable or
// wrongly typed. The GLSL must be valid UTF-8, since dump throws on anything else.
TBytes EffectToBytes(const TktCompiledEffect& Effect) {
    nlohmann::json root;
    root["glsl"] = Effect.PixelShaderGLSL;
    auto& variables = root["variables"] = nlohmann::json::array();
    for (const auto& v : Effect.Variables)
        variables.push_back({{"name", KTStr::ToUTF8(v.Name)},
                             {"uniform", KTStr::ToUTF8(v.UniformName)},
                             {"kind", static_cast<int>(v.Kind)}});
    auto& samplers = root["samplers"] = nlohmann::json::array();
    for (const auto& s : Effect.Samplers)
        samplers.push_back({{"name", KTStr::ToUTF8(s.Name)}, {"unit", s.Unit}});
    const std::string text = std::string(EffectMagic) + root.dump();
    return TBytes(text.begin(), text.end());
}

bool EffectFromBytes(const TBytes& Bytes, TktCompiledEffect& Effect) {
    const std::string_view text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    if (!text.starts_with(EffectMagic))
        return false;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is not an
    // object and so fails the next test.
    const auto root = nlohmann::json::parse(text.substr(EffectMagic.size()), nullptr, false);
    if (!root.is_object())
        return false;
    try {
        // Filled locally and moved out only at the end, so a failure halfway leaves the caller's
        // Effect as it was. A missing key or a value of the wrong type throws from at or get and
        // ends in the catch below.
        TktCompiledEffect effect;
        effect.PixelShaderGLSL = root.at("glsl").get<std::string>();
        for (const auto& v : root.at("variables")) {
            const int kind = v.at("kind").get<int>();
            // Checked before the cast, so that a number outside the enumeration never becomes a
            // kind that later switches rely on.
            if (kind < 0 || kind > static_cast<int>(TktEffectVariableKind::evkMatrix))
                return false;
            effect.Variables.push_back({KTStr::FromUTF8(v.at("name").get<std::string>()),
                                        KTStr::FromUTF8(v.at("uniform").get<std::string>()),
                                        static_cast<TktEffectVariableKind>(kind)});
        }
        for (const auto& s : root.at("samplers"))
            effect.Samplers.push_back(
                {KTStr::FromUTF8(s.at("name").get<std::string>()), s.at("unit").get<uint32_t>()});
        Effect = std::move(effect);
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

TktDXDFXFile::TktDXDFXFile(std::shared_ptr<IAppDataAccess> Data, std::u16string FileName)
    : FDataAccess(std::move(Data)), FFileName(std::move(FileName)) {}

std::unique_ptr<TktPropertySet> TktDXDFXFile::CreatePropertySetFromDFXFile(IAppDataAccess& Data,
                                                                           const std::u16string& FileName,
                                                                           bool HeaderOnly) {
    if (!PathExists(FileName))
        return nullptr;
    return CreatePropertySetFromDFXDB(Data.OpenTransition(TFilePath(FileName), TDataOpen::ReadOnly),
                                      HeaderOnly);
}

std::unique_ptr<TktPropertySet>
TktDXDFXFile::CreatePropertySetFromDFXDB(const std::shared_ptr<IDataSource>& DB, bool HeaderOnly) {
    TransitionMdl::info info;
    // The columns are read by position below: 0 rowid, 1 version, 2 uid, 3 title, 4 modified_date.
    // A column added in the middle shifts the indexes after it.
    const auto row = DB->TryFetchOne(SelectFrom(info.Entity())
                                         ->Select(info.rowid())
                                         ->Select(info.version())
                                         ->Select(info.uid())
                                         ->Select(info.title())
                                         ->Select(info.modified_date())
                                         ->Limit(1));
    if (!row)
        return nullptr;
    auto set = std::make_unique<TktPropertySet>(true);
    set->Field(u"version", true, TktFieldType::Int)->SetAsInteger(row->GetByIndex(1).GetAsInteger());
    set->Field(u"uid", true, TktFieldType::Str)->SetAsString(row->GetByIndex(2).GetAsString());
    set->Field(u"title", true, TktFieldType::Str)->SetAsString(row->GetByIndex(3).GetAsString());
    // The stored instant holds the source's local time as it was.
    set->Field(u"modified_date", true, TktFieldType::DateTime)
        ->SetAsDateTimeUTC(TicksToDateTime(row->GetByIndex(4).AsInstantOr(TInstant()).Ticks()));
    // The rowid ties the property rows to this info row. Skipping them keeps a header read to a
    // single query.
    if (!HeaderOnly)
        ReadPropertySetRows(DB, TPropertyBagEntity::Info, row->GetByIndex(0).GetAsInt64(), *set, true);
    return set;
}

// Size is in bytes at four per float: a Float2 takes 2 * 4 = 8 and a Matrix 16 * 4 = 64. Every
// other field type is treated as one float of 4 bytes.
void TktDXDFXFile::FieldTypeToShaderVariableKind(TktFieldType Value, TContextShaderVariableKind& Kind,
                                                 int32_t& Size) {
    switch (Value) {
    case TktFieldType::Float2:
        Kind = TContextShaderVariableKind::Float2;
        Size = 8;
        break;
    case TktFieldType::Matrix:
        Kind = TContextShaderVariableKind::Matrix;
        Size = 64;
        break;
    default:
        Kind = TContextShaderVariableKind::Float;
        Size = 4;
        break;
    }
}

int32_t TktDXDFXFile::DoInit(const std::shared_ptr<IktContext>& Context, int32_t Width, int32_t Height) {
    // Cleared first, so that a second Init does not append to the inputs of the first.
    FInputs.clear();
    try {
        const auto db = FDataAccess->OpenTransition(TFilePath(FFileName), TDataOpen::ReadOnly);
        const auto description = CreatePropertySetFromDFXDB(db, false);
        if (!description)
            return E_UNEXPECTED;
        // Groups are numbered without gaps: the first missing number ends the loop, and later
        // groups are not seen.
        for (int32_t n = 0;; ++n) {
            const TktPropertyValue* group = description->Field(InputGroup(n));
            if (!group || group->FieldType() != TktFieldType::PropSet)
                break;
            TktPropertySet* input = const_cast<TktPropertyValue*>(group)->GetPropSet();
            const TktPropertyValue* name = input->Field(u"fieldname");
            const TktPropertyValue* type = input->Field(u"fieldtype");
            if (!name || !type)
                continue;
            // The index is the position in FInputs, not the group number. If inputs.01 lacks its
            // fieldtype, inputs.00 and inputs.02 get the indexes 0 and 1.
            TContextShaderVariable variable{name->AsString(), TContextShaderVariableKind::Float,
                                            static_cast<int32_t>(FInputs.size()), 0};
            FieldTypeToShaderVariableKind(static_cast<TktFieldType>(type->AsInteger()), variable.Kind,
                                          variable.Size);
            FInputs.push_back(std::move(variable));
        }
        TransitionMdl::info info;
        const auto row = db->TryFetchOne(SelectFrom(info.Entity())->Select(info.data())->Limit(1));
        if (!row || !EffectFromBytes(row->GetByIndex(0).GetAsBytes(), FEffect))
            return E_UNEXPECTED;
    } catch (const std::exception&) {
        // Exceptions from opening or reading the database become an error code here, so the caller
        // of Init sees one kind of failure.
        return E_UNEXPECTED;
    }
    // Must come last: the base class compiles FEffect, which the blob has just filled.
    return TktDXEffectTransition::DoInit(Context, Width, Height);
}

// Replaces the base class's handling: it walks the given values and chooses by their stored field
// type, where the base walks the effect's variables and chooses by their kind. Names the effect
// does not declare are ignored by the filter.
void TktDXDFXFile::DoSetValues(const TktPropertySet& Values) {
    const auto& filter = Filter();
    if (!filter)
        return;
    for (const auto& [name, value] : Values.Dictionary()) {
        if (!value)
            continue;
        switch (value->FieldType()) {
        case TktFieldType::Int:
            filter->SetEffectValue(name, value->AsInteger());
            break;
        case TktFieldType::Numeric:
            // The cast selects the float overload; a plain double would be ambiguous between float
            // and int32_t.
            filter->SetEffectValue(name, static_cast<float>(value->AsDouble()));
            break;
        case TktFieldType::Boolean:
            filter->SetEffectValue(name, int32_t{value->AsBoolean() ? 1 : 0});
            break;
        case TktFieldType::Str: // a float2 input's "x,y"
            filter->SetEffectText(name, value->AsString());
            break;
        default:
            break;
        }
    }
}

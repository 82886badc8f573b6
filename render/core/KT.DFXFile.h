#pragma once
// Transition databases ("*.hlsl.dfx"): one compiled effect source per file, with its uid and title
// in the info row, the source's last-write time, the compiled program in `data` and the groups of
// its description ("properties", "inputs.00" ...) as property rows of that row.
//
// The compiled program is stored as the translated GLSL with the effect's variables and samplers
// (EffectToBytes); a blob that is not of that form fails Init like a missing row.
#include "data/access/CR.Data.App.h"
#include "render/core/KT.DXBase.h"

#include <cstdint>
#include <memory>
#include <string>

// The layout version RefreshFX writes; a database of any other version is rebuilt.
inline constexpr int32_t TransitionDBVersion = 2;

TBytes EffectToBytes(const TktCompiledEffect& Effect);
// False for bytes EffectToBytes did not make (a foreign or damaged database).
bool EffectFromBytes(const TBytes& Bytes, TktCompiledEffect& Effect);

class TktDXDFXFile : public TktDXEffectTransition {
public:
    TktDXDFXFile(std::shared_ptr<IAppDataAccess> Data, std::u16string FileName);

    // nullptr when the file does not exist; otherwise CreatePropertySetFromDFXDB of the opened file.
    static std::unique_ptr<TktPropertySet>
    CreatePropertySetFromDFXFile(IAppDataAccess& Data, const std::u16string& FileName, bool HeaderOnly);
    // "version", "uid", "title", "modified_date" and (unless HeaderOnly) the stored groups of the
    // first info row; nullptr when there is none.
    static std::unique_ptr<TktPropertySet> CreatePropertySetFromDFXDB(const std::shared_ptr<IDataSource>& DB,
                                                                      bool HeaderOnly);
    static void FieldTypeToShaderVariableKind(TktFieldType Value, TContextShaderVariableKind& Kind,
                                              int32_t& Size);

    const std::u16string& FileName() const noexcept { return FFileName; }
    // The inputs of the description as shader variables (name, kind, index; size in Size of each).
    const std::vector<TContextShaderVariable>& InputVariables() const noexcept { return FInputs; }

protected:
    int32_t DoInit(const std::shared_ptr<IktContext>& Context, int32_t Width, int32_t Height) override;
    void DoSetValues(const TktPropertySet& Values) override;

private:
    std::shared_ptr<IAppDataAccess> FDataAccess;
    std::u16string FFileName;
    std::vector<TContextShaderVariable> FInputs;
};

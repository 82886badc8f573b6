#pragma once
// Message alert templates: stored, named messages per alert type in the profile's Alerts
// database, with links to the alert type's tokens that their text uses. Names are unique within an
// alert type under the column's case-insensitive collation.
#include "data/access/CR.Data.Profile.h"
#include "presentation/tokens/CR.AlertTypes.h"
#include "richtext/model/KT.AdvEditAttributes.Para.h"

#include <cstdint>
#include <memory>
#include <string>

class TktTokenData;

class TktAlert {
public:
    int64_t RowID() const noexcept { return FRowID; }
    void SetRowID(int64_t Value) noexcept { FRowID = Value; }
    TktAlertType AlertType() const noexcept { return FAlertType; }
    void SetAlertType(TktAlertType Value) noexcept { FAlertType = Value; }
    const std::u16string& Name() const noexcept { return FName; }
    void SetName(std::u16string Value) { FName = std::move(Value); }
    const std::u16string& RTF() const noexcept { return FRTF; }
    void SetRTF(std::u16string Value) { FRTF = std::move(Value); }
    TktAlertDisplayType DisplayType() const noexcept { return FDisplayType; }
    void SetDisplayType(TktAlertDisplayType Value) noexcept { FDisplayType = Value; }
    TaeParagraphAlignment TextAlignment() const noexcept { return FTextAlignment; }
    void SetTextAlignment(TaeParagraphAlignment Value) noexcept { FTextAlignment = Value; }
    TktAlertEndType ExpirationType() const noexcept { return FExpirationType; }
    void SetExpirationType(TktAlertEndType Value) noexcept { FExpirationType = Value; }
    const std::u16string& EndToken() const noexcept { return FEndToken; }
    void SetEndToken(std::u16string Value) { FEndToken = std::move(Value); }
    int32_t RepeatCount() const noexcept { return FRepeatCount; }
    void SetRepeatCount(int32_t Value) noexcept { FRepeatCount = Value; }
    // A stored enumeration lay outside its range; an ordinary save is refused.
    bool HasUnknownValues() const noexcept { return FHasUnknownValues; }
    void SetHasUnknownValues(bool Value) noexcept { FHasUnknownValues = Value; }

    // ("rowid", "name") of the type's templates by name.
    static std::shared_ptr<IDataObjList>
    GetAlertTemplatesFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, TktAlertType AlertType);
    // The stored template, or a fresh one with a unique name when RowID names none of that type.
    static std::unique_ptr<TktAlert>
    AlertTemplateFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, int64_t RowID,
                        TktAlertType AlertType);
    // Inserts or updates the template and, with TokenData, the links to the stored tokens its text
    // uses; false for a name taken or unknown values not to be overwritten.
    static bool UpdateAlertTemplateInDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                        TktAlert& Alert, TktTokenData* TokenData,
                                        bool CanOverwriteUnknownValues);
    static bool RenameAlertInDB(const std::shared_ptr<IProfileDataAccess>& DataAccess, TktAlertType AlertType,
                                const std::u16string& NewName, int64_t RowID);
    static void DeleteAlertTemplateFromDB(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                          TktAlertType AlertType, int64_t RowID);

private:
    static std::u16string UniqueAlertName(const std::shared_ptr<IDataSource>& DB, TktAlertType AlertType);
    static bool NameIsFree(const std::shared_ptr<IDataSource>& DB, TktAlertType AlertType,
                           const std::u16string& Name, int64_t RowID);

    int64_t FRowID = 0;
    TktAlertType FAlertType = TktAlertType::atLive;
    std::u16string FName;
    std::u16string FRTF;
    TktAlertDisplayType FDisplayType = TktAlertDisplayType::dtScrolling;
    TaeParagraphAlignment FTextAlignment = TaeParagraphAlignment::aepaLeft;
    TktAlertEndType FExpirationType = TktAlertEndType::etDuration;
    std::u16string FEndToken;
    int32_t FRepeatCount = 3;
    bool FHasUnknownValues = false;
};

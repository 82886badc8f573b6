/*
 * Keeps one set of text defaults per hash, so that elements with equal values share an instance.
 * BuildHash folds the listed properties into a number; AddPropSet then swaps the caller's set for
 * the one the table holds under that number and stores it by text style. Replacing or destroying
 * an item goes through ClearPropSet, which removes the table's entry with its last user. The table
 * works under its own lock, while the items take none.
 */
#include "presentation/elements/CR.PresentationsTextDefaults.h"

#include "graphics/helpers/KT.FNVHash.h"

#include <mutex>

using TFT = TktFieldType;

const std::array<TktTextDefaultProperty, 31> TextDefaultProperties = {{
    {u"Font_Name", TFT::Str},
    {u"Font_Size", TFT::Numeric},
    {u"Font_Color", TFT::Int},
    {u"Font_Opacity", TFT::Byte},
    {u"Font_Bold", TFT::Boolean},
    {u"Font_Italic", TFT::Boolean},
    {u"Font_StrikeThrough", TFT::Boolean},
    {u"Font_Underline", TFT::Boolean},
    {u"Font_Superscript", TFT::Boolean},
    {u"Font_Subscript", TFT::Boolean},
    {u"Text_Alignment", TFT::Byte},
    {u"Outline_Enabled", TFT::Boolean},
    {u"Outline_Color", TFT::Int},
    {u"Outline_Size", TFT::Numeric},
    {u"Outline_Join", TFT::Byte},
    {u"Outline_Position", TFT::Byte},
    {u"Outline_Opacity", TFT::Byte},
    {u"Shadow_Enabled", TFT::Boolean},
    {u"Shadow_Color", TFT::Int},
    {u"Shadow_Angle", TFT::Int},
    {u"Shadow_Offset", TFT::Numeric},
    {u"Shadow_Blur", TFT::Numeric},
    {u"Shadow_Opacity", TFT::Byte},
    {u"Text_Alignment", TFT::Byte},
    {u"Indent_Level", TFT::Int},
    {u"Bullet_Type", TFT::Byte},
    {u"Bullet_Text", TFT::Str},
    {u"Left_Margin", TFT::Numeric},
    {u"Right_Margin", TFT::Numeric},
    {u"Top_Margin", TFT::Numeric},
    {u"Bottom_Margin", TFT::Numeric},
}};

// FHash holds what the values were at this call. Build it after the last change and before
// AddPropSet, as a set never hashed is filed under 0.
void TktTextDefaultPropertySet::BuildHash() {
    uint32_t hash = FNVHashInit();
    for (const TktTextDefaultProperty& property : TextDefaultProperties)
        FNVHashUpdateVariant(GetPropertyValue(std::u16string(property.Name), TVariant()), hash);
    FHash = hash;
}

// ---- Hash table -------------------------------------------------------------------------------

namespace {

uint32_t HashOf(const IktTextDefaultPropertySet& Set) {
    const TktTextDefaultPropertySet* object =
        TktInterfaceObjectWrapper<TktTextDefaultPropertySet>::GetObjectSafe(Set);
    return object ? object->Hash() : 0;
}

} // namespace

void TktTextDefaultHashTable::SetPropSet(IktTextDefaultPropertySet& PropertySet) {
    if (!PropertySet)
        return;
    std::lock_guard lock(FLock);
    // Lookup and insertion are one step. On a hit the caller's own reference is replaced by the
    // stored set, without comparing values.
    auto [slot, added] = FSets.try_emplace(HashOf(PropertySet), PropertySet);
    if (!added)
        PropertySet = slot->second;
}

void TktTextDefaultHashTable::ClearPropSet(IktTextDefaultPropertySet& PropertySet) {
    if (!PropertySet)
        return;
    std::lock_guard lock(FLock);
    // Two items sharing a set make a count of 3: the first to clear only drops its reference, the
    // second finds 2 and erases the entry.
    const auto slot = FSets.find(HashOf(PropertySet));
    // Only the table's own set, and only when the caller is its last user besides the table: a
    // set of equal hash that was never shared must not take the shared one away.
    if (slot != FSets.end() && slot->second == PropertySet && PropertySet.use_count() == 2)
        FSets.erase(slot);
    // Dropped under the lock, so that the last two users cannot both count 3 and leave the entry
    // behind.
    PropertySet.reset();
}

int32_t TktTextDefaultHashTable::Count() const {
    std::lock_guard lock(FLock);
    return static_cast<int32_t>(FSets.size());
}

// ---- Items ------------------------------------------------------------------------------------

TktTextDefaultItem::~TktTextDefaultItem() {
    if (Owner && Owner->HashTable())
        Owner->HashTable()->ClearPropSet(PropertySet);
}

IktTextDefaultPropertySet TktTextDefaultItems::CreatePropSet() {
    return std::make_shared<TktInterfaceObjectWrapper<TktTextDefaultPropertySet>>();
}

int64_t TktTextDefaultItems::GetRevision(int32_t TextStyle) const {
    const auto item = FItems.find(TextStyle);
    return item == FItems.end() ? 0 : item->second->Revision;
}

IktTextDefaultPropertySet TktTextDefaultItems::GetPropSet(int32_t TextStyle) const {
    const auto item = FItems.find(TextStyle);
    return item == FItems.end() ? nullptr : item->second->PropertySet;
}

void TktTextDefaultItems::AddPropSet(IktTextDefaultPropertySet& PropertySet, int32_t TextStyle,
                                     int64_t Revision) {
    std::unique_ptr<TktTextDefaultItem>& item = FItems[TextStyle];
    if (!item)
        item = std::make_unique<TktTextDefaultItem>(this);
    if (FHashTable) {
        // Overwriting the old set without this would leave its entry in the table with no user.
        FHashTable->ClearPropSet(item->PropertySet);
        FHashTable->SetPropSet(PropertySet);
    }
    item->Revision = Revision;
    // Stored after SetPropSet, which may have pointed PropertySet at the shared instance.
    item->PropertySet = PropertySet;
}

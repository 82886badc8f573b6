#pragma once
// The members of a collection or of a folder of collections, and the hand-made part of that
// membership. No state: every operation reads or writes the profile's Collections database.
//
// A folder stands for every collection anywhere below it; a collection for itself. The tree is
// walked once per row id, so a row that is its own ancestor still ends the walk.
#include "base/settings/KT.SelectorData.h"
#include "data/access/CR.Data.Profile.h"
#include "data/search/KT.WordKeys.h"

#include <cstdint>
#include <memory>
#include <span>

class TktInt64List;
class TktThread;

class TktCollectionLoader {
public:
    TktCollectionLoader() = delete;

    // Adds the members of DataSource.CollectionID to DataSource.CollectionIDs (kept sorted): by
    // CollectionLoadCtx all of them (rules, plus inclusions, minus exclusions), the inclusions
    // or the exclusions. An abort still adds what was gathered.
    static void LoadCollectionResults(const TktThread* Thread,
                                      const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                      TktDataSourceDataBase& DataSource,
                                      const TktCollectionLoadResultsProc& LoadConditionResults);

    // Each collection of the subtree gains the ids in one list and loses them in the other
    // (un-include and un-exclude only remove them from theirs); AllIDs, when given, drops every
    // id not in it. One transaction; the collections' revision is touched.
    static void IncludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                     int64_t CollectionID, const TktInt64List& IDs,
                                     const TktInt64List* AllIDs, TktLibraryResourceType ResourceType);
    static void IncludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                     int64_t CollectionID, std::span<const int64_t> IDs,
                                     std::span<const int64_t> AllIDs, TktLibraryResourceType ResourceType);
    static void IncludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                     int64_t CollectionID, std::span<const int64_t> IDs,
                                     TktLibraryResourceType ResourceType);
    static void ExcludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                     int64_t CollectionID, const TktInt64List& IDs,
                                     const TktInt64List* AllIDs, TktLibraryResourceType ResourceType);
    static void ExcludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                     int64_t CollectionID, std::span<const int64_t> IDs,
                                     std::span<const int64_t> AllIDs, TktLibraryResourceType ResourceType);
    static void ExcludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                     int64_t CollectionID, std::span<const int64_t> IDs,
                                     TktLibraryResourceType ResourceType);
    static void UnIncludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                       int64_t CollectionID, const TktInt64List& IDs,
                                       const TktInt64List* AllIDs, TktLibraryResourceType ResourceType);
    static void UnIncludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                       int64_t CollectionID, std::span<const int64_t> IDs,
                                       std::span<const int64_t> AllIDs, TktLibraryResourceType ResourceType);
    static void UnIncludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                       int64_t CollectionID, std::span<const int64_t> IDs,
                                       TktLibraryResourceType ResourceType);
    static void UnExcludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                       int64_t CollectionID, const TktInt64List& IDs,
                                       const TktInt64List* AllIDs, TktLibraryResourceType ResourceType);
    static void UnExcludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                       int64_t CollectionID, std::span<const int64_t> IDs,
                                       std::span<const int64_t> AllIDs, TktLibraryResourceType ResourceType);
    static void UnExcludeCollectionIDs(const std::shared_ptr<IProfileDataAccess>& DataAccess,
                                       int64_t CollectionID, std::span<const int64_t> IDs,
                                       TktLibraryResourceType ResourceType);
};

#pragma once
// The active profile, its data access and its revision monitor as one immutable triple, published
// through a versioned cell, so that consumers living longer than one profile never mix the data
// access of one profile with the monitor of another and notice a change with one atomic read.
//
//   TProfileSource source = CRContext::ProfileReader();   // kept by the consumer
//   if (auto context = source.PollForValue(); context && context->Data()) ...
#include "base/profile/CR.Profile.h"
#include "base/synchronization/KT.Cell.h"
#include "data/access/CR.Data.Profile.h"
#include "data/profiles/CR.RevisionMonitor.h"

#include <memory>

class IProfileContext : public virtual IInterface {
public:
    virtual std::shared_ptr<IProfile> Profile() = 0;
    virtual std::shared_ptr<IProfileDataAccess> Data() = 0;
    virtual std::shared_ptr<IRevisionMonitor> Revisions() = 0;
};

// All three are nil in the context published while no profile is active.
class TProfileContext : public IProfileContext {
public:
    TProfileContext(std::shared_ptr<IProfile> AProfile, std::shared_ptr<IProfileDataAccess> ADataAccess,
                    std::shared_ptr<IRevisionMonitor> ARevisions)
        : FProfile(std::move(AProfile)), FData(std::move(ADataAccess)), FRevisions(std::move(ARevisions)) {}

    std::shared_ptr<IProfile> Profile() override { return FProfile; }
    std::shared_ptr<IProfileDataAccess> Data() override { return FData; }
    std::shared_ptr<IRevisionMonitor> Revisions() override { return FRevisions; }

private:
    const std::shared_ptr<IProfile> FProfile;
    const std::shared_ptr<IProfileDataAccess> FData;
    const std::shared_ptr<IRevisionMonitor> FRevisions;
};

std::shared_ptr<IProfileContext> NewProfileContext(std::shared_ptr<IProfile> AProfile,
                                                   std::shared_ptr<IProfileDataAccess> ADataAccess,
                                                   std::shared_ptr<IRevisionMonitor> ARevisions);

using IProfileContextReader = IVersionedCellReader<std::shared_ptr<IProfileContext>>;
using IProfileContextWriter = IVersionedCellWriter<std::shared_ptr<IProfileContext>>;

// One consumer's handle on the published context; a value, copied rather than shared.
struct TProfileSource {
    TCellSource<std::shared_ptr<IProfileContext>> FSource;
    std::shared_ptr<IProfileContext> FValue;

    TProfileSource() = default;
    TProfileSource(std::shared_ptr<IProfileContextReader> Reader) : FSource(std::move(Reader)) {}
    operator std::shared_ptr<IProfileContextReader>() const { return FSource; }

    // The current context, fetched again only after the cell's version moved; nil before the first
    // profile change was published.
    std::shared_ptr<IProfileContext> PollForValue() {
        FSource.Poll(FValue);
        return FValue;
    }
};

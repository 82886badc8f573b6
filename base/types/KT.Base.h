#pragma once
// Start and end of the base library. Programs and test mains hold one TLibraryScope for the
// life of the process; starts and ends are counted, only the first start and last end act.
namespace KT {

void InitLibrary();
void DoneLibrary();

class TLibraryScope {
public:
    TLibraryScope() { InitLibrary(); }
    ~TLibraryScope() { DoneLibrary(); }
    TLibraryScope(const TLibraryScope&) = delete;
    TLibraryScope& operator=(const TLibraryScope&) = delete;
};

} // namespace KT

#pragma once
// A structure store sized for one test, released again afterwards.

#include "store/structure_store.h"

namespace quelvar::testing {

class ScopedStore {
public:
    ScopedStore(int serials, int residues)
    {
        maxSerialNum = serials;
        maxResNum = residues;
        allocate_store();
        for (int r = 1; r <= residues; ++r) ResidueName[r][0] = '\0';  // as the reading pass leaves them
    }
    ~ScopedStore() { release_store(); }
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;
};

}  // namespace quelvar::testing

#include "prediction/backbone_table.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "prediction/peptide_links.h"

namespace quelvar {

void write_backbone_table(std::FILE* out, const StoreTables& store)
{
    const int n = store.maxResNum;
    const std::vector<unsigned char> rows = row_atoms(store.pdb, store.maxSerialNum, n);
    const std::vector<PeptideLink> links = store_links(store);

    std::fputs("residue\tname\tatoms\tamide_hydrogen\tC-N\tbonded\n", out);
    for (int r = 1; r <= n; ++r) {
        const unsigned char bits = rows[static_cast<std::size_t>(r - 1)];
        std::string_view name = store.ResidueName[r];
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        const char* amide = (bits & kRowHasAmideHydrogen) ? "HN" : (bits & kRowHasPdbAmideHydrogen) ? "H" : "none";
        std::fprintf(out, "%d\t%.*s\t%s\t%s\t", r, static_cast<int>(name.size()), name.data(),
                     (bits & kRowHasAtoms) ? "yes" : "no", amide);
        const double length = r >= 2 ? peptide_bond_length(store.backbone(), r) : std::nan("");
        if (std::isnan(length))
            std::fputs("NA", out);
        else
            std::fprintf(out, "%.3f", length);
        const PeptideLink link = links[static_cast<std::size_t>(r - 1)];
        std::fputs(link == PeptideLink::Bonded ? "\tyes\n" : link == PeptideLink::Undecided ? "\tNA\n" : "\tno\n", out);
    }
}

}  // namespace quelvar

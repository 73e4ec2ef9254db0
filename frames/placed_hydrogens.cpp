#include "frames/placed_hydrogens.h"

namespace quelvar::frames {

namespace {

input::Point point(const Coord& c) { return {c.x, c.y, c.z}; }

}  // namespace

void place_frame_hydrogens(const std::vector<FrameHydrogen>& hydrogens, PdbAtom* table, std::vector<int>& absent)
{
    absent.clear();
    for (const FrameHydrogen& hydrogen : hydrogens) {
        input::Point from[4];
        for (int i = 0; i < input::heavy_atom_count(hydrogen.kind); ++i) from[i] = point(table[hydrogen.from[i]].coord);
        if (hydrogen.kind == input::HydrogenKind::Amide && !input::peptide_bonded(from[0], from[1]))
            absent.push_back(hydrogen.serial);
        const input::Point placed = input::place_hydrogen(hydrogen.kind, from);
        table[hydrogen.serial].coord = {input::record_coordinate(placed.x), input::record_coordinate(placed.y),
                                        input::record_coordinate(placed.z)};
    }
}

}  // namespace quelvar::frames

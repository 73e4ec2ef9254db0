// Builds a large synthetic structure from a real one: copies of its ATOM
// records side by side on a three-dimensional grid, numbered on, until the
// requested number of atoms is written.
//
//   tile_structure SOURCE.pdb ATOMS OUTPUT.pdb [GAP]
//
// The source is read up to its first bare TER line, as the program reads it.
// Copies sit on a near-cubic grid whose spacing is the extent of the source
// plus GAP angstrom (default 3) on every axis, so neighbouring copies pack
// against one another like proteins in a crystal. Serial numbers run from 1
// and residue numbers from 1, a new residue number wherever columns 18-27
// change; both go on in hybrid-36 past 99,999 atoms and 9,999 residues (the
// reader decodes it). Atom names, residue names and every column from 55 on
// are kept, so hydrogen naming, prolines and the heavy atoms are those of the
// source. The last copy may be partial.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SourceAtom {
    std::string line;  // without its line feed, padded to 54 columns
    double xyz[3];
    bool newResidue;  // columns 18-27 differ from the line before
};

// A number in a field of width columns: decimal while it fits, then
// hybrid-36 with upper-case, then lower-case digits.
std::string hybrid36(long value, int width)
{
    long decimalLimit = 1, place = 1;
    for (int i = 0; i < width; ++i) decimalLimit *= 10;
    for (int i = 1; i < width; ++i) place *= 36;
    char text[24];
    if (value < decimalLimit) {
        std::snprintf(text, sizeof text, "%*ld", width, value);
        return text;
    }
    long shifted = value - decimalLimit + 10 * place;
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (shifted >= 36 * place) {
        shifted -= 26 * place;
        digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    }
    std::string out(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[shifted % 36];
        shifted /= 36;
    }
    return out;
}

// The ATOM records of path; none when it cannot be opened.
std::vector<SourceAtom> read_source(const char* path)
{
    std::FILE* in = std::fopen(path, "r");
    if (in == nullptr) return {};
    std::vector<SourceAtom> atoms;
    std::string previousKey;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        std::string line(buffer);
        if (line == "TER\n" || line == "TER") break;
        if (line.compare(0, 4, "ATOM") != 0) continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.size() < 54) line.resize(54, ' ');
        SourceAtom atom;
        for (int k = 0; k < 3; ++k) atom.xyz[k] = std::strtod(line.substr(30 + 8 * k, 8).c_str(), nullptr);
        const std::string key = line.substr(17, 10);
        atom.newResidue = atoms.empty() || key != previousKey;
        previousKey = key;
        atom.line = line;
        atoms.push_back(atom);
    }
    std::fclose(in);
    return atoms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: tile_structure SOURCE.pdb ATOMS OUTPUT.pdb [GAP]\n");
        return 1;
    }
    const std::vector<SourceAtom> source = read_source(argv[1]);
    const long target = std::atol(argv[2]);
    const double gap = argc > 4 ? std::atof(argv[4]) : 3.0;
    if (source.empty() || target < 1) {
        std::fprintf(stderr, "tile_structure: %s cannot be read or has no ATOM records, or no atoms requested\n",
                     argv[1]);
        return 1;
    }

    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const SourceAtom& atom : source)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], atom.xyz[k]);
            hi[k] = std::max(hi[k], atom.xyz[k]);
        }
    double spacing[3];
    for (int k = 0; k < 3; ++k) spacing[k] = hi[k] - lo[k] + gap;

    const long copies = (target + static_cast<long>(source.size()) - 1) / static_cast<long>(source.size());
    const long side = std::max(1L, static_cast<long>(std::ceil(std::cbrt(static_cast<double>(copies)) - 1e-9)));

    std::FILE* out = std::fopen(argv[3], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "tile_structure: cannot create %s\n", argv[3]);
        return 1;
    }
    long serial = 0, residue = 0;
    for (long copy = 0; serial < target; ++copy) {
        const long cell[3] = {copy % side, copy / side % side, copy / (side * side)};
        for (const SourceAtom& atom : source) {
            if (serial == target) break;
            ++serial;
            if (atom.newResidue) ++residue;
            char coords[32];
            double xyz[3];
            for (int k = 0; k < 3; ++k) xyz[k] = atom.xyz[k] - lo[k] + static_cast<double>(cell[k]) * spacing[k];
            std::snprintf(coords, sizeof coords, "%8.3f%8.3f%8.3f", xyz[0], xyz[1], xyz[2]);
            const std::string& line = atom.line;
            std::fprintf(out, "ATOM  %s %s%s%s   %s%s\n", hybrid36(serial, 5).c_str(), line.substr(12, 10).c_str(),
                         hybrid36(residue, 4).c_str(), line.substr(26, 1).c_str(), coords, line.substr(54).c_str());
        }
    }
    std::fputs("END\n", out);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "tile_structure: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

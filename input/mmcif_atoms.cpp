// The ATOM rows of an mmCIF _atom_site table, turned into the columns of
// PDB ATOM records as the PDB format writes the same structure.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include <gemmi/cif.hpp>

#include "input/atom_records.h"
#include "support/failure.h"
#include "support/messages.h"

namespace quelvar::input {

namespace cif = gemmi::cif;

namespace {

[[noreturn]] void fail(const char* path, const std::string& reason)
{
    quelvar::fail(FailureKind::Input, messages::kErrorLine, path, reason.c_str());
}

// Columns of the table, in the order of the tags given to find().
enum Column : int {
    kX,
    kY,
    kZ,
    kGroup,
    kId,
    kAuthAtom,
    kLabelAtom,
    kAuthComp,
    kLabelComp,
    kAuthSeq,
    kLabelSeq,
    kAuthAsym,
    kLabelAsym,
    kAltId,
    kInsCode,
    kModel,
    kTypeSymbol,
    kOccupancy,
    kBFactor,
};

const std::vector<std::string>& atom_site_tags()
{
    static const std::vector<std::string> tags = {"Cartn_x",
                                                  "Cartn_y",
                                                  "Cartn_z",
                                                  "?group_PDB",
                                                  "?id",
                                                  "?auth_atom_id",
                                                  "?label_atom_id",
                                                  "?auth_comp_id",
                                                  "?label_comp_id",
                                                  "?auth_seq_id",
                                                  "?label_seq_id",
                                                  "?auth_asym_id",
                                                  "?label_asym_id",
                                                  "?label_alt_id",
                                                  "?pdbx_PDB_ins_code",
                                                  "?pdbx_PDB_model_num",
                                                  "?type_symbol",
                                                  "?occupancy",
                                                  "?B_iso_or_equiv"};
    return tags;
}

// The value of a column, unquoted; "" when the column is absent or the
// value is null ('?' or '.').
std::string value_of(const cif::Table::Row& row, int column)
{
    return row.has(static_cast<std::size_t>(column)) ? cif::as_string(row[static_cast<std::size_t>(column)])
                                                     : std::string();
}

// The author's value, or the label value where the author's column is
// absent or its value null ('?' or '.'). An empty quoted value ('') is a
// value: the blank chain identifier of a PDB file is written so.
std::string author_or_label(const cif::Table::Row& row, int author, int label)
{
    const auto column = static_cast<std::size_t>(author);
    if (row.has(column) && !cif::is_null(row[column])) return cif::as_string(row[column]);
    return value_of(row, label);
}

// An integer, or fallback when the text holds none.
long long integer_of(const std::string& text, long long fallback)
{
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' ? value : fallback;
}

// Decimal text: an optional sign, digits with at most one point. Returns
// the number of digits after the point, or -1 for other text.
int plain_decimal_places(const std::string& text)
{
    std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    int digits = 0, places = -1;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
            if (places >= 0) ++places;
        } else if (text[i] == '.' && places < 0) {
            places = 0;
        } else {
            return -1;
        }
    }
    if (digits == 0) return -1;
    return places < 0 ? 0 : places;
}

// A coordinate in the eight columns of the PDB format. A value written
// with at most three decimals is written %8.3f, which keeps its digits
// exactly (as the PDB format of the same structure holds it); other text
// that fits is copied as it stands, so the reading converts the file's own
// digits; what does not fit is rounded to three decimals.
void write_coordinate(const std::string& text, char* out)
{
    std::memset(out, ' ', 8);
    if (text.empty()) return;
    char buffer[64];
    const int places = plain_decimal_places(text);
    if (places >= 0 && places <= 3) {
        const int length = std::snprintf(buffer, sizeof buffer, "%8.3f", std::strtod(text.c_str(), nullptr));
        if (length == 8) {
            std::memcpy(out, buffer, 8);
            return;
        }
    }
    if (text.size() <= 8) {
        std::memcpy(out + 8 - text.size(), text.data(), text.size());
        return;
    }
    const double value = std::strtod(text.c_str(), nullptr);
    int length = std::snprintf(buffer, sizeof buffer, "%8.3f", value);
    if (length != 8) length = std::snprintf(buffer, sizeof buffer, "%8.1e", value);
    if (length == 8) std::memcpy(out, buffer, 8);
}

// Occupancy or temperature factor, %6.2f; blank when absent or too wide.
void write_six_columns(const std::string& text, char* out)
{
    std::memset(out, ' ', 6);
    if (text.empty()) return;
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%6.2f", std::strtod(text.c_str(), nullptr));
    if (length == 6) std::memcpy(out, buffer, 6);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The ATOM rows of the first block with an _atom_site table. On failure,
// failure holds the reason: no block with the table, or a number that does
// not fit the PDB's columns.
void read_atom_site(std::string_view text, const char* path, std::vector<AtomRecord>& atoms, std::string& failure)
{
    cif::Document document = cif::read_memory(text.data(), text.size(), path);

    for (cif::Block& block : document.blocks) {
        cif::Table table = block.find("_atom_site.", atom_site_tags());
        if (!table.ok()) continue;

        // Serial numbers: the file's ids. In the PDB format every model
        // numbers its atoms anew, while mmCIF ids usually run on through
        // all models; each later model is shifted so that it starts where
        // the first one does, so that, as in a PDB file, the atoms of each
        // model take the places of those of the model before.
        std::vector<std::pair<long long, long long>> modelOffsets;  // model number, shift
        long long firstModelStart = 0;
        const std::size_t rows = table.length();
        atoms.reserve(atoms.size() + rows);
        for (std::size_t r = 0; r < rows; ++r) {
            const cif::Table::Row row = table[static_cast<int>(r)];
            const long long id = integer_of(value_of(row, kId), static_cast<long long>(r) + 1);
            const long long model = integer_of(value_of(row, kModel), 1);
            long long shift = 0;
            bool known = false;
            if (!modelOffsets.empty() && modelOffsets.back().first == model) {
                shift = modelOffsets.back().second;
                known = true;
            }
            for (std::size_t m = 0; !known && m < modelOffsets.size(); ++m)
                if (modelOffsets[m].first == model) {
                    shift = modelOffsets[m].second;
                    known = true;
                }
            if (!known) {
                if (modelOffsets.empty()) firstModelStart = id;
                shift = id - firstModelStart;
                modelOffsets.emplace_back(model, shift);
            }

            if (row.has(kGroup) && value_of(row, kGroup) != "ATOM") continue;

            AtomRecord& atom = atoms.emplace_back();
            atom.model = static_cast<int>(model);
            const long long serial = id - shift;
            if (!format_hybrid36(serial, 5, atom.serial)) {
                failure = messages::format(messages::kSerialTooLarge, serial);
                return;
            }

            const std::string element = value_of(row, kTypeSymbol);
            place_atom_name(author_or_label(row, kAuthAtom, kLabelAtom), element, atom.name);
            atom.element[0] = atom.element[1] = ' ';
            if (element.size() == 1) atom.element[1] = upper(element[0]);
            if (element.size() == 2) atom.element[0] = upper(element[0]), atom.element[1] = upper(element[1]);

            // Residue name right-justified in columns 18-20, a four-letter
            // one in 18-21; the chain in column 22, a two-character one in
            // 21-22 when the name leaves column 21 free.
            std::memset(atom.residue, ' ', 5);
            const std::string resName = author_or_label(row, kAuthComp, kLabelComp);
            if (resName.size() <= 3)
                std::memcpy(atom.residue + 3 - resName.size(), resName.data(), resName.size());
            else
                std::memcpy(atom.residue, resName.data(), 4);
            atom.chain = author_or_label(row, kAuthAsym, kLabelAsym);
            if (atom.chain.empty()) atom.chain.assign(1, ' ');
            if (atom.chain.size() == 2 && resName.size() <= 3)
                std::memcpy(atom.residue + 3, atom.chain.data(), 2);
            else
                atom.residue[4] = atom.chain[0];

            long long resNum = integer_of(value_of(row, kAuthSeq), 0);
            if (value_of(row, kAuthSeq).empty()) resNum = integer_of(value_of(row, kLabelSeq), 0);
            // Numbers below -999 mean the same as any below 1 (no row of
            // their own) and are written as the lowest that fits.
            if (resNum < -999) resNum = -999;
            if (!format_hybrid36(resNum, 4, atom.resNum)) {
                failure = messages::format(messages::kResidueNumberTooLarge, resNum);
                return;
            }

            const std::string altloc = value_of(row, kAltId);
            atom.altloc = altloc.empty() ? ' ' : altloc[0];
            const std::string icode = value_of(row, kInsCode);
            atom.icode = icode.empty() ? ' ' : icode[0];

            write_coordinate(value_of(row, kX), atom.coords);
            write_coordinate(value_of(row, kY), atom.coords + 8);
            write_coordinate(value_of(row, kZ), atom.coords + 16);
            write_six_columns(value_of(row, kOccupancy), atom.occupancyB);
            write_six_columns(value_of(row, kBFactor), atom.occupancyB + 6);
        }
        return;
    }
    failure = messages::kMmcifNoAtomSite;
}

}  // namespace

void parse_mmcif_atoms(std::string_view text, const char* path, std::vector<AtomRecord>& atoms)
{
    // gemmi reports what it cannot parse by exceptions; they are turned into
    // the one-line failure here, outside the handler.
    std::string failure;
    try {
        read_atom_site(text, path, atoms, failure);
    } catch (const std::exception& exception) {
        const std::string reason = exception.what();
        failure = messages::format(messages::kMmcifUnreadable, reason.substr(0, reason.find('\n')).c_str());
    }
    if (!failure.empty()) fail(path, failure);
}

}  // namespace quelvar::input

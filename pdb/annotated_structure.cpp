#include "pdb/annotated_structure.h"

#include <cmath>
#include <memory>

#include "pdb/pdb_fields.h"
#include "pdb/pdb_line_reader.h"

namespace quelvar {

namespace {

constexpr std::size_t kResNumColumn = 22;  // columns 23-26, from 0
constexpr int kResNumWidth = 4;
constexpr std::size_t kTemperatureColumn = 60;  // columns 61-66, from 0
constexpr std::size_t kTemperatureWidth = 6;

bool is_hetatm_line(std::string_view piece) { return piece.substr(0, 6) == "HETATM"; }

// The lines of records, each without its line feed.
std::vector<std::string_view> record_lines(std::string_view records)
{
    std::vector<std::string_view> lines;
    while (!records.empty()) {
        const std::size_t end = records.find('\n');
        lines.push_back(records.substr(0, end));
        if (end == std::string_view::npos) break;
        records.remove_prefix(end + 1);
    }
    return lines;
}

// A field of a padded record, without the blanks around it.
std::string field(const PaddedRecord& record, std::size_t first, std::size_t width)
{
    std::string text(record.column + first, width);
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// A CIF value: '.' for an empty one, quoted where CIF needs quotes.
std::string cif_value(const std::string& text)
{
    if (text.empty()) return ".";
    const bool plain = text.find_first_of(" \t'\"") == std::string::npos && text[0] != '_' && text[0] != '#' &&
                       text[0] != '$' && text[0] != '[' && text[0] != ';' && text != "." && text != "?";
    if (plain) return text;
    return text.find('\'') == std::string::npos ? "'" + text + "'" : "\"" + text + "\"";
}

}  // namespace

double record_value(std::string_view record, const RowValues& values)
{
    const PaddedRecord padded = pad_record(record.data(), record.size());
    const int row = read_int_field(padded.column + kResNumColumn, kResNumWidth);
    if (row < 1 || static_cast<std::size_t>(row) >= values.size()) return 0.0;
    const double value = values[static_cast<std::size_t>(row)];
    return std::isfinite(value) ? value : 0.0;
}

std::string with_temperature_factor(std::string_view line, double value)
{
    std::string_view ending;
    if (line.ends_with("\r\n"))
        ending = "\r\n";
    else if (line.ends_with('\n'))
        ending = "\n";
    std::string text(line.substr(0, line.size() - ending.size()));
    if (text.size() < kTemperatureColumn + kTemperatureWidth) text.resize(kTemperatureColumn + kTemperatureWidth, ' ');
    char field[32];
    std::snprintf(field, sizeof field, "%6.2f", value);
    text.replace(kTemperatureColumn, kTemperatureWidth, field, kTemperatureWidth);
    text += ending;
    return text;
}

bool copy_annotated_lines(const Source& source, std::FILE* out, const RowValues& values)
{
    const std::unique_ptr<PdbInput> input = source.open();
    if (input == nullptr) return false;
    PdbLineReader reader(*input);
    std::string_view piece;
    while (reader.next(piece)) {
        if (is_bare_ter_line(piece)) break;
        if (is_atom_line(piece) || is_hetatm_line(piece)) {
            const std::string line =
                with_temperature_factor(piece, is_atom_line(piece) ? record_value(piece, values) : 0.0);
            std::fwrite(line.data(), 1, line.size(), out);
        } else {
            std::fwrite(piece.data(), 1, piece.size(), out);
        }
    }
    return true;
}

void write_annotated_records(std::FILE* out, std::string_view records, const std::vector<std::size_t>& modelStarts,
                             const RowValues& values)
{
    const std::vector<std::string_view> lines = record_lines(records);
    const bool models = modelStarts.size() > 1;
    std::size_t model = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (models && model < modelStarts.size() && modelStarts[model] == i) {
            if (model > 0) std::fputs("ENDMDL\n", out);
            std::fprintf(out, "MODEL     %4zu\n", ++model);
        }
        const std::string line = with_temperature_factor(lines[i], record_value(lines[i], values));
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
    }
    if (models) std::fputs("ENDMDL\n", out);
    std::fputs("END\n", out);
}

void write_annotated_mmcif(std::FILE* out, std::string_view records, const std::vector<std::size_t>& modelStarts,
                           const RowValues& values, const std::string& dataName)
{
    std::fprintf(out, "data_%s\n#\nloop_\n", dataName.c_str());
    for (const char* column :
         {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id",
          "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv",
          "auth_seq_id", "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num"})
        std::fprintf(out, "_atom_site.%s\n", column);
    const std::vector<std::string_view> lines = record_lines(records);
    std::size_t model = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        while (model < modelStarts.size() && modelStarts[model] <= i) ++model;
        const PaddedRecord record = pad_record(lines[i].data(), lines[i].size());
        const std::string serial = std::to_string(read_int_field(record.column + 6, 5));
        const std::string number = std::to_string(read_int_field(record.column + kResNumColumn, kResNumWidth));
        const std::string name = cif_value(field(record, 12, 4));
        const std::string residue = cif_value(field(record, 17, 4));
        const std::string chain = cif_value(field(record, 21, 1));
        const std::string element = cif_value(field(record, 76, 2));
        const std::string altloc = cif_value(field(record, 16, 1));
        const std::string icode = field(record, 26, 1).empty() ? "?" : cif_value(field(record, 26, 1));
        const std::string occupancy = field(record, 54, 6);
        std::fprintf(out, "ATOM %s %s %s %s %s %s %s %s %s %s %s %s %.3f %s %s %s %s %zu\n", serial.c_str(),
                     element.c_str(), name.c_str(), altloc.c_str(), residue.c_str(), chain.c_str(), number.c_str(),
                     icode.c_str(), cif_value(field(record, 30, 8)).c_str(), cif_value(field(record, 38, 8)).c_str(),
                     cif_value(field(record, 46, 8)).c_str(), occupancy.empty() ? "1.00" : occupancy.c_str(),
                     record_value(lines[i], values), number.c_str(), residue.c_str(), chain.c_str(), name.c_str(),
                     model == 0 ? std::size_t{1} : model);
    }
    std::fputs("#\n", out);
}

}  // namespace quelvar

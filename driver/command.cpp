#include "driver/command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/warning_scan.h"
#include "input/input_format.h"
#include "input/structure_records.h"
#include "input/structure_warnings.h"
#include "pdb/annotated_structure.h"
#include "pdb/pdb_input.h"
#include "pdb/read_pdb.h"
#include "prediction/row_values.h"
#include "support/end_run.h"
#include "support/error_reports.h"
#include "support/messages.h"

#ifndef QUELVAR_VERSION
#error "QUELVAR_VERSION must come from the build (CMake's project version)"
#endif

namespace quelvar {

namespace {

// The output folder must exist before anything is read, so that a typo
// costs no run and leaves no file behind.
void require_output_folder(const std::string& folder)
{
    if (folder.empty()) return;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        std::fprintf(stderr, messages::kNoOutputFolder, folder.c_str());
        end_run(1);
    }
    if (!S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, messages::kOutputFolderNotAFolder, folder.c_str());
        end_run(1);
    }
}

// After a successful run only: a failed run has said what went wrong.
void print_warnings(const std::string& file, const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        std::fprintf(stderr, messages::kWarningLine, file.c_str(), warning.c_str());
}

}  // namespace

int run_command(const CommandLine& command)
{
    switch (command.action) {
        case CommandLine::Action::Help:
            std::fputs(messages::kHelp, stdout);
            return 0;
        case CommandLine::Action::Version:
            std::printf(messages::kVersion, QUELVAR_VERSION);
            return 0;
        case CommandLine::Action::NoFile:
            std::fputs(messages::kUsage, stderr);
            return 1;
        case CommandLine::Action::Misused:
            std::fprintf(stderr, messages::kMisuseLine, command.misuse.c_str());
            return 2;
        case CommandLine::Action::Run:
            break;
    }

    require_output_folder(command.outputFolder);
    // Standard input is read once, into memory, by the first pass that opens it.
    const std::string path = command.file == "-" ? "/dev/stdin" : command.file;

    RunOptions run;
    run.path = path.c_str();
    run.outputFolder = command.outputFolder.empty() ? nullptr : command.outputFolder.c_str();
    run.karplus = command.karplus;
    RowValues annotation;
    if (!command.annotate.empty())
        run.inspectTables = [&](const CouplingRows& rows, const float* s2) {
            annotation = quantity_row_values(command.annotateQuantity, rows, s2, command.karplus);
        };

    // The classic run reads the file itself; only a selection option or an
    // mmCIF file goes through the input layer's records.
    const bool mmcif = detect_file_format(path.c_str()) == InputFormat::Mmcif;
    const bool selected = command.selectionGiven || command.selection.any() || mmcif;
    if (selected) {
        SelectedStructure structure = select_structure(path.c_str(), command.selection);
        serve_text(path.c_str(), structure.records);
        run_structure(run);
        if (!command.writeInput.empty())
            write_output_file(command.writeInput.c_str(), [&](std::FILE* out) {
                std::fwrite(structure.records.data(), 1, structure.records.size(), out);
            });
        if (!command.annotate.empty())
            write_output_file(command.annotate.c_str(), [&](std::FILE* out) {
                if (mmcif)
                    write_annotated_mmcif(out, structure.records, structure.modelStarts, annotation, "annotated");
                else
                    write_annotated_records(out, structure.records, structure.modelStarts, annotation);
            });
        withdraw_text(path.c_str());
        if (!command.quiet) print_warnings(command.file, selected_structure_warnings(structure, command.selection));
    } else {
        std::optional<WarningScan> scan;
        if (!command.quiet) scan.emplace(path);
        run_structure(run);
        if (!command.writeInput.empty())
            write_output_file(command.writeInput.c_str(), [&](std::FILE* out) { copy_atom_lines(path.c_str(), out); });
        if (!command.annotate.empty())
            write_output_file(command.annotate.c_str(),
                              [&](std::FILE* out) { copy_annotated_lines(path.c_str(), out, annotation); });
        if (scan) print_warnings(command.file, scan->warnings());
    }
    return 0;
}

}  // namespace quelvar

#pragma once
// Every text the program prints, in one place. The texts of the original
// program are kept exactly, spelling included ("errror"), as are the ones
// without a final line feed: scripts match them as they stand. The README's
// table of messages is checked against this file by a test.
//
// printf formats: %s is a path unless said otherwise.

#include <string>

namespace quelvar::messages {

// A message filled in with printf's rules.
[[gnu::format(printf, 1, 2)]] std::string format(const char* format, ...);

// File names of the two tables.
inline constexpr char kCouplingTableFile[] = "Jc_pred.tab";
inline constexpr char kOrderParameterFile[] = "order_parameters.out";

// Usage text of a run without an argument.
inline constexpr char kUsage[] = "INFO: pdb format input required!\nex.)\n> Quelvar 1ubq.pdb\n";

// The three reading passes failing to open the input. The first names the
// source file and line of the failing open.
inline constexpr char kOpenFailedFirstPass[] = "ERROR> %s (line %d): Error opening pdb file.\n";
inline constexpr char kOpenFailedSecondPass[] = "Error opening pdb file.";
inline constexpr char kOpenFailedThirdPass[] = "Error opening file.";
// The second line of a failed open: the path and the system's reason.
inline constexpr char kOpenFailedReason[] = "ERROR> %s: %s\n";

// Reading.
inline constexpr char kReadError[] = "ERROR> %s: read error: %s\n";            // path, reason
inline constexpr char kCorruptGzip[] = "corrupt or truncated gzip data (%s)";  // zlib's reason
inline constexpr char kStreamTooLarge[] =
    "ERROR> %s: input that is not a regular file is limited to %zu bytes; save it to a file first.\n";
inline constexpr char kNoUsableSerial[] =
    "ERROR> %s: no ATOM record with a serial number of at least 1 before the end of the file or a bare TER line.\n";
inline constexpr char kNoUsableResidue[] = "ERROR> %s: no ATOM record with a residue number of at least 1.\n";
inline constexpr char kFileChanged[] = "ERROR> %s: the file changed while it was being read.\n";

// Three-line reports: a first line, the message, and the last line.
inline constexpr char kRuntimeErrorFirst[] = "run-time error...\n";
inline constexpr char kMissingFileFirst[] = "run-time errror...\n";
inline constexpr char kMissingFile[] = "'%s' - There is no such file!\n";
inline constexpr char kWriteFailed[] = "Error writing file '%s'.";
inline constexpr char kAllocationFirst[] = "Numerical Recipes run-time error...\n";
inline constexpr char kExiting[] = "...now exiting to system...\n";

// Allocation failures: the store's records, then the support library.
inline constexpr char kRecordAllocationFailed[] = "allocation failure in ivector\n";
inline constexpr char kVectorFailed[] = "allocation failure in vector()";
inline constexpr char kMatrixRowsFailed[] = "allocation failure 1 in matrix()";
inline constexpr char kMatrixElementsFailed[] = "allocation failure 2 in matrix()";
inline constexpr char kIvectorFailed[] = "allocation failure in ivector()";
inline constexpr char kCvectorFailed[] = "allocation failure in cvector()";
inline constexpr char kLvectorFailed[] = "allocation failure in lvector()";
inline constexpr char kDvectorFailed[] = "allocation failure in dvector()";
inline constexpr char kSubmatrixFailed[] = "allocation failure in submatrix()";
inline constexpr char kConvertMatrixFailed[] = "allocation failure in convert_matrix()";
inline constexpr char kF3tensorFailed1[] = "allocation failure 1 in f3tensor()";
inline constexpr char kF3tensorFailed2[] = "allocation failure 2 in f3tensor()";
inline constexpr char kF3tensorFailed3[] = "allocation failure 3 in f3tensor()";

// The command line (beyond the classic run).
inline constexpr char kHelp[] =
    "Usage: Quelvar [OPTION]... FILE\n"
    "Predicts the backbone torsions phi, psi, omega and theta, five scalar couplings\n"
    "(Jc_pred.tab) and contact-model order parameters S2 (order_parameters.out) of\n"
    "the protein in FILE: PDB or mmCIF, plain or gzip-compressed; - is standard input.\n"
    "\n"
    "  -o, --output-dir DIR    write both tables into DIR (which must exist) instead\n"
    "                          of the working directory\n"
    "      --model N           only MODEL N (default: every model is read and the\n"
    "                          last one's coordinates are used)\n"
    "      --chain ID          rows only for chain ID; the other chains stay in the\n"
    "                          structure as contact partners of S2\n"
    "      --protein-only      leave out everything that is not an amino acid\n"
    "                          (water, ions, lipids, nucleic acids)\n"
    "      --hydrogen-names pdb|classic\n"
    "                          pdb: the current PDB names (H, HA2/HA3) are the amide\n"
    "                          hydrogen and glycine's alpha hydrogens; classic (the\n"
    "                          default): only HN and HA1/HA2 are\n"
    "      --write-input FILE  also write the ATOM records the run read, as a PDB file\n"
    "  -q, --quiet             no warnings\n"
    "  -h, --help              this text\n"
    "  -V, --version           the version\n"
    "\n"
    "Without an option other than -o, -q and --write-input, a PDB file is read as\n"
    "it stands: every ATOM record up to a bare TER line. Any selection option, or\n"
    "mmCIF input, reads every ATOM record, keeps the first alternate location, and\n"
    "applies the options. Warnings (WARNING> ...) name what a table cannot mean.\n"
    "Exit status: 0 success, 1 a failed run, 2 a misused command line.\n";
inline constexpr char kVersion[] = "Quelvar %s\n";  // the version
inline constexpr char kMisuseLine[] = "Quelvar: %s\nTry 'Quelvar --help' for more information.\n";
inline constexpr char kMisuseUnknownOption[] = "unknown option '%s'";
inline constexpr char kMisuseMissingValue[] = "option '%s' needs a value";
inline constexpr char kMisuseUnexpectedValue[] = "option '%s' takes no value";
inline constexpr char kMisuseBadValue[] = "invalid value '%s' of option '%s'";
inline constexpr char kMisuseTwoFiles[] = "one structure file only: '%s' is a second one";
inline constexpr char kNoOutputFolder[] = "ERROR> %s: the output folder does not exist\n";
inline constexpr char kOutputFolderNotAFolder[] = "ERROR> %s: the output folder is not a folder\n";
inline constexpr char kWarningLine[] = "WARNING> %s: %s\n";  // path, warning

// The library's check of a configuration-file argument.
inline constexpr char kConfigurationFileRequired[] = "Eine Konfigurationsdatei muss angegeben werden!";

}  // namespace quelvar::messages

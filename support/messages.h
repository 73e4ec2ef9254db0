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

// The library's check of a configuration-file argument.
inline constexpr char kConfigurationFileRequired[] = "Eine Konfigurationsdatei muss angegeben werden!";

}  // namespace quelvar::messages

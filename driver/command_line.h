#pragma once
// The command line of Quelvar: options and the structure file, in any
// order; "--" ends the options. `Quelvar FILE` alone is the classic run.

#include <optional>
#include <string>
#include <vector>

#include "input/selection.h"
#include "prediction/karplus.h"

namespace quelvar {

struct CommandLine {
    enum class Action {
        Run,      // run on file
        Help,     // usage on standard output, status 0
        Version,  // "Quelvar VERSION" on standard output, status 0
        NoFile,   // the program's usage text on standard error, status 1
        Misused,  // misuse (why) and a hint on standard error, status 2
    };
    Action action = Action::NoFile;
    std::string misuse;  // what was wrong, for Misused

    std::string file;           // as given; "-" is standard input
    std::string outputFolder;   // -o: empty means the working directory
    std::string writeInput;     // --write-input: empty means none
    std::string writeBackbone;  // --write-backbone: empty means none
    bool quiet = false;         // -q: no warnings
    // --karplus: the 3J(HN,HA) relation of column 1; null: the program's own.
    const KarplusRelation* karplus = nullptr;
    std::string annotate;                 // --annotate: the structure with a quantity as B-factor; empty: none
    std::string annotateQuantity = "S2";  // --annotate-quantity
    Selection selection;
    // Whether a selection option was given, even one that keeps the default
    // (--hydrogen-names classic): any of them reads the file through the
    // input layer.
    bool selectionGiven = false;
};

CommandLine parse_command_line(int argc, const char* const* argv);

// The text of --help.
std::string usage_text();

}  // namespace quelvar

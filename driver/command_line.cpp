#include "driver/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "prediction/row_values.h"
#include "support/messages.h"

namespace quelvar {

namespace {

// A whole decimal number that fits an int, with an optional sign.
std::optional<int> parse_int(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX || end == text.c_str())
        return std::nullopt;
    return static_cast<int>(value);
}

class Parser {
public:
    Parser(int argc, const char* const* argv) : args_(argv + 1, argv + argc) {}

    CommandLine parse()
    {
        bool optionsEnded = false;
        int files = 0;
        for (next_ = 0; next_ < args_.size() && result_.action != CommandLine::Action::Misused;) {
            const std::string arg = args_[next_++];
            if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
                if (++files > 1) return misused(messages::format(messages::kMisuseTwoFiles, arg.c_str()));
                result_.file = arg;
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            option(arg);
            if (stop_) return result_;
        }
        if (result_.action == CommandLine::Action::Misused) return result_;
        result_.action = files == 0 ? CommandLine::Action::NoFile : CommandLine::Action::Run;
        return result_;
    }

private:
    // "--name=value" is split; "-o" and "--output-dir" take the next argument.
    void option(const std::string& arg)
    {
        std::string name = arg;
        std::optional<std::string> attached;
        if (arg.rfind("--", 0) == 0) {
            if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
                name = arg.substr(0, equals);
                attached = arg.substr(equals + 1);
            }
        }
        const auto value = [&]() -> std::optional<std::string> {
            if (attached) return attached;
            if (next_ < args_.size()) return args_[next_++];
            misused(messages::format(messages::kMisuseMissingValue, name.c_str()));
            return std::nullopt;
        };
        const auto takes_no_value = [&] {
            if (attached) misused(messages::format(messages::kMisuseUnexpectedValue, name.c_str()));
        };

        if (name == "-h" || name == "--help") {
            takes_no_value();
            if (result_.action != CommandLine::Action::Misused) finish(CommandLine::Action::Help);
        } else if (name == "-V" || name == "--version") {
            takes_no_value();
            if (result_.action != CommandLine::Action::Misused) finish(CommandLine::Action::Version);
        } else if (name == "-q" || name == "--quiet") {
            takes_no_value();
            result_.quiet = true;
        } else if (name == "--protein-only") {
            takes_no_value();
            result_.selection.proteinOnly = true;
            result_.selectionGiven = true;
        } else if (name == "--add-hydrogens") {
            takes_no_value();
            result_.selection.addHydrogens = true;
            result_.selectionGiven = true;
        } else if (name == "-o" || name == "--output-dir") {
            if (const auto folder = value()) {
                if (folder->empty()) misused(messages::format(messages::kMisuseBadValue, "", name.c_str()));
                result_.outputFolder = *folder;
            }
        } else if (name == "--write-input") {
            if (const auto path = value()) {
                if (path->empty()) misused(messages::format(messages::kMisuseBadValue, "", name.c_str()));
                result_.writeInput = *path;
            }
        } else if (name == "--karplus") {
            if (const auto relation = value()) {
                result_.karplus = find_karplus_relation(*relation);
                if (result_.karplus == nullptr)
                    misused(messages::format(messages::kMisuseBadValue, relation->c_str(), name.c_str()));
            }
        } else if (name == "--annotate") {
            if (const auto path = value()) {
                if (path->empty()) misused(messages::format(messages::kMisuseBadValue, "", name.c_str()));
                result_.annotate = *path;
            }
        } else if (name == "--annotate-quantity") {
            if (const auto quantity = value()) {
                if (!is_row_value_quantity(*quantity))
                    misused(messages::format(messages::kMisuseBadValue, quantity->c_str(), name.c_str()));
                result_.annotateQuantity = *quantity;
            }
        } else if (name == "--model") {
            if (const auto text = value()) {
                const std::optional<int> model = parse_int(*text);
                if (!model) misused(messages::format(messages::kMisuseBadValue, text->c_str(), name.c_str()));
                result_.selection.model = model;
                result_.selectionGiven = true;
            }
        } else if (name == "--chain") {
            if (const auto chain = value()) {
                // A chain identifier is one column of a PDB record, but an
                // mmCIF file may use up to four characters.
                if (chain->empty() || chain->size() > 4)
                    misused(messages::format(messages::kMisuseBadValue, chain->c_str(), name.c_str()));
                result_.selection.chain = *chain;
                result_.selectionGiven = true;
            }
        } else if (name == "--segment") {
            if (const auto segment = value()) {
                // Four columns of a PDB record; an mmCIF label_asym_id may be longer.
                if (segment->empty() || segment->find_first_not_of(' ') == std::string::npos)
                    misused(messages::format(messages::kMisuseBadValue, segment->c_str(), name.c_str()));
                result_.selection.segment = *segment;
                result_.selectionGiven = true;
            }
        } else if (name == "--write-backbone") {
            if (const auto path = value()) {
                if (path->empty()) misused(messages::format(messages::kMisuseBadValue, "", name.c_str()));
                result_.writeBackbone = *path;
            }
        } else if (name == "--hydrogen-names") {
            if (const auto naming = value()) {
                result_.selectionGiven = true;
                if (*naming == "pdb")
                    result_.selection.hydrogenNames = HydrogenNames::Pdb;
                else if (*naming == "classic")
                    result_.selection.hydrogenNames = HydrogenNames::Classic;
                else
                    misused(messages::format(messages::kMisuseBadValue, naming->c_str(), name.c_str()));
            }
        } else {
            misused(messages::format(messages::kMisuseUnknownOption, arg.c_str()));
        }
    }

    CommandLine misused(std::string why)
    {
        if (result_.action != CommandLine::Action::Misused) {
            result_.action = CommandLine::Action::Misused;
            result_.misuse = std::move(why);
        }
        stop_ = true;
        return result_;
    }

    // --help and --version answer at once, whatever follows.
    void finish(CommandLine::Action action)
    {
        result_.action = action;
        stop_ = true;
    }

    std::vector<std::string> args_;
    std::size_t next_ = 0;
    bool stop_ = false;
    CommandLine result_;
};

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) { return Parser(argc, argv).parse(); }

std::string usage_text() { return messages::kHelp; }

}  // namespace quelvar

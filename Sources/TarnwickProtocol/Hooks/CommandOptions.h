#pragma once

// The arguments of one command as its own option parser reads them: short options bundled
// ("-fu" is "-f -u"), a short option's value attached or in the next argument, long options
// abbreviated to any unambiguous prefix ("--forc", as GNU tools and git accept), "--" ending
// the options. The tables list the options of the commands whose spelling matters to the
// classifier and to policy rules.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::ActionClassifier {

enum class OptionValue : unsigned char { none, required, optional };

struct OptionSpec {
    char shortName = 0;        // 0 when the option has no short form
    std::string_view longName; // without "--"; empty when it has no long form
    OptionValue value = OptionValue::none;
};

// One argument as read: an option (listed in the table or not) or an operand. Its texts
// point into the arguments it was read from (or, for "-u" of a bundle, into a static text),
// so a line of a million operands is read without copying them: keep the arguments while
// the reading is used.
struct ReadArgument {
    bool isOption = false;
    const OptionSpec *spec = nullptr;      // the listed option, when it is one
    std::string_view written;              // an operand, or the option as written ("-u", "--x")
    std::optional<std::string_view> value; // the option's value
};

// How a parser reads options: GNU getopt_long and git's sub-commands bundle short options,
// take unambiguous abbreviations and read options after operands too; git's own options
// before the sub-command are spelt whole, one to an argument, and end at the first operand.
struct OptionStyle {
    bool bundles = true;
    bool abbreviations = true;
    bool operandsEndOptions = false;
};
inline constexpr OptionStyle gnuStyle{};
inline constexpr OptionStyle exactStyle{false, false, true};

// Reads `args` (the arguments after the command word, or after a sub-command) against the
// options of `specs`. A short letter the table does not list is read as a flag of its own; a
// long option that is no unambiguous prefix of one name is kept as written.
std::vector<ReadArgument> readArguments(std::span<const std::string> args,
                                        std::span<const OptionSpec> specs,
                                        OptionStyle style = gnuStyle);

// The same reading one argument at a time, for a caller that looks at each once and keeps
// none: a command of a million operands is read without a record for each.
class ArgumentReader {
public:
    ArgumentReader(std::span<const std::string> args, std::span<const OptionSpec> specs,
                   OptionStyle style = gnuStyle);
    // The next argument, into `out`; false at the end.
    bool next(ReadArgument &out);

private:
    std::span<const std::string> args_;
    std::span<const OptionSpec> specs_;
    OptionStyle style_;
    std::size_t arg_ = 0;
    std::size_t letter_ = 0; // within a bundle of short options: the next letter's place
    bool options_ = true;    // no "--" yet
};

// Whether any argument is the option with that long name (or that short letter when the
// option has no long name).
bool hasOption(const std::vector<ReadArgument> &read, std::string_view longName);
bool hasShortOnlyOption(const std::vector<ReadArgument> &read, char shortName);

// The operands, in order.
std::vector<std::string> operandsOf(const std::vector<ReadArgument> &read);

// ----- The tables

std::span<const OptionSpec> gitGlobalOptions();
// The options of a git sub-command that the classifier or a rule reads; empty for others.
std::span<const OptionSpec> gitOptions(std::string_view subcommand);
std::span<const OptionSpec> rmOptions();

} // namespace tarnwick::ActionClassifier

/*
 * Expands a pattern left to right: plain characters are copied, "%%" gives one '%', and each other
 * '%' is parsed into a Spec by PatternReader. That spec picks an argument, either by its explicit
 * index or the one after the last used, converts it by type, and pads it to its width. Every
 * failure throws EConvertError through the reader, so messages quote the pattern.
 */
#include "platform/Format.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"

#include <cstddef>
#include <optional>

namespace k4 {

namespace {

// Widths and precisions beyond this are refused, so that no pattern can ask
// for gigabytes of padding.
constexpr std::size_t kMaxWidth = 65535;
// Nor can many widths together: one Format gives at most this many bytes.
constexpr std::size_t kMaxOutput = 1024 * 1024;

struct Spec {
    // Set only by "n:"; "%:s" means index 0.
    std::optional<std::size_t> index;
    bool left = false;
    std::size_t width = 0;
    std::optional<std::size_t> precision;
    char type = 0;
};

class PatternReader {
public:
    PatternReader(std::string_view pattern) : pattern_(pattern) {}

    [[noreturn]] void Invalid() const
    {
        throw EConvertError("Format '" + std::string(pattern_) + "' invalid or incompatible with argument");
    }
    [[noreturn]] void TooLong() const
    {
        // The quoted pattern is cut to 200 bytes.
        throw EConvertError("Format '" + std::string(pattern_.substr(0, 200)) + "' gives a text longer than " +
                            std::to_string(kMaxOutput) + " bytes");
    }
    [[noreturn]] void NoArgument() const
    {
        throw EConvertError("No argument for format '" + std::string(pattern_) + "'");
    }

    bool AtEnd() const { return pos_ >= pattern_.size(); }
    char Peek() const { return AtEnd() ? '\0' : pattern_[pos_]; }
    char Take()
    {
        if (AtEnd())
            Invalid();
        return pattern_[pos_++];
    }
    std::size_t Pos() const { return pos_; }
    void Skip() { ++pos_; }

    std::optional<std::size_t> Number()
    {
        // A width taken from the arguments is not supported.
        if (Peek() == '*')
            Invalid();
        std::optional<std::size_t> value;
        while (Peek() >= '0' && Peek() <= '9') {
            const std::size_t digit = static_cast<std::size_t>(Take() - '0');
            value = value.value_or(0) * 10 + digit;
            // Checked at each digit, so "99999" fails at its fifth digit; no digits at all give
            // nothing.
            if (*value > kMaxWidth)
                Invalid();
        }
        return value;
    }

    // Reads what follows a '%' other than "%%".
    Spec ReadSpec()
    {
        Spec spec;
        std::optional<std::size_t> number = Number();
        // The number before ':' was the index, not a width: "%1:5s" takes argument 1 with width 5.
        if (Peek() == ':') {
            Skip();
            spec.index = number.value_or(0);
            number.reset();
        }
        // A '-' after a width is not taken: in "%5-d" the '-' becomes the type and is refused.
        if (!number && Peek() == '-') {
            Skip();
            spec.left = true;
        }
        if (!number)
            number = Number();
        spec.width = number.value_or(0);
        if (Peek() == '.') {
            Skip();
            // A '.' with no digits means precision 0.
            spec.precision = Number().value_or(0);
        }
        // A pattern ending inside a spec, such as "%5", makes Take throw.
        spec.type = Take();
        return spec;
    }

private:
    std::string_view pattern_;
    std::size_t pos_ = 0;
};

// An integer as the runtime shows an unsigned value: negative values that fit
// 32 bits read as their 32-bit two's complement.
uint64_t AsUnsigned(int64_t value)
{
    // -1 gives 4294967295; a value below INT32_MIN keeps its 64-bit form.
    if (value < 0 && value >= INT32_MIN)
        return static_cast<uint32_t>(static_cast<int32_t>(value));
    return static_cast<uint64_t>(value);
}

std::string Digits(uint64_t value, unsigned base)
{
    const char* digits = "0123456789ABCDEF";
    std::string text;
    do {
        // Digits are prepended; the do-while gives "0" for zero.
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

std::string IntegerText(char type, int64_t value, std::optional<std::size_t> precision)
{
    const bool negative = type == 'd' && value < 0;
    std::string digits;
    if (type == 'd')
        digits = Digits(negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value), 10);
    else
        digits = Digits(AsUnsigned(value), type == 'x' ? 16 : 10);
    // Zeros go before the sign is added: -5 with ".3" gives "-005".
    if (precision && digits.size() < *precision)
        digits.insert(0, *precision - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string Convert(const PatternReader& reader, const Spec& spec, const FormatArg& arg)
{
    switch (spec.type) {
    case 's':
        if (!arg.IsText())
            reader.Invalid();
        // Precision cuts text to that many characters, not bytes.
        return spec.precision ? platform::CutToChars(arg.Text(), *spec.precision) : arg.Text();
    case 'd':
    case 'u':
    case 'x':
        if (arg.IsText())
            reader.Invalid();
        return IntegerText(spec.type, arg.Integer(), spec.precision);
    default:
        reader.Invalid();
    }
}

void AppendPadded(const PatternReader& reader, std::string& out, const std::string& text, const Spec& spec)
{
    const std::size_t chars = platform::CharCount(text);
    const std::size_t padding = spec.width > chars ? spec.width - chars : 0;
    // Width and the output cap count differently: padding is by characters (CharCount), the cap by
    // bytes.
    if (out.size() + padding + text.size() > kMaxOutput)
        reader.TooLong();
    if (!spec.left)
        out.append(padding, ' ');
    out += text;
    if (spec.left)
        out.append(padding, ' ');
}

// Format, with the pattern's own backslashes turned into the native separator
// where asked; errors quote the pattern as it was written.
std::string FormatPattern(std::string_view pattern, const std::vector<FormatArg>& args, bool nativeSeparators)
{
    PatternReader reader(pattern);
    std::string out;
    std::size_t next = 0;
    while (!reader.AtEnd()) {
        const char c = reader.Take();
        if (c != '%') {
            // Only the pattern's backslashes change; argument text is appended as it is.
            out += nativeSeparators && c == '\\' ? platform::NativeSeparator() : c;
            continue;
        }
        if (reader.Peek() == '%') {
            reader.Skip();
            out += '%';
            continue;
        }
        Spec spec = reader.ReadSpec();
        // Type is case-blind: "%D" works as "%d".
        spec.type = platform::LowerCaseAscii(spec.type);
        const std::size_t index = spec.index.value_or(next);
        if (index >= args.size())
            reader.NoArgument();
        // Unindexed specs continue after the last one used: "%2:s %s" takes arguments 2 then 3.
        next = index + 1;
        AppendPadded(reader, out, Convert(reader, spec, args[index]), spec);
    }
    return out;
}

} // namespace

std::string Format(std::string_view pattern, const std::vector<FormatArg>& args)
{
    return FormatPattern(pattern, args, false);
}

std::string FormatPath(std::string_view pattern, const std::vector<FormatArg>& args)
{
    return FormatPattern(pattern, args, true);
}

} // namespace k4

/*
 * Tells mbox separators from body text and sets new sizes in a Maildir file name, working on the
 * text alone without touching a file. The two functions are independent and keep no state. A name
 * is taken apart at its commas and put together again field by field, so what is not a size comes
 * out unchanged.
 */
#include "platform/Mailbox.h"

namespace vorn::platform {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool IsMboxSeparator(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    constexpr std::string_view kFrom = "From ";
    if (line.substr(0, kFrom.size()) != kFrom)
        return false;
    const std::string_view rest = line.substr(kFrom.size());
    const std::size_t sender = rest.find_first_not_of(' ');
    if (sender == std::string_view::npos)
        return false;
    const std::size_t gap = rest.find(' ', sender);
    if (gap == std::string_view::npos)
        return false;
    // The date: somewhere after the sender, a time as hh:mm.
    const std::string_view date = rest.substr(gap);
    // Adding 4 to i, rather than taking it from the size, keeps a date shorter than five
    // characters from wrapping the unsigned bound.
    for (std::size_t i = 0; i + 4 < date.size(); ++i)
        if (IsDigit(date[i]) && IsDigit(date[i + 1]) && date[i + 2] == ':' &&
            IsDigit(date[i + 3]) && IsDigit(date[i + 4]))
            return true;
    return false;
}

std::optional<std::string> MaildirNameWithSizes(std::string_view name, std::uint64_t size,
                                                std::uint64_t crlfSize) {
    // The flags after the colon are the reader's; the sizes are in the part before it.
    const std::size_t info = name.find(':');
    const std::string_view base = name.substr(0, info);
    bool sized = false;
    std::string result;
    std::size_t at = 0;
    // The bound is inclusive so that an empty last field is still visited: "a," gives "a" and then
    // "", and keeps its comma.
    while (at <= base.size()) {
        std::size_t comma = base.find(',', at);
        if (comma == std::string_view::npos)
            comma = base.size();
        const std::string_view field = base.substr(at, comma - at);
        if (at > 0)
            result += ',';
        const bool isSize = field.size() > 2 && field[1] == '=' &&
                            (field[0] == 'S' || field[0] == 'W') &&
                            field.find_first_not_of("0123456789", 2) == std::string_view::npos;
        // The first field is the unique name itself, never a size.
        if (at > 0 && isSize) {
            result += field.substr(0, 2);
            result += std::to_string(field[0] == 'S' ? size : crlfSize);
            sized = sized || field[0] == 'S';
        } else {
            result += field;
        }
        at = comma + 1;
    }
    // A ",W=" by itself does not count: "a,W=5" gives nothing.
    if (!sized)
        return std::nullopt;
    if (info != std::string_view::npos)
        result += name.substr(info);
    return result;
}

} // namespace vorn::platform

/*
 * Scans HTML text by plain string search, without building a tree, to read or replace the charset
 * its meta tags name and to pull out the text between the markup. Reading and replacing share one
 * scan that yields byte ranges, so both agree on where a value lies. The functions keep no state
 * between calls.
 */
#include "repair/HtmlCharset.h"

#include <vector>

#include "mime/ParseUtils.h"

namespace vorn {

namespace {

struct TRange {
    std::size_t Begin;
    std::size_t End;
};

bool IsValueEnd(char c) {
    return c == '"' || c == '\'' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' ||
           c == '>' || c == '/';
}

// The charset values of the meta tags, in order.
std::vector<TRange> CharsetValues(std::string_view html) {
    std::vector<TRange> ranges;
    // Offsets found in this copy are used on html itself, so lowering must keep every byte in its
    // place.
    const std::string lower = LowerCaseAscii(html);
    std::size_t at = 0;
    while ((at = lower.find("<meta", at)) != std::string::npos) {
        const std::size_t close = lower.find('>', at);
        const std::size_t end = close == std::string::npos ? lower.size() : close;
        std::size_t c = lower.find("charset", at);
        while (c != std::string::npos && c < end) {
            std::size_t v = c + 7;
            while (v < end && (lower[v] == ' ' || lower[v] == '\t'))
                ++v;
            if (v < end && lower[v] == '=') {
                ++v;
                while (v < end && (lower[v] == ' ' || lower[v] == '\t'))
                    ++v;
                if (v < end && (lower[v] == '"' || lower[v] == '\''))
                    ++v;
                std::size_t e = v;
                while (e < end && !IsValueEnd(lower[e]))
                    ++e;
                if (e > v)
                    ranges.push_back({v, e});
                // One "charset" followed by "=" settles the tag, even when its value is empty and
                // gives no range.
                break;
            }
            // The word without "=" after it, as in name="charset", is passed over and the search
            // goes on within the tag.
            c = lower.find("charset", c + 7);
        }
        at = end;
    }
    return ranges;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The lower-case name of the tag that starts at html[at] ('<'), "/name" for an end tag.
std::string TagName(std::string_view html, std::size_t at) {
    std::size_t end = at + 1;
    if (end < html.size() && html[end] == '/')
        ++end;
    while (end < html.size() && !IsBlank(html[end]) && html[end] != '>' && html[end] != '/')
        ++end;
    // The slash stays in the name, so "</STYLE>" gives "/style" and HtmlText does not take an end
    // tag for the start of a skipped element.
    return LowerCaseAscii(html.substr(at + 1, end - at - 1));
}

} // namespace

std::string HtmlCharset(std::string_view html) {
    const std::vector<TRange> ranges = CharsetValues(html);
    if (ranges.empty())
        return {};
    return LowerCaseAscii(html.substr(ranges[0].Begin, ranges[0].End - ranges[0].Begin));
}

std::string WithHtmlCharset(std::string_view html, std::string_view name) {
    std::string out;
    std::size_t at = 0;
    // The ranges come in ascending order and do not overlap, so one pass copies the gaps between
    // them; quotes around a value lie outside its range and stay.
    for (const TRange& range : CharsetValues(html)) {
        out.append(html.substr(at, range.Begin - at));
        out.append(name);
        at = range.End;
    }
    out.append(html.substr(at));
    return out;
}

std::string HtmlText(std::string_view html) {
    std::string text;
    std::size_t at = 0;
    bool cut = false; // markup left out since the last character
    while (at < html.size()) {
        const std::size_t open = html.find('<', at);
        const std::size_t stop = open == std::string_view::npos ? html.size() : open;
        if (stop > at) {
            // "one<br>two" becomes "one two", while "one <b>two" gets no second blank.
            if (cut && !text.empty() && !IsBlank(text.back()) && !IsBlank(html[at]))
                text += ' ';
            text.append(html.substr(at, stop - at));
            cut = false;
        }
        if (open == std::string_view::npos)
            break;
        cut = true;
        std::size_t end;
        // Comments are tested first because they may hold ">" before their "-->"; an unclosed one
        // drops the rest.
        if (html.substr(open, 4) == "<!--") {
            end = html.find("-->", open + 4);
            end = end == std::string_view::npos ? html.size() : end + 3;
        } else {
            end = html.find('>', open);
            end = end == std::string_view::npos ? html.size() : end + 1;
            const std::string name = TagName(html, open);
            if (name == "style" || name == "script") {
                const std::string lower = LowerCaseAscii(html.substr(end));
                const std::size_t close = lower.find("</" + name);
                // close counts from end, where lower begins. The end tag itself is left for the
                // next round to drop as an ordinary tag.
                end = close == std::string::npos ? html.size() : end + close;
            }
        }
        at = end;
    }
    return text;
}

} // namespace vorn

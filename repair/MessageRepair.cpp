#include "repair/MessageRepair.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "analysis/ForeignModel.h"
#include "analysis/ForeignText.h"
#include "analysis/RussianModel.h"
#include "codec/UTF8.h"
#include "mime/ContentType.h"
#include "mime/ParseUtils.h"
#include "repair/FieldText.h"
#include "repair/HtmlCharset.h"
#include "repair/LabelReading.h"
#include "repair/TransferCodec.h"

namespace vorn {

// How one part is written again.
struct TPartPlan {
    std::optional<std::string> Headers; // its header block anew
    bool Rewrite = false;               // its body decoded, undone and encoded again
    TDamageChain Chain;
    TCharsetId Target = TCharsetId::UTF8;
    TTransferEncoding In = TTransferEncoding::SevenBit;
    TTransferEncoding Out = TTransferEncoding::SevenBit;
    TLineEnd LineEnd = TLineEnd::LF;
    bool Html = false; // its meta charset follows the label
    std::string Label; // the label written
    bool EndsWithLineEnd = false;
    std::string Where; // "1.2 text/html" for a failure
    // Bytes 0x80 to 0xFF of a single-byte charset of another language, written in UTF-8 in
    // place of undoing a chain; null for a chain.
    const std::array<char16_t, 128>* Foreign = nullptr;
};

namespace {

// The start of an HTML text in which its meta tags are looked for.
constexpr std::size_t kHtmlHead = 8192;
// Header blocks kept for the plan, all parts together; past it a part's fields stay as they are.
constexpr std::size_t kMostKeptHeaders = std::size_t{8} << 20;
// A header's words read against their label when the letters alone are this sure.
constexpr double kSureWithoutLabel = 0.95;
// A line of an 8bit body may hold no more bytes than this (RFC 5322).
constexpr std::size_t kMostLineBytes = 998;

bool HasEightBit(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whether every 8-bit byte of the text lies in a UTF-8 sequence of a Russian letter, and there
// are two such letters at least.
bool RussianUtf8Throughout(std::string_view text) {
    const TUTF8Count count = CountUTF8(text);
    return count.Stray == 0 && count.Russian >= 2 && count.Russian == count.Sequences;
}

// Fewer letters beyond ASCII than this read as a short word of Russian about as often as not.
constexpr std::ptrdiff_t kFewestOverruling = 6;

// Whether text of at least kFewestOverruling letters beyond ASCII undone through chain reads as
// Russian better than the best reading of it as another language by more than a label's evidence:
// what it takes to overrule a label of another script.
bool RussianBeyondLabel(std::string_view text, const TDamageChain& chain) {
    if (std::count_if(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        }) < kFewestOverruling)
        return false;
    const auto undone = UndoDamage(chain, chain.Original, text);
    const auto original = undone ? DecodeText(chain.Original, *undone) : std::nullopt;
    if (!original)
        return false;
    const TForeignReading foreign =
        ReadForeign(text.substr(0, kJudgedPrefix), text.size() > kJudgedPrefix);
    // Read as labelled, a word is no worse than neutral, however little the other language's
    // model knows of it.
    const std::int64_t labelled = foreign.Found ? std::max<std::int64_t>(foreign.Score, 0) : 0;
    return ScoreText(*original) - labelled >
           static_cast<std::int64_t>(kLabelEvidence * kModelScale);
}

std::string ConfidenceText(double confidence) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", confidence);
    return number;
}

std::string_view EncodingLabel(TTransferEncoding encoding) {
    switch (encoding) {
    case TTransferEncoding::SevenBit:
        return "7bit";
    case TTransferEncoding::EightBit:
        return "8bit";
    case TTransferEncoding::Binary:
        return "binary";
    case TTransferEncoding::QuotedPrintable:
        return "quoted-printable";
    case TTransferEncoding::Base64:
        return "base64";
    case TTransferEncoding::Unknown:
        break;
    }
    return "";
}

// The single-byte charset of another language a label names, whose table converts its text;
// null for others.
const TForeignReadingDef* ForeignByLabel(std::string_view label) {
    const TLabelReading named = ReadingOfLabel(label);
    return named.Exact ? named.Reading : nullptr;
}

std::string ParentPlace(const std::string& place) {
    const std::size_t dot = place.rfind('.');
    return dot == std::string::npos ? std::string() : place.substr(0, dot);
}

} // namespace

std::string ChainText(const TJudgement& judgement) {
    if (judgement.Kind == TTextKind::Binary)
        return "no text (control characters)";
    if (judgement.Kind == TTextKind::Ascii)
        return "us-ascii: no 8-bit bytes";
    if (judgement.Kind == TTextKind::Foreign)
        return std::string(judgement.Script == "Cyrillic" ? "not Russian: " : "not Cyrillic: ") +
               std::string(judgement.Script) + " letters in " +
               std::string(judgement.ForeignCharset);
    if (judgement.Kind != TTextKind::Text)
        return "not Russian";
    const TDamageChain& chain = judgement.Chain;
    std::string text(CharsetName(chain.Original));
    for (std::uint8_t r = 0; r < chain.Count; ++r)
        text += std::string(r ? ", then" : ",") + " read as " +
                std::string(CharsetName(chain.Readings[r].Read)) + " and written as " +
                std::string(CharsetName(chain.Readings[r].Written));
    if (chain.Count == 0)
        text += ", undamaged";
    return text;
}

// ---- the first pass ----

struct TPartInfo {
    TMimePart Part;
    std::string ParentPlace;
    std::string Headers;
    bool KeptHeaders = false;
    bool Text = false; // a text leaf to judge
    std::string Why;   // a text leaf left unjudged: why
    std::string Prefix;
    bool PrefixEightBit = false; // Prefix has reached the text's first 8-bit byte
    std::string HtmlText;        // of an HTML part: what is judged in place of its Prefix
    std::string JudgedText;      // its Prefix or HtmlText with drawn lines shortened
    std::unique_ptr<TTransferDecoder> Decoder;
    bool EightBit = false;
    std::size_t Line = 0;
    std::size_t LongestLine = 0;
    std::string LineStart; // the first bytes of the line being read, for an armour line
    bool Pgp = false;
    bool EndsWithLineEnd = false;
    TLineEnd LineEnd = TLineEnd::LF;
};

// The text of a part that its charset is judged by.
const std::string& Judged(const TPartInfo& info) {
    return info.JudgedText;
}

// ASCII before a plain text's first 8-bit byte kept for its judgement: a log or an English
// thread quoted above a reply filled the judged prefix, and the Russian after it was never read.
constexpr std::size_t kAsciiLead = 256;

// Decoded bytes of a part kept for its judgement, its meta tags and its armour lines.
void KeepForJudgement(TPartInfo& info, std::string_view decoded) {
    const std::size_t kept = info.Prefix.size();
    info.Prefix.append(decoded.substr(
        0, std::min(decoded.size(), kJudgedPrefix + kHtmlHead - info.Prefix.size())));
    if (info.PrefixEightBit || info.Part.Type == "text/html")
        return;
    // What was kept before is ASCII: only what came now is looked at.
    const auto first =
        std::find_if(info.Prefix.begin() + static_cast<std::ptrdiff_t>(kept), info.Prefix.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    info.PrefixEightBit = first != info.Prefix.end();
    const std::size_t end = static_cast<std::size_t>(first - info.Prefix.begin());
    if (end <= kAsciiLead)
        return;
    // From a line's start where one begins near the lead's start.
    std::size_t from = end - kAsciiLead;
    const std::size_t line = info.Prefix.find('\n', from);
    if (line != std::string::npos && line < from + kAsciiLead / 4)
        from = line + 1;
    // An armour line among what goes still tells of inline PGP.
    if (info.Prefix.find("-----BEGIN PGP ") < from)
        info.Pgp = true;
    info.Prefix.erase(0, from);
}

class TMessageJudge::THandler : public TMimeWalkHandler {
public:
    void PartBegin(const TMimePart& part, std::string_view headers) override {
        TPartInfo info;
        info.Part = part;
        info.ParentPlace = ParentPlace(part.Place);
        info.LineEnd =
            headers.find("\r\n") != std::string_view::npos ? TLineEnd::CRLF : TLineEnd::LF;
        const bool leaf = !part.Multipart && !part.Message;
        info.Text = leaf && StartsWith(part.Type, "text/");
        if (info.Text) {
            if (part.Signed)
                info.Why = "signed: left as it is";
            else if (part.Encoding == TTransferEncoding::Unknown)
                info.Why = "transfer encoding \"" + part.EncodingName + "\" unknown: left as it is";
        }
        const bool keep = (info.Text && info.Why.empty()) || HasEightBit(headers) ||
                          headers.find("=?") != std::string_view::npos;
        if (keep && FKept + headers.size() <= kMostKeptHeaders) {
            info.Headers = std::string(headers);
            info.KeptHeaders = true;
            FKept += headers.size();
        }
        if (info.Text && info.Why.empty())
            info.Decoder = std::make_unique<TTransferDecoder>(part.Encoding);
        FOpen.push_back(FParts.size());
        FParts.push_back(std::move(info));
    }

    void PartBody(const TMimePart&, std::string_view bytes) override {
        TPartInfo& info = FParts[FOpen.back()];
        if (!info.Decoder)
            return;
        if (info.Prefix.size() < kJudgedPrefix || info.Part.Encoding == TTransferEncoding::Base64) {
            if (info.Prefix.size() < kJudgedPrefix + kHtmlHead) {
                FDecoded.clear();
                info.Decoder->Feed(bytes, FDecoded);
                KeepForJudgement(info, FDecoded);
            }
        }
        info.EndsWithLineEnd = bytes.back() == '\n';
        info.EightBit = info.EightBit || HasEightBit(bytes);
        // The longest line, and armour lines of inline PGP.
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t newline = bytes.find('\n', at);
            const std::size_t end = newline == std::string_view::npos ? bytes.size() : newline;
            if (info.LineStart.size() < 15)
                info.LineStart.append(
                    bytes.substr(at, std::min(end - at, 15 - info.LineStart.size())));
            info.Line += end - at;
            if (newline == std::string_view::npos)
                break;
            if (StartsWith(info.LineStart, "-----BEGIN PGP "))
                info.Pgp = true;
            info.LongestLine = std::max(info.LongestLine, info.Line);
            info.Line = 0;
            info.LineStart.clear();
            at = newline + 1;
        }
    }

    void PartEnd(const TMimePart& part) override {
        TPartInfo& info = FParts[FOpen.back()];
        FOpen.pop_back();
        info.Part = part;
        info.LongestLine = std::max(info.LongestLine, info.Line);
        if (StartsWith(info.LineStart, "-----BEGIN PGP "))
            info.Pgp = true;
        if (info.Decoder) {
            FDecoded.clear();
            info.Decoder->Finish(FDecoded);
            if (info.Prefix.size() < kJudgedPrefix + kHtmlHead)
                KeepForJudgement(info, FDecoded);
            info.Decoder.reset();
            if (info.Prefix.find("-----BEGIN PGP ") != std::string::npos)
                info.Pgp = true;
            if (part.Type == "text/html")
                info.HtmlText = vorn::HtmlText(info.Prefix);
            info.JudgedText =
                WithLinesShortened(part.Type == "text/html" ? info.HtmlText : info.Prefix);
        }
        if (info.Pgp && info.Why.empty())
            info.Why = "inline PGP: left as it is";
    }

    void Structure(std::string_view) override {}

    std::vector<TPartInfo> FParts;

private:
    std::vector<std::size_t> FOpen;
    std::string FDecoded;
    std::size_t FKept = 0;
};

TMessageJudge::TMessageJudge()
    : FHandler(std::make_unique<THandler>()), FWalk(std::make_unique<TMimeWalk>(*FHandler)) {}

TMessageJudge::~TMessageJudge() = default;

void TMessageJudge::Feed(std::string_view bytes) {
    FWalk->Feed(bytes);
}

void TMessageJudge::Finish() {
    FWalk->Finish();
}

namespace {

// The judgement of the message's header texts: each label's pieces of one field together, an
// unsure one in the company of the message's text.
struct TFieldVerdict {
    bool Unsure = false;
    std::optional<std::string> Field; // written anew
    std::string Name;
};

// tidyNames: a display name in encoded words cut inside a word is written as one word (readers
// that keep the blank between a name's words show a blank there), for a message written anyway.
TFieldVerdict JudgeField(std::string_view field, const TJudgement& company,
                         std::optional<TCharsetId> to, bool tidyNames) {
    TFieldVerdict verdict;
    verdict.Name = std::string(field.substr(0, field.find(':')));
    const TFieldText text(field);
    const std::vector<TFieldPiece>& pieces = text.Pieces();
    if (pieces.empty())
        return verdict;
    // Groups: the pieces of one label; raw bytes by whether they are UTF-8. A field's raw bytes
    // come from one writer: when some of them are not UTF-8, none is, though a word of a
    // single-byte charset may read as UTF-8 by chance ("её" in koi8-r, "ЕЁ" in windows-1251).
    const bool rawUtf8 = std::all_of(pieces.begin(), pieces.end(), [](const TFieldPiece& piece) {
        return !piece.Raw || piece.Utf8;
    });
    const auto utf8 = [&](const TFieldPiece& piece) { return piece.Utf8 && rawUtf8; };
    const auto declaredOf = [&](const TFieldPiece& piece) {
        return piece.Raw && !utf8(piece) ? std::nullopt : piece.Declared;
    };
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const TFieldPiece& piece = pieces[p];
        groups[piece.Raw ? (utf8(piece) ? "\x01utf-8" : "\x01raw") : piece.Label].push_back(p);
    }
    std::vector<std::optional<TDamageChain>> chains(pieces.size());
    std::vector<bool> changes(pieces.size(), false);
    std::optional<TCharsetId> fieldTarget = to;
    for (const auto& [key, members] : groups) {
        std::vector<TLabelledText> texts;
        std::string joined;
        for (const std::size_t p : members) {
            texts.push_back({pieces[p].Bytes, declaredOf(pieces[p])});
            if (!joined.empty())
                joined += ' ';
            joined += pieces[p].Bytes;
        }
        const std::optional<TCharsetId> declared = declaredOf(pieces[members.front()]);
        TJudgement judgement =
            texts.size() == 1 ? JudgeDamage(texts[0].Bytes, declared) : JudgeTogether(texts);
        const bool labelHolds = judgement.Kind == TTextKind::Text && judgement.Confident &&
                                judgement.Chain.Count == 0 && declared &&
                                judgement.Chain.LastWritten() == *declared;
        if (declared && judgement.Kind == TTextKind::Text && (labelHolds || !judgement.Confident)) {
            // A label is strong evidence on a few words; letters that say otherwise beyond doubt
            // still win.
            const TJudgement unlabelled = JudgeDamage(joined);
            if (unlabelled.Kind == TTextKind::Text && unlabelled.Confidence >= kSureWithoutLabel &&
                unlabelled.Chain.LastWritten() != *declared)
                judgement = unlabelled;
            else if (IsSingleByte(*declared) && RussianUtf8Throughout(joined) &&
                     unlabelled.Kind == TTextKind::Text && unlabelled.Chain.Count == 0 &&
                     unlabelled.Chain.Original == TCharsetId::UTF8) {
                // Two Russian letters or more in UTF-8 and no other 8-bit byte are no Russian of a
                // single-byte charset ("Р–РљРҐ" for "ЖКХ"), however few they are.
                judgement = unlabelled;
                judgement.Confident = true;
            }
        }
        if (!pieces[members.front()].Raw && ReadingOfLabel(key).OtherScript &&
            judgement.Kind == TTextKind::Text &&
            !(judgement.Confident && RussianBeyondLabel(joined, judgement.Chain))) {
            // Under the label of another script a short word is right as labelled, unless the
            // message's own damage explains it.
            const TJudgement taken = JudgeInCompany({joined, declared}, company);
            const bool bodyKind = company.Kind == TTextKind::Text && company.Confident &&
                                  taken.Kind == TTextKind::Text && taken.Confident &&
                                  taken.Chain == company.Chain;
            if (!bodyKind)
                continue;
            judgement = taken;
        }
        if (judgement.Kind == TTextKind::Text && !judgement.Confident) {
            judgement = JudgeInCompany({joined, declared}, company);
        } else if (judgement.Kind == TTextKind::Text && company.Kind == TTextKind::Text &&
                   company.Confident && company.Chain.Count > 0 &&
                   judgement.Chain != company.Chain) {
            // A few letters that read as they stand may read better still through the damage
            // the rest of the message went through (a name of four letters damaged twice).
            const TJudgement taken = JudgeInCompany({joined, declared}, company);
            if (taken.Kind == TTextKind::Text && taken.Confident && taken.Chain == company.Chain)
                judgement = taken;
        }
        const bool rawBytes = key == "\x01raw";
        if (judgement.Kind != TTextKind::Text) {
            continue; // ASCII, control characters or no Russian: nothing to undo
        }
        if (!judgement.Confident) {
            if (rawBytes)
                verdict.Unsure = true;
            continue;
        }
        const TDamageChain& chain = judgement.Chain;
        const TCharsetId now = chain.LastWritten();
        for (const std::size_t p : members) {
            const TFieldPiece& piece = pieces[p];
            chains[p] = chain;
            if (piece.Raw)
                changes[p] = !utf8(piece) || chain.Count > 0;
            else
                changes[p] = chain.Count > 0 || piece.Declared != now || (to && *to != now);
            if (changes[p] && !fieldTarget)
                fieldTarget = now;
        }
    }
    if (tidyNames && !verdict.Unsure) {
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            const TFieldPiece& piece = pieces[p];
            if (!piece.Name || piece.Words < 2 || changes[p] || piece.Raw || !piece.Declared)
                continue;
            changes[p] = true;
            if (!chains[p]) {
                TDamageChain asLabelled;
                asLabelled.Original = *piece.Declared;
                chains[p] = asLabelled;
            }
            if (!fieldTarget)
                fieldTarget = chains[p]->LastWritten();
        }
    }
    if (verdict.Unsure || !fieldTarget)
        return verdict;
    const TCharsetId target = *fieldTarget;
    auto rewritten =
        text.Rewrite([&](std::size_t p) { return changes[p]; },
                     [&](std::size_t p) -> std::optional<std::string> {
                         if (!chains[p]) {
                             // A piece not judged (ASCII, or sure of nothing):
                             // read as its label says.
                             const TFieldPiece& piece = pieces[p];
                             if (std::none_of(piece.Bytes.begin(), piece.Bytes.end(), [](char c) {
                                     return static_cast<unsigned char>(c) >= 0x80;
                                 }))
                                 return piece.Bytes;
                             if (!piece.Declared)
                                 return std::nullopt;
                             const auto decoded = DecodeText(*piece.Declared, piece.Bytes);
                             if (!decoded)
                                 return std::nullopt;
                             return EncodeText(target, *decoded);
                         }
                         return UndoDamage(*chains[p], target, pieces[p].Bytes);
                     },
                     target);
    if (!rewritten)
        verdict.Unsure = true; // cannot be undone: as unsure as it gets
    else if (*rewritten != field)
        verdict.Field = std::move(rewritten);
    return verdict;
}

// A part whose bytes read right under its own single-byte Cyrillic label keeps it, whatever the
// model of Russian makes of another language written in Cyrillic letters.
TJudgement KeepingLabel(const TPartInfo& info, const TJudgement& judgement) {
    const std::optional<TCharsetId> label = CharsetByName(info.Part.Charset);
    if (!label || !IsSingleByte(*label) ||
        (judgement.Kind != TTextKind::Text && judgement.Kind != TTextKind::Foreign))
        return judgement;
    if (judgement.Kind == TTextKind::Text && judgement.Confident && judgement.Chain.Count == 0 &&
        judgement.Chain.Original == *label)
        return judgement;
    if (!ReadsRightAsLabelled(Judged(info), *label))
        return judgement;
    TJudgement kept;
    kept.Kind = TTextKind::Text;
    kept.Chain.Original = *label;
    kept.Confidence = std::max(judgement.Confidence, kConfidentShare);
    kept.Confident = true;
    return kept;
}

// The blocks of a text that may come from different writers: its paragraphs, and apart from
// them the lines quoted from another letter.
std::vector<std::string_view> Blocks(std::string_view text) {
    std::vector<std::string_view> blocks;
    std::size_t begin = std::string_view::npos;
    bool quoted = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(at, end - at);
        const std::size_t first = line.find_first_not_of(" \t\r\n");
        const bool blank = first == std::string_view::npos;
        const bool quote = !blank && line[first] == '>';
        if (begin != std::string_view::npos && (blank || quote != quoted)) {
            blocks.push_back(text.substr(begin, at - begin));
            begin = std::string_view::npos;
        }
        if (!blank && begin == std::string_view::npos) {
            begin = at;
            quoted = quote;
        }
        at = end;
    }
    if (begin != std::string_view::npos)
        blocks.push_back(text.substr(begin));
    return blocks;
}

// Fewer bytes above ASCII than this in a block may read right in a wrong charset by chance.
constexpr std::ptrdiff_t kFewestInBlock = 16;

// Whether a block of a part that a judgement would relabel or undo reads right as the part is
// labelled: then no one charset reads the whole part.
bool BlockReadsAsLabelled(std::string_view text, TCharsetId label) {
    for (const std::string_view block : Blocks(text))
        if (std::count_if(block.begin(), block.end(),
                          [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) >=
                kFewestInBlock &&
            ReadsRightAsLabelled(block, label))
            return true;
    return false;
}

// A block of an unlabelled part needs this many bytes above ASCII to be judged on its own.
constexpr std::ptrdiff_t kFewestJudgedInBlock = 32;
// Blocks judged on their own, at most.
constexpr std::size_t kMostJudgedBlocks = 8;

// The judgement of a block of an unlabelled part that reads surely through another chain than
// the part's, into other letters: then no one charset reads the whole part.
std::optional<TJudgement> BlockReadsOtherwise(std::string_view text, const TDamageChain& chain) {
    const std::vector<std::string_view> blocks = Blocks(text);
    if (blocks.size() < 2)
        return std::nullopt;
    std::size_t judged = 0;
    for (const std::string_view block : blocks) {
        if (std::count_if(block.begin(), block.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x80;
            }) < kFewestJudgedInBlock)
            continue;
        if (judged++ == kMostJudgedBlocks)
            break;
        const TJudgement own = JudgeDamage(block);
        if (own.Kind != TTextKind::Text || !own.Confident || own.Chain == chain)
            continue;
        if (UndoDamage(own.Chain, TCharsetId::UTF8, block) !=
            UndoDamage(chain, TCharsetId::UTF8, block))
            return own;
    }
    return std::nullopt;
}

bool IsField(std::string_view field, std::string_view name) {
    return field.size() > name.size() && field[name.size()] == ':' &&
           EqualsNoCase(field.substr(0, name.size()), name);
}

} // namespace

TRepairPlan TMessageJudge::Plan(std::optional<TCharsetId> to, bool withHeaders) const {
    TRepairPlan plan;
    const std::vector<TPartInfo>& parts = FHandler->FParts;
    plan.Plans.resize(parts.size());
    plan.Bare = !parts.empty() && !parts[0].Part.HeaderBlock && !parts[0].Part.Multipart;
    const auto unsure = [&](const std::string& why) {
        plan.Answer = TRepairAnswer::Unsure;
        plan.Why = why;
        return plan;
    };
    // Each text part judged alone, under its label.
    std::vector<TJudgement> judgements(parts.size());
    std::vector<bool> judged(parts.size(), false);
    std::vector<std::size_t> report(parts.size(), 0); // each text part's place in plan.Parts
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TPartInfo& info = parts[i];
        if (!info.Text)
            continue;
        for (const TMimeDefect defect : info.Part.Defects)
            plan.Notes.push_back(info.Part.Place + " " + info.Part.Type + ": " +
                                 std::string(DefectName(defect)));
        report[i] = plan.Parts.size();
        plan.Parts.push_back(
            {info.Part.Place, info.Part.Type, info.Part.Charset, {}, false, info.Why});
        if (!info.Why.empty()) {
            plan.Notes.push_back(info.Part.Place + " " + info.Part.Type + ": " + info.Why);
            continue;
        }
        judgements[i] =
            KeepingLabel(info, JudgeDamage(Judged(info), CharsetByName(info.Part.Charset)));
        judged[i] = true;
    }
    // A part left unsure takes the verdict of its company: a sure alternative of the same text,
    // else the message's longest sure text part.
    const auto companyOf = [&](std::size_t i) -> const TJudgement* {
        const TJudgement* best = nullptr;
        std::size_t bestLength = 0;
        bool bestSibling = false;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (k == i || !judged[k] || judgements[k].Kind != TTextKind::Text ||
                !judgements[k].Confident)
                continue;
            const bool sibling = parts[k].ParentPlace == parts[i].ParentPlace;
            const std::size_t length = Judged(parts[k]).size();
            if (!best || (sibling && !bestSibling) ||
                (sibling == bestSibling && length > bestLength)) {
                best = &judgements[k];
                bestLength = length;
                bestSibling = sibling;
            }
        }
        return best;
    };
    std::vector<TJudgement> own = judgements;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!judged[i] || own[i].Kind != TTextKind::Text || own[i].Confident)
            continue;
        if (const TJudgement* company = companyOf(i))
            judgements[i] = KeepingLabel(
                parts[i],
                JudgeInCompany({Judged(parts[i]), CharsetByName(parts[i].Part.Charset)}, *company));
    }
    // The company of the headers: the first sure text part.
    TJudgement company;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (judged[i] && judgements[i].Kind == TTextKind::Text && judgements[i].Confident) {
            company = judgements[i];
            break;
        }
    // Reported whole, also when a part below leaves the message unsure.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (judged[i]) {
            plan.Parts[report[i]].Judgement = judgements[i];
            plan.Parts[report[i]].Judged = true;
        }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!judged[i])
            continue;
        const TPartInfo& info = parts[i];
        const TJudgement& judgement = judgements[i];
        const std::string where = info.Part.Place + " " + info.Part.Type;
        if (judgement.Kind == TTextKind::Binary) {
            if (plan.Bare)
                return unsure("control characters, no text to judge");
            plan.Notes.push_back(where + ": control characters, no text to judge; left as it is");
            continue;
        }
        const TForeignReadingDef* foreignTable = nullptr;
        if (judgement.Kind == TTextKind::Foreign) {
            // Another language's text is no damage. A bare text given --to stays too, but is
            // told: a single-byte one does not say which charset of its script it is in, and a
            // Cyrillic charset lacks its letters (UTF-8 asked of UTF-8 is no change). A part is
            // right as labelled when it reads as its label's language, even below the margin.
            if (!judgement.Confident && !ReadsAsLabelled(Judged(info), info.Part.Charset)) {
                const std::string why = "no reading wins clearly (confidence " +
                                        ConfidenceText(judgement.Confidence) + ")";
                return unsure(plan.Bare ? why : where + ": " + why);
            }
            if (plan.Bare && to &&
                !(judgement.ForeignCharset == "utf-8" && *to == TCharsetId::UTF8))
                return unsure(
                    ChainText(judgement) +
                    (judgement.ForeignCharset == "utf-8"
                         ? "; its letters cannot be written in " + std::string(CharsetName(*to))
                         : "; its charset cannot be known from the text alone"));
            if (plan.Bare || !to)
                continue;
            // In mail the label says the charset. A part right as labelled in a charset we read
            // is written in UTF-8, which holds every letter; in a Cyrillic target its letters
            // would be lost, and a label we cannot read leaves its charset unknown.
            const std::string& label = info.Part.Charset;
            const std::optional<TCharsetId> labelled =
                label == "us-ascii" ? std::nullopt : CharsetByName(label);
            foreignTable = labelled ? nullptr : ForeignByLabel(label);
            const bool asLabelled =
                (labelled && (CharsetByName(judgement.ForeignCharset) == labelled ||
                              ReadsAsLabelled(Judged(info), label))) ||
                (foreignTable && (judgement.ForeignCharset == foreignTable->Name ||
                                  ReadsAsLabelled(Judged(info), label)));
            if (asLabelled && labelled && *labelled == *to)
                continue;
            if (!asLabelled)
                return unsure(where + ": " + ChainText(judgement) +
                              (label.empty() || label == "us-ascii"
                                   ? "; its charset cannot be known from the text alone"
                               : labelled || foreignTable
                                   ? "; its letters do not read as its label " + label
                                   : "; its label " + label + " cannot be converted"));
            if (*to != TCharsetId::UTF8)
                return unsure(
                    where + ": " + ChainText(judgement) +
                    (judgement.Script == "Cyrillic"
                         ? "; converted only to utf-8, which has all its letters"
                         : "; its letters cannot be written in " + std::string(CharsetName(*to))));
        } else if (judgement.Kind != TTextKind::Text) {
            continue;
        } else if (!judgement.Confident) {
            const std::string why =
                "no reading wins clearly (confidence " + ConfidenceText(judgement.Confidence) + ")";
            return unsure(plan.Bare ? why : where + ": " + why);
        }
        const std::optional<TCharsetId> declared = CharsetByName(info.Part.Charset);
        if (judgement.Kind == TTextKind::Text && declared && IsSingleByte(*declared) &&
            (judgement.Chain.Count > 0 || judgement.Chain.LastWritten() != *declared) &&
            BlockReadsAsLabelled(Judged(info), *declared)) {
            const std::string why = "its lines do not read as one charset: some read right as " +
                                    info.Part.Charset + ", the rest as " + ChainText(judgement);
            return unsure(plan.Bare ? why : where + ": " + why);
        }
        if (judgement.Kind == TTextKind::Text && !declared &&
            (judgement.Chain.Count > 0 || !plan.Bare || to)) {
            if (const auto block = BlockReadsOtherwise(Judged(info), judgement.Chain)) {
                const std::string why = "its lines do not read as one charset: the whole as " +
                                        ChainText(judgement) + ", a paragraph as " +
                                        ChainText(*block);
                return unsure(plan.Bare ? why : where + ": " + why);
            }
        }
        const bool foreign = judgement.Kind == TTextKind::Foreign;
        TDamageChain chain = judgement.Chain;
        // A charset of another language only the writer's table reads: its plan's chain stands
        // for a single-byte text written in UTF-8.
        if (foreign)
            chain = TDamageChain{.Original = foreignTable ? TCharsetId::Windows1252
                                                          : *CharsetByName(info.Part.Charset)};
        const TCharsetId now = chain.LastWritten();
        const TCharsetId target = to ? *to : now;
        const bool bytesChange = chain.Count > 0 || now != target;
        const bool labelChange =
            !plan.Bare && CharsetByName(info.Part.Charset) != std::optional(target);
        const std::string label(CharsetName(target));
        const bool html = info.Part.Type == "text/html";
        const std::string meta = html ? HtmlCharset(info.Prefix) : std::string();
        const bool metaChange = html && !meta.empty() &&
                                CharsetByName(meta) != std::optional(target) &&
                                (bytesChange || labelChange);
        if (!bytesChange && !labelChange && !metaChange)
            continue;
        auto part = std::make_shared<TPartPlan>();
        part->Rewrite = bytesChange || metaChange;
        part->Chain = chain;
        part->Target = target;
        part->In = info.Part.Encoding;
        part->Out = info.Part.Encoding;
        part->LineEnd = info.LineEnd;
        part->Html = html;
        part->Label = label;
        part->EndsWithLineEnd = info.EndsWithLineEnd;
        part->Where = where;
        part->Foreign = foreign && foreignTable ? &foreignTable->UpperHalf : nullptr;
        // Another language's text is told in the charset it was converted from: its label's.
        TJudgement asConverted = judgement;
        if (foreign)
            asConverted.ForeignCharset =
                foreignTable ? std::string_view(foreignTable->Name) : CharsetName(chain.Original);
        // 8-bit bytes under 7bit are 8bit; a line that could pass 998 bytes is quoted-printable.
        const bool plain = info.Part.Encoding == TTransferEncoding::SevenBit ||
                           info.Part.Encoding == TTransferEncoding::EightBit;
        // A character of a single-byte charset takes up to three bytes in UTF-8; undone damage
        // only ever shortens a line.
        const std::size_t growth = target == TCharsetId::UTF8 && IsSingleByte(now) ? 3 : 1;
        if (plain && part->Rewrite && !plan.Bare && info.LongestLine * growth > kMostLineBytes)
            part->Out = TTransferEncoding::QuotedPrintable;
        else if (info.Part.Encoding == TTransferEncoding::SevenBit &&
                 (info.EightBit || bytesChange))
            part->Out = TTransferEncoding::EightBit;
        if (part->Rewrite && TUndoStream(chain, target).CanFail())
            plan.CanFail = true;
        plan.Plans[i] = part;
        plan.Undid = plan.Undid || chain.Count > 0;
        plan.Repairs.push_back(where + ": " +
                               (foreign       ? ChainText(asConverted)
                                : chain.Count ? ChainText(judgement)
                                              : "reads as " + ChainText(judgement)) +
                               (bytesChange ? "; written in " : "; labelled ") + label);
    }
    // The headers of every part: their texts judged, the labels and transfer encodings set.
    // A message that is written anyway is written with its split display names whole.
    const std::vector<std::shared_ptr<const TPartPlan>> bodyPlans = plan.Plans;
    const std::vector<std::string> bodyRepairs = plan.Repairs;
    const auto headerPass = [&](bool tidy) -> std::optional<std::string> {
        plan.Plans = bodyPlans;
        plan.Repairs = bodyRepairs;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const TPartInfo& info = parts[i];
            // What a signature covers stays as it came: the parts inside multipart/signed.
            const bool signatureOwn =
                info.Part.Type == "multipart/signed" || info.Part.Type == "multipart/encrypted";
            if (!withHeaders || !info.KeptHeaders || (info.Part.Signed && !signatureOwn))
                continue;
            const std::shared_ptr<const TPartPlan>& body = plan.Plans[i];
            // A part's own fields (its file name) keep company with its own text.
            const bool ownSure = judged[i] && judgements[i].Kind == TTextKind::Text &&
                                 judgements[i].Confident && i != 0;
            const TJudgement& ownCompany = ownSure ? judgements[i] : company;
            const std::string_view headers = info.Headers;
            const std::string eol = info.LineEnd == TLineEnd::CRLF ? "\r\n" : "\n";
            std::string out;
            std::size_t at = 0;
            bool changed = false;
            bool sawType = false;
            bool sawEncoding = false;
            std::size_t fieldsEnd = 0;
            for (const TFieldRange& range : HeaderFields(headers)) {
                std::string field(headers.substr(range.Begin, range.End - range.Begin));
                const TFieldVerdict verdict = JudgeField(field, ownCompany, to, tidy);
                if (verdict.Unsure)
                    return std::optional<std::string>(
                        (info.Part.Place.empty() || i == 0 ? std::string()
                                                           : info.Part.Place + " ") +
                        "header " + verdict.Name + ": no reading wins clearly");
                if (verdict.Field) {
                    field = *verdict.Field;
                    plan.Repairs.push_back((i == 0 || info.Part.Place.empty()
                                                ? std::string()
                                                : info.Part.Place + " ") +
                                           verdict.Name);
                }
                if (body && IsField(field, "content-type")) {
                    sawType = true;
                    field = WithCharset(field, body->Label);
                }
                if (body && IsField(field, "content-transfer-encoding")) {
                    sawEncoding = true;
                    if (body->Out != body->In)
                        field = WithTransferEncoding(field, EncodingLabel(body->Out));
                }
                if (field != headers.substr(range.Begin, range.End - range.Begin))
                    changed = true;
                out.append(headers.substr(at, range.Begin - at));
                out += field;
                at = range.End;
                fieldsEnd = out.size();
            }
            out.append(headers.substr(at));
            if (body && !plan.Bare) {
                std::string added;
                if (!sawType)
                    added += "Content-Type: " + info.Part.Type + "; charset=" + body->Label + eol;
                if (!sawEncoding && body->Out != body->In)
                    added +=
                        "Content-Transfer-Encoding: " + std::string(EncodingLabel(body->Out)) + eol;
                if (!added.empty()) {
                    out.insert(fieldsEnd, added);
                    changed = true;
                }
            }
            if (!changed)
                continue;
            auto part = body ? std::make_shared<TPartPlan>(*body) : std::make_shared<TPartPlan>();
            part->Headers = std::move(out);
            plan.Plans[i] = part;
        }
        return std::nullopt;
    };
    const auto anyPlan = [&] {
        return std::any_of(plan.Plans.begin(), plan.Plans.end(),
                           [](const auto& p) { return p != nullptr; });
    };
    if (const auto why = headerPass(false))
        return unsure(*why);
    if (anyPlan()) {
        if (const auto why = headerPass(true))
            return unsure(*why);
    }
    const bool any = std::any_of(plan.Plans.begin(), plan.Plans.end(),
                                 [](const auto& p) { return p != nullptr; });
    plan.Answer = any ? TRepairAnswer::Repair : TRepairAnswer::Nothing;
    return plan;
}

// ---- the second pass ----

namespace {

std::string FailureText(const std::string& where, const TUndoStream::TFailure& failure,
                        TCharsetId target) {
    std::string text = where + "line " + std::to_string(failure.Line) + ", character " +
                       std::to_string(failure.Column) + ": ";
    if (!failure.TargetLacks)
        return text + "the damage found at the start cannot be undone here; nothing written";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(failure.Char));
    char utf8[4];
    const std::string shown(utf8, EncodeUtf8Char(failure.Char, utf8));
    return text + "\"" + shown + "\" (" + code + ") cannot be written in " +
           std::string(CharsetName(target)) + "; nothing written";
}

} // namespace

ERepairFailure::ERepairFailure(const std::string& where, const TUndoStream::TFailure& failure,
                               TCharsetId target)
    : std::runtime_error(FailureText(where, failure, target)), FFailure(failure) {}

class TMessageWriter::THandler : public TMimeWalkHandler {
public:
    THandler(const TRepairPlan& plan, TSink sink) : FPlan(plan), FSink(std::move(sink)) {}

    void PartBegin(const TMimePart&, std::string_view headers) override {
        const std::size_t index = FNext++;
        FCurrent = index < FPlan.Plans.size() ? FPlan.Plans[index].get() : nullptr;
        FOpen.push_back(FCurrent);
        if (FCurrent && FCurrent->Headers)
            FSink(*FCurrent->Headers);
        else
            FSink(headers);
        if (FCurrent && FCurrent->Rewrite) {
            FDecoder = std::make_unique<TTransferDecoder>(FCurrent->In);
            FUndo = std::make_unique<TUndoStream>(FCurrent->Chain, FCurrent->Target);
            FEncoder = std::make_unique<TTransferEncoder>(FCurrent->Out, FCurrent->LineEnd);
            FHtmlHeld.clear();
            FHtmlDone = !FCurrent->Html;
            FOutput.clear();
        }
    }

    void PartBody(const TMimePart&, std::string_view bytes) override {
        if (!FCurrent || !FCurrent->Rewrite) {
            FSink(bytes);
            return;
        }
        FDecoded.clear();
        FDecoder->Feed(bytes, FDecoded);
        Undo(FDecoded, false);
    }

    void PartEnd(const TMimePart&) override {
        const TPartPlan* plan = FOpen.back();
        FOpen.pop_back();
        if (plan && plan->Rewrite && plan == FCurrent && FDecoder) {
            FDecoded.clear();
            FDecoder->Finish(FDecoded);
            Undo(FDecoded, true);
            FDecoder.reset();
            FUndo.reset();
            FEncoder.reset();
        }
        FCurrent = FOpen.empty() ? nullptr : FOpen.back();
    }

    void Structure(std::string_view bytes) override { FSink(bytes); }

private:
    void Undo(const std::string& decoded, bool last) {
        FUndone.clear();
        if (FCurrent->Foreign) {
            char utf8[4];
            for (const char c : decoded) {
                const auto b = static_cast<unsigned char>(c);
                if (b < 0x80)
                    FUndone += c;
                else
                    FUndone.append(utf8, EncodeUtf8Char((*FCurrent->Foreign)[b - 0x80u], utf8));
            }
        }
        bool ok = FCurrent->Foreign || FUndo->Feed(decoded.data(), decoded.size(), FUndone);
        if (ok && last && !FCurrent->Foreign)
            ok = FUndo->Finish(FUndone);
        if (!ok)
            throw ERepairFailure(FCurrent->Where + ", ", FUndo->Failure(), FCurrent->Target);
        if (!FHtmlDone) {
            FHtmlHeld += FUndone;
            if (FHtmlHeld.size() < kHtmlHead && !last)
                return;
            FUndone = WithHtmlCharset(FHtmlHeld, FCurrent->Label);
            FHtmlHeld.clear();
            FHtmlDone = true;
        }
        FOutput.clear();
        FEncoder->Feed(FUndone, FOutput);
        if (last) {
            FEncoder->Finish(FOutput);
            // Base64 ends its last line; a body that came without one before its boundary
            // stays so.
            if (FCurrent->Out == TTransferEncoding::Base64 && !FCurrent->EndsWithLineEnd) {
                if (!FOutput.empty() && FOutput.back() == '\n')
                    FOutput.pop_back();
                if (!FOutput.empty() && FOutput.back() == '\r')
                    FOutput.pop_back();
            }
        }
        FSink(FOutput);
    }

    const TRepairPlan& FPlan;
    TSink FSink;
    std::size_t FNext = 0;
    const TPartPlan* FCurrent = nullptr;
    std::vector<const TPartPlan*> FOpen;
    std::unique_ptr<TTransferDecoder> FDecoder;
    std::unique_ptr<TUndoStream> FUndo;
    std::unique_ptr<TTransferEncoder> FEncoder;
    std::string FDecoded;
    std::string FUndone;
    std::string FOutput;
    std::string FHtmlHeld;
    bool FHtmlDone = true;
};

TMessageWriter::TMessageWriter(const TRepairPlan& plan, TSink sink)
    : FHandler(std::make_unique<THandler>(plan, std::move(sink))),
      FWalk(std::make_unique<TMimeWalk>(*FHandler)) {}

TMessageWriter::~TMessageWriter() = default;

void TMessageWriter::Feed(std::string_view bytes) {
    FWalk->Feed(bytes);
}

void TMessageWriter::Finish() {
    FWalk->Finish();
}

} // namespace vorn

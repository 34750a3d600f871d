/*
 * Takes a block whole by comparing it with one seen before, so that only its numbers and name
 * tails need reading. learn_stencil lexes a block token by token, matches it against the patterns
 * of its head word and cuts it into literal bytes and holes; fit_stencil tests later text against
 * those bytes and fills the holes. StencilCache keeps the stencils per head word, the latest used
 * in front, and spaces out learning after failures. Holes must be read here just as parse_tail and
 * the lexer read them, or the two routes would give different values.
 */
#include "language/stencils.hpp"

#include <algorithm>
#include <cstring>

#include "language/lexer.hpp"

namespace language {

namespace {

// The word that stands for a number hole in a pattern.
constexpr std::string_view number_word = "NUMBER";

// The tail of a generated name is the longest run of word bytes: digits,
// letters and '_' (a node "12_34", a pole "end1").
constexpr std::size_t longest_tail = 64;

bool tail_byte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// An index as parse_tail reads it: digits, no leading zero but for 0
// itself, below 2^31.
bool scan_index(const char*& q, const char* end, std::uint32_t& out)
{
    const char* begin = q;
    std::uint64_t value = 0;
    // At most eleven digits are read, enough to see that there are too many and too few to
    // overflow 64 bits. q moves on even when the index is refused.
    while (q != end && *q >= '0' && *q <= '9' && q - begin <= 10) {
        value = value * 10 + static_cast<std::uint64_t>(*q - '0');
        ++q;
    }
    const auto digits = q - begin;
    if (digits == 0 || digits > 10 || (digits > 1 && *begin == '0') || value > 0x7fffffffu) {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// The tail of a generated name where it starts: the longest run of tail
// bytes, read as parse_tail reads it; a node is read digit by digit.
bool scan_tail(const char*& q, const char* end, Kind kind, StencilHole& hole)
{
    const char* tail = q;
    if (q != end && *q >= '0' && *q <= '9') {
        // The byte after the second index must not be a tail byte, so "12_34" is taken and
        // "12_34x" is not.
        if (scan_index(q, end, hole.i) && q != end && *q == '_' && scan_index(++q, end, hole.j) &&
            (q == end || !tail_byte(*q))) {
            hole.form = Form::node;
            return true;
        }
        return false;
    }
    // The run stops at 65 bytes; no pole is that long, so parse_tail turns it down.
    while (q != end && tail_byte(*q) && static_cast<std::size_t>(q - tail) <= longest_tail) {
        ++q;
    }
    return parse_tail(kind, {tail, static_cast<std::size_t>(q - tail)}, hole);
}

}  // namespace

StencilPatterns::StencilPatterns(std::vector<StencilPattern> patterns)
{
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        Compiled c;
        // The index is the place in the caller's list, so it stays right when an earlier pattern
        // is left out.
        c.index = k;
        c.text.assign(patterns[k].text.begin(), patterns[k].text.end());
        std::vector<LexProblem> problems;
        lex_range(c.text.data(), c.text.data() + c.text.size(), 1, c.tokens, problems);
        if (!problems.empty() || c.tokens.empty() || !c.tokens.front().is(Tok::word)) {
            continue;  // a pattern that does not lex fits nothing
        }
        c.head = c.tokens.front().word;
        heads_[static_cast<std::size_t>(c.head)] = c.head != Word::other;
        // The tokens point into c.text; moving a vector hands over its buffer, so they still hold
        // afterwards.
        compiled_.push_back(std::move(c));
    }
}

// nth counts from 0 and falls only on a match, so 1 gives the second field with that key. An
// absent field gives a static default one, so the reference is valid in either case.
const StencilField& Stencil::field(Word key, int nth) const
{
    for (const StencilField& f : fields) {
        if (f.key == key && nth-- == 0) {
            return f;
        }
    }
    static const StencilField none;
    return none;
}

// Lines count from the block's first, so 0 stands both for a word on that line and for an absent
// one.
std::uint32_t Stencil::line_of(Word word, int nth) const
{
    for (const auto& [w, line] : words) {
        if (w == word && nth-- == 0) {
            return line;
        }
    }
    return 0;
}

void StencilCache::used(Word head, std::size_t index)
{
    std::vector<const Stencil*>& list = by_head_[static_cast<std::size_t>(head)];
    // Moves the stencil to the front and those before it back by one: index 2 of A B C gives C A
    // B.
    if (index != 0) {
        std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(index),
                    list.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    }
}

const Stencil* StencilCache::add(Stencil stencil)
{
    // The lists hold addresses of elements of stencils_, so these must not move. A stencil pushed
    // off the end of its list still stays in stencils_.
    stencils_.push_back(std::move(stencil));
    const Stencil* added = &stencils_.back();
    std::vector<const Stencil*>& list = by_head_[static_cast<std::size_t>(added->head)];
    list.insert(list.begin(), added);
    if (list.size() > kept_per_head) {
        list.pop_back();
    }
    return added;
}

bool StencilCache::may_learn(Word head)
{
    std::uint32_t& skip = skip_[static_cast<std::size_t>(head)];
    if (skip == 0) {
        return true;
    }
    --skip;
    return false;
}

// Failures in a row make may_learn refuse 1, 2, 4 and so on up to 4096 times before the next try,
// so blocks that fit no pattern cost little. One success clears this.
void StencilCache::learned(Word head, bool success)
{
    std::uint32_t& backoff = backoff_[static_cast<std::size_t>(head)];
    backoff = success ? 0 : std::min<std::uint32_t>(backoff == 0 ? 1 : backoff * 2, 4096);
    skip_[static_cast<std::size_t>(head)] = backoff;
}

// Returns the bytes taken from p, or 0 for no fit. Holes are appended in text order, and a failure
// cuts `holes` back to its old size, so the caller's earlier ones stay.
std::size_t fit_stencil(const Stencil& stencil, const char* p, const char* end, std::vector<StencilHole>& holes)
{
    const char* q = p;
    const char* literal = stencil.text.data();
    std::size_t done = 0;  // of the literal text
    const std::size_t first = holes.size();
    // `until` counts from the start of the stencil's text. The length is checked first so that
    // memcmp stays within the input.
    const auto literal_fits = [&](std::size_t until) {
        const std::size_t n = until - done;
        if (static_cast<std::size_t>(end - q) < n || std::memcmp(q, literal + done, n) != 0) {
            return false;
        }
        q += n;
        done = until;
        return true;
    };
    const auto fail = [&] {
        holes.resize(first);
        return std::size_t{0};
    };
    for (const Stencil::Segment& segment : stencil.segments) {
        if (!literal_fits(segment.literal_end)) {
            return fail();
        }
        StencilHole& hole = holes.emplace_back();
        if (segment.hole == Stencil::HoleKind::number) {
            // An optional minus sign right before the number: its own token,
            // which negates the number as -1 times it.
            const bool negative = q != end && *q == '-';
            q += negative ? 1 : 0;
            // scan_number_at has to start on a digit or a point before one, so anything else is
            // turned away first, such as a minus with a blank after it.
            if (q == end || !((*q >= '0' && *q <= '9') || (*q == '.' && q + 1 != end && q[1] >= '0' && q[1] <= '9'))) {
                return fail();
            }
            const NumberScan scan = scan_number_at(q, end);
            if (!scan.clean()) {
                return fail();
            }
            hole.number = negative ? -1.0 * scan.value : scan.value;
            q = scan.end;
            continue;
        }
        if (!scan_tail(q, end, segment.vertex_tail ? Kind::vertex : Kind::object, hole)) {
            return fail();
        }
    }
    if (!literal_fits(stencil.text.size())) {
        return fail();
    }
    return static_cast<std::size_t>(q - p);
}

namespace {

// A quoted name of a pattern against one of the block, learning the prefix
// from the first: '$' and '@' cut the pattern's text into literal pieces.
// Gives the tails' places within the name, in order.
struct TailPlace {
    // Offsets into the block's name, with `end` just after the tail.
    std::size_t begin, end;
    bool vertex;
};

bool fit_name(std::string_view pattern, std::string_view name, std::string& prefix, bool& have_prefix,
              std::vector<TailPlace>& tails)
{
    tails.clear();
    if (pattern.empty() || pattern[0] != '$') {
        return pattern == name;
    }
    // Matched from the end: a tail has no space and no "->", so each one
    // runs back to the last occurrence of the literal before it.
    std::string_view rest = name;
    // For "$ @->@" and "ball 0_0->1_0" the first pass finds "->" and the tail at bytes 10 to 13,
    // the second finds the space and the tail at 5 to 8. The pattern's remaining space is then cut
    // off the rest, which leaves the prefix "ball".
    std::string_view pat = pattern.substr(1);
    std::vector<TailPlace> found;
    while (!pat.empty()) {
        const std::size_t at = pat.find_last_of('@');
        if (at == std::string_view::npos) {
            if (!rest.ends_with(pat)) {
                return false;
            }
            rest.remove_suffix(pat.size());
            pat = {};
            break;
        }
        const std::string_view after = pat.substr(at + 1);
        if (!rest.ends_with(after)) {
            return false;
        }
        rest.remove_suffix(after.size());
        const std::string_view before = pat.substr(0, at);
        // The literal before this tail: the text since the previous '@', or the whole.
        const std::size_t previous = before.find_last_of('@');
        const std::string_view lead = previous == std::string_view::npos ? before : before.substr(previous + 1);
        const std::size_t lead_at = lead.empty() ? std::string_view::npos : rest.rfind(lead);
        // A tail needs a literal before it to show where it begins, so "@@" or a '@' right after
        // '$' fits nothing.
        if (lead.empty() || lead_at == std::string_view::npos) {
            return false;
        }
        const std::size_t tail_begin = lead_at + lead.size();
        found.push_back({tail_begin, rest.size(), lead.ends_with(" vx ")});
        rest = rest.substr(0, tail_begin);
        pat = before;
    }
    // The first name with a '$' sets the prefix, and later ones must repeat it.
    if (have_prefix ? rest != prefix : false) {
        return false;
    }
    if (!have_prefix) {
        prefix.assign(rest);
        have_prefix = true;
    }
    // The tails were found last to first; the cuts need them in text order.
    tails.assign(found.rbegin(), found.rend());
    for (const TailPlace& t : tails) {
        StencilHole hole;
        const std::string_view tail = name.substr(t.begin, t.end - t.begin);
        if (!std::all_of(tail.begin(), tail.end(), tail_byte) ||
            !parse_tail(t.vertex ? Kind::vertex : Kind::object, tail, hole)) {
            return false;
        }
    }
    return true;
}

bool same_token(const Token& pattern, const Token& block)
{
    // Strings agree by kind alone here, as fit_name compares their text.
    if (pattern.kind != block.kind) {
        return false;
    }
    if (pattern.kind == Tok::word) {
        return pattern.word == block.word && pattern.view() == block.view();
    }
    return true;
}

}  // namespace

// Returns a stencil the cache owns, or null when the block does not lex or fits no pattern; the
// first pattern that passes wins. The prefix is not a hole: its bytes stay literal, so a stencil
// serves the blocks of one body only.
const Stencil* learn_stencil(StencilCache& cache, Word head, const char* p, const char* end, Line line)
{
    std::vector<Token> tokens;
    std::vector<TokenRange> ranges;
    if (!lex_block(p, end, line, tokens, ranges)) {
        return nullptr;
    }
    const char* block_end = ranges.back().end;
    std::vector<TailPlace> tails;
    for (const StencilPatterns::Compiled& pattern : cache.patterns().compiled()) {
        if (pattern.head != head) {
            continue;
        }
        Stencil stencil;
        stencil.pattern = pattern.index;
        stencil.head = head;
        bool have_prefix = false;
        // Holes as byte ranges of the block, in order, and whether each is a vertex's tail.
        struct Cut {
            const char* begin;
            const char* end;
            Stencil::HoleKind kind;
            bool vertex;
        };
        std::vector<Cut> cuts;
        std::size_t b = 0;
        bool fits = true;
        for (std::size_t k = 0; k < pattern.tokens.size() && fits; ++k) {
            const Token& pt = pattern.tokens[k];
            if (b >= tokens.size()) {
                fits = false;
                break;
            }
            if (pt.is(Tok::word) && pt.view() == number_word) {
                // A number, or a minus sign right before one.
                const bool negative = tokens[b].is(Tok::minus) && b + 1 < tokens.size() &&
                                      tokens[b + 1].is(Tok::number) && ranges[b].end == ranges[b + 1].begin;
                if (!negative && !tokens[b].is(Tok::number)) {
                    fits = false;
                    break;
                }
                cuts.push_back({ranges[b].begin, ranges[b + (negative ? 1 : 0)].end, Stencil::HoleKind::number, false});
                b += negative ? 2 : 1;
                continue;
            }
            if (!same_token(pt, tokens[b])) {
                fits = false;
                break;
            }
            if (pt.is(Tok::string)) {
                if (!fit_name(pt.view(), tokens[b].view(), stencil.prefix, have_prefix, tails)) {
                    fits = false;
                    break;
                }
                for (const TailPlace& t : tails) {
                    cuts.push_back(
                        {tokens[b].text + t.begin, tokens[b].text + t.end, Stencil::HoleKind::tail, t.vertex});
                }
            }
            ++b;
        }
        // The block must be used up to its last token, and some name must have given the prefix.
        if (!fits || b != tokens.size() || !have_prefix) {
            continue;
        }
        // The fields at the block's own depth: a word before a '{'.
        std::uint64_t depth = 0;
        // Lines are kept relative to the head's, so they hold wherever the stencil fits. In "head
        // { key { value } }" the first brace makes the depth 1, where key is seen before its own
        // brace makes it 2.
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k].is(Tok::word) && tokens[k].word != Word::other) {
                stencil.words.emplace_back(tokens[k].word, static_cast<std::uint32_t>(tokens[k].line - line));
            }
            if (tokens[k].is(Tok::lbrace)) {
                ++depth;
            } else if (tokens[k].is(Tok::rbrace)) {
                --depth;
            } else if (depth == 1 && tokens[k].is(Tok::word) && k + 2 < tokens.size() &&
                       tokens[k + 1].is(Tok::lbrace)) {
                stencil.fields.push_back({tokens[k].word, static_cast<std::uint32_t>(tokens[k].line - line),
                                          static_cast<std::uint32_t>(tokens[k + 2].line - line)});
            }
        }
        const char* at = p;
        // A segment ends at the length the literal text has so far. With the number of "x { 5 }"
        // as a hole, "x { " gives literal_end 4 and " }" is the rest, so the text has 6 bytes.
        for (const Cut& cut : cuts) {
            stencil.text.append(at, cut.begin);
            stencil.segments.push_back({static_cast<std::uint32_t>(stencil.text.size()), cut.kind, cut.vertex});
            at = cut.end;
        }
        stencil.text.append(at, block_end);
        stencil.lines = tokens.back().line - line;
        stencil.tokens = static_cast<std::uint32_t>(tokens.size());
        std::vector<StencilHole> holes;
        // A stencil is kept only if it takes back its own block to the last byte. It is matched up
        // to `end`, not block_end, so the bytes after the block are in reach as they are for later
        // blocks.
        if (fit_stencil(stencil, p, end, holes) != static_cast<std::size_t>(block_end - p)) {
            continue;  // a block whose holes the stencil cannot read back as they were lexed
        }
        return cache.add(std::move(stencil));
    }
    return nullptr;
}

}  // namespace language

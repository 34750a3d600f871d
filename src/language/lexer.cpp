#include "language/lexer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "language/diagnostics.hpp"

namespace language {

std::string describe(const Token& token)
{
    switch (token.kind) {
    case Tok::end:
        return "the end of the document";
    case Tok::word: {
        std::string text(1, '\'');
        text.append(token.view());
        text += '\'';
        return text;
    }
    case Tok::string:
        return "the name " + quoted(token.view());
    case Tok::number:
        return "a number";
    case Tok::lbrace:
        return "'{'";
    case Tok::rbrace:
        return "'}'";
    case Tok::lparen:
        return "'('";
    case Tok::rparen:
        return "')'";
    case Tok::comma:
        return "','";
    case Tok::bar:
        return "'|'";
    case Tok::plus:
        return "'+'";
    case Tok::minus:
        return "'-'";
    case Tok::star:
        return "'*'";
    case Tok::slash:
        return "'/'";
    case Tok::dot:
        return "'.'";
    case Tok::stencil: {
        std::string text(1, '\'');
        text.append(text_of(token.word));
        text += '\'';
        return text;
    }
    }
    return "a token";
}

namespace {

constexpr bool word_start(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr bool word_char(unsigned char c)
{
    return word_start(c) || (c >= '0' && c <= '9');
}

bool digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool line_end(char c)
{
    return c == '\n' || c == '\r';
}

// The first line end at or after p, or end.
const char* line_end_from(const char* p, const char* end)
{
    const auto* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* limit = feed != nullptr ? feed : end;
    const auto* ret = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(limit - p)));
    return ret != nullptr ? ret : limit;
}

// The bytes the lexer has no use for: neither a token's start nor a blank,
// a line end or a comment.
constexpr std::array<bool, 256> unexpected_bytes = [] {
    std::array<bool, 256> is{};
    for (int c = 0; c < 256; ++c) {
        is[static_cast<std::size_t>(c)] = !word_char(static_cast<unsigned char>(c));
    }
    for (const char c : std::string_view("\"{}(),|+-*/.# \t\f\v\n\r")) {
        is[static_cast<unsigned char>(c)] = false;
    }
    return is;
}();

// A byte as a message names it: '@', or 0x01 for one that does not print.
std::string byte_text(unsigned char c, bool quoted)
{
    if (c >= 0x21 && c < 0x7f) {
        return quoted ? std::string{'\'', static_cast<char>(c), '\''} : std::string(1, static_cast<char>(c));
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", c);
    return text;
}

}  // namespace

bool unexpected_byte(unsigned char c)
{
    return unexpected_bytes[c];
}

NumberScan scan_number_at(const char* p, const char* end)
{
    NumberScan scan;
    const char* begin = p;
    auto digits = [&] {
        while (p != end && digit(static_cast<unsigned char>(*p))) {
            ++p;
        }
    };
    digits();
    if (p != end && *p == '.') {
        ++p;
        digits();
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        // An exponent needs digits after its optional sign.
        ++p;
        if (p != end && (*p == '+' || *p == '-')) {
            ++p;
        }
        scan.bad_exponent = p == end || !digit(static_cast<unsigned char>(*p));
        digits();
    }
    const auto n = static_cast<std::size_t>(p - begin);
    if (p != end && word_start(static_cast<unsigned char>(*p))) {
        scan.runs_into_word = true;
        // The word is part of the bad number, not a token of its own.
        while (p != end && word_char(static_cast<unsigned char>(*p))) {
            ++p;
        }
    }
    scan.end = p;
    if (n > max_number_bytes) {
        scan.too_long = true;
        return scan;
    }
    // A number that cannot be read has no value to judge: it is not also
    // out of range.
    if (scan.runs_into_word || scan.bad_exponent) {
        return scan;
    }
    // A plain decimal of at most fifteen digits is an integer and a power of
    // ten below 1e23, both exact doubles, and their quotient is rounded
    // once: the very double from_chars gives.
    {
        std::uint64_t mantissa = 0;
        int digits = 0, fraction = -1;
        bool plain = true;
        for (const char* d = begin; d != begin + n; ++d) {
            if (*d == '.') {
                fraction = 0;
                continue;
            }
            if (*d < '0' || *d > '9' || ++digits > 15) {
                plain = false;
                break;
            }
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*d - '0');
            fraction += fraction >= 0 ? 1 : 0;
        }
        if (plain) {
            static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            scan.value = static_cast<double>(mantissa) / powers[fraction < 0 ? 0 : fraction];
            return scan;
        }
    }
    // A number that starts with its point reads as if a 0 stood before it.
    char text[max_number_bytes + 2];
    std::size_t len = 0;
    if (*begin == '.') {
        text[len++] = '0';
    }
    std::memcpy(text + len, begin, n);
    len += n;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(text, text + len, value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(value))) {
        scan.out_of_range = true;
        value = 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    scan.value = value;
    return scan;
}

namespace {

// Where a lexer puts what it finds: the tokens and problems, and for a
// batch lexed with stencils the blocks it takes whole; or for learning, the
// byte range of each token.
struct LexOut {
    std::vector<Token>& tokens;
    std::vector<LexProblem>& problems;
    TokenBatch* batch = nullptr;  // with stencils: its blocks and holes
    StencilCache* stencils = nullptr;
    std::vector<TokenRange>* ranges = nullptr;
};

class BatchLexer {
public:
    BatchLexer(const char* begin, const char* end, Line first_line, LexOut out)
        : out_(out), p_(begin), end_(end), line_(first_line)
    {
    }

    void run()
    {
        for (;;) {
            skip_blanks();
            if (p_ == end_) {
                break;
            }
            if (fresh_line_ && out_.stencils != nullptr && word_start(static_cast<unsigned char>(*p_)) &&
                take_stencil_block()) {
                continue;
            }
            fresh_line_ = false;
            scan();
        }
    }

    // Lexes one block from its head to the '}' that closes it; false when
    // it holds a problem or is not closed before `end`.
    bool run_block()
    {
        std::uint64_t depth = 0;
        for (;;) {
            skip_blanks();
            if (p_ == end_) {
                return false;
            }
            const char* begin = p_;
            scan();
            out_.ranges->push_back({begin, p_});
            if (!out_.problems.empty() || out_.tokens.size() > max_block_tokens) {
                return false;
            }
            const Tok kind = out_.tokens.back().kind;
            if (kind == Tok::lbrace) {
                ++depth;
            } else if (kind == Tok::rbrace) {
                if (depth == 0) {
                    return false;
                }
                if (--depth == 0) {
                    return true;
                }
            }
        }
    }

    static constexpr std::size_t max_block_tokens = 2000;

private:
    // A problem at the token being scanned, or at `token` of the batch.
    template <Diag id>
    void problem_at(std::uint64_t token, Line line)
    {
        static_assert(holes(row_of(id).format) == 0, "a problem with values is made by unexpected()");
        out_.problems.push_back({token, line, 1, id, 0, {}});
    }
    // A problem about a piece of text, a number out of range.
    template <Diag id>
    void problem_about(std::uint64_t token, Line line, std::string_view text)
    {
        static_assert(holes(row_of(id).format) == 1, "a problem about a text takes the text");
        out_.problems.push_back({token, line, 1, id, 0, std::string(text)});
    }

    void skip_blanks()
    {
        const char* p = p_;
        Line line = line_;
        while (p != end_) {
            const char c = *p;
            if (c == '\n') {
                ++line;
            } else if (c == '\r') {
                // A lone carriage return ends a line; before a line feed it is part of that line end.
                if (p + 1 == end_ || p[1] != '\n') {
                    ++line;
                }
            } else if (c == '#') {
                p = line_end_from(p, end_);
                continue;
            } else if (c != ' ' && c != '\t' && c != '\f' && c != '\v') {
                break;
            }
            ++p;
        }
        fresh_line_ = fresh_line_ || line != line_;
        p_ = p;
        line_ = line;
    }

    // The block whose head word starts here, taken whole when it fits a
    // stencil the lexer has, or one it learns from it.
    bool take_stencil_block()
    {
        const char* word_end = p_;
        while (word_end != end_ && word_char(static_cast<unsigned char>(*word_end))) {
            ++word_end;
        }
        const auto n = static_cast<std::size_t>(word_end - p_);
        const Word head = n <= longest_word ? word_of({p_, n}) : Word::other;
        StencilCache& cache = *out_.stencils;
        if (!cache.patterns().heads(head)) {
            return false;
        }
        std::vector<StencilHole>& holes = out_.batch->holes;
        const std::vector<const Stencil*>& known = cache.for_head(head);
        for (std::size_t k = 0; k < known.size(); ++k) {
            if (const std::size_t bytes = fit_stencil(*known[k], p_, end_, holes); bytes != 0) {
                const Stencil* stencil = known[k];
                cache.used(head, k);
                emit_stencil_block(*stencil, bytes, holes.size() - stencil->segments.size());
                return true;
            }
        }
        if (!cache.may_learn(head)) {
            return false;
        }
        const Stencil* learned = learn_stencil(cache, head, p_, end_, line_);
        cache.learned(head, learned != nullptr);
        if (learned == nullptr) {
            return false;
        }
        const std::size_t bytes = fit_stencil(*learned, p_, end_, holes);
        if (bytes == 0) {
            return false;
        }
        emit_stencil_block(*learned, bytes, holes.size() - learned->segments.size());
        return true;
    }

    void emit_stencil_block(const Stencil& stencil, std::size_t bytes, std::size_t first_hole)
    {
        std::vector<StencilBlock>& blocks = out_.batch->blocks;
        blocks.push_back(
            {&stencil, static_cast<std::uint32_t>(first_hole), static_cast<std::uint32_t>(bytes), out_.tokens.size()});
        Token& t = start(Tok::stencil);
        t.word = stencil.head;
        t.text = p_;
        t.length = static_cast<std::uint32_t>(blocks.size() - 1);
        p_ += bytes;
        line_ += stencil.lines;
        fresh_line_ = false;
    }

    Token& start(Tok kind)
    {
        Token& t = out_.tokens.emplace_back();
        t.kind = kind;
        t.line = line_;
        return t;
    }

    void scan()
    {
        const auto c = static_cast<unsigned char>(*p_);
        if (word_start(c)) {
            const char* begin = p_;
            while (p_ != end_ && word_char(static_cast<unsigned char>(*p_))) {
                ++p_;
            }
            Token& t = start(Tok::word);
            const auto n = static_cast<std::size_t>(p_ - begin);
            t.text = begin;
            t.length = static_cast<std::uint32_t>(n < max_name_bytes ? n : max_name_bytes);
            t.word = n <= longest_word ? word_of({begin, n}) : Word::other;
            if (n > max_name_bytes) {
                problem_at<Diag::word_too_long>(out_.tokens.size() - 1, line_);
            }
            return;
        }
        if (c == '"') {
            scan_string();
            return;
        }
        if (digit(c) || (c == '.' && p_ + 1 != end_ && digit(static_cast<unsigned char>(p_[1])))) {
            scan_number();
            return;
        }
        Tok kind = Tok::end;
        switch (c) {
        case '.':
            kind = Tok::dot;
            break;
        case '{':
            kind = Tok::lbrace;
            break;
        case '}':
            kind = Tok::rbrace;
            break;
        case '(':
            kind = Tok::lparen;
            break;
        case ')':
            kind = Tok::rparen;
            break;
        case ',':
            kind = Tok::comma;
            break;
        case '|':
            kind = Tok::bar;
            break;
        case '+':
            kind = Tok::plus;
            break;
        case '-':
            kind = Tok::minus;
            break;
        case '*':
            kind = Tok::star;
            break;
        case '/':
            kind = Tok::slash;
            break;
        default:
            break;
        }
        if (kind != Tok::end) {
            start(kind).text = p_++;
            return;
        }
        unexpected();
    }

    // A run of bytes that start no token and separate none: one problem.
    void unexpected()
    {
        const auto first = static_cast<unsigned char>(*p_);
        const char* begin = p_;
        while (p_ != end_ && unexpected_byte(static_cast<unsigned char>(*p_))) {
            ++p_;
        }
        auto count = static_cast<std::uint64_t>(p_ - begin);
        if (out_.batch != nullptr) {
            // With the run's bytes that its piece left out.
            const char* text = out_.batch->text.data();
            count = out_.batch->bytes_to(static_cast<std::size_t>(p_ - text)) -
                    out_.batch->bytes_to(static_cast<std::size_t>(begin - text));
        }
        const Diag id = count > 1                       ? Diag::unexpected_bytes
                        : first >= 0x21 && first < 0x7f ? Diag::unexpected_character
                                                        : Diag::unexpected_byte;
        out_.problems.push_back({out_.tokens.size(), line_, count, id, first, {}});
    }

    void scan_string()
    {
        const Line line = line_;
        const char* begin = ++p_;
        while (p_ != end_ && *p_ != '"' && !line_end(*p_)) {
            ++p_;
        }
        const auto n = static_cast<std::size_t>(p_ - begin);
        Token& t = start(Tok::string);
        t.line = line;
        t.text = begin;
        t.length = static_cast<std::uint32_t>(n < max_name_bytes ? n : max_name_bytes);
        if (p_ == end_ || *p_ != '"') {
            problem_at<Diag::quoted_name_not_closed>(out_.tokens.size() - 1, line);
            return;
        }
        ++p_;
        if (n > max_name_bytes) {
            problem_at<Diag::quoted_name_too_long>(out_.tokens.size() - 1, line);
        }
    }

    void scan_number()
    {
        const std::size_t index = out_.tokens.size();
        const char* const begin = p_;
        const NumberScan scan = scan_number_at(p_, end_);
        p_ = scan.end;
        if (scan.bad_exponent) {
            problem_at<Diag::exponent_without_digits>(index, line_);
        }
        if (scan.runs_into_word) {
            problem_at<Diag::number_runs_into_word>(index, line_);
        }
        // A number that could not be read is not a number: its expression
        // fails, where a 0 in its place would be judged as if given.
        Token& t = start(Tok::number);
        const bool unread = scan.bad_exponent || scan.runs_into_word || scan.too_long || scan.out_of_range;
        t.number = unread ? std::numeric_limits<double>::quiet_NaN() : scan.value;
        if (scan.too_long) {
            problem_at<Diag::number_too_long>(index, line_);
        } else if (scan.out_of_range) {
            // Too small when its exponent is negative, too large otherwise.
            const std::string_view written(begin, static_cast<std::size_t>(scan.end - begin));
            const std::size_t e = written.find_first_of("eE");
            if (e != std::string_view::npos && e + 1 < written.size() && written[e + 1] == '-') {
                problem_about<Diag::number_too_small>(index, line_, written);
            } else {
                problem_about<Diag::number_too_large>(index, line_, written);
            }
        }
    }

    LexOut out_;
    const char* p_;
    const char* end_;
    Line line_;
    bool fresh_line_ = true;  // no token yet on the current line
};

}  // namespace

std::string lex_message(const LexProblem& problem)
{
    switch (problem.id) {
    case Diag::unexpected_character:
        return message<Diag::unexpected_character>(byte_text(problem.byte, false));
    case Diag::unexpected_byte:
        return message<Diag::unexpected_byte>(byte_text(problem.byte, false));
    case Diag::unexpected_bytes:
        return message<Diag::unexpected_bytes>(problem.count, byte_text(problem.byte, true));
    case Diag::number_too_large:
        return message<Diag::number_too_large>(problem.text);
    case Diag::number_too_small:
        return message<Diag::number_too_small>(problem.text);
    default:
        return std::string(row_of(problem.id).format);
    }
}

namespace {

// The line feeds in [p, end), sixteen bytes at a step where the processor
// has SSE2.
Line count_feeds(const char* p, const char* end)
{
    Line count = 0;
#ifdef __SSE2__
    const __m128i feed = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        // At most 255 steps, so that no byte lane of the sums overflows.
        const std::ptrdiff_t steps = std::min<std::ptrdiff_t>((end - p) / 16, 255);
        __m128i sums = _mm_setzero_si128();
        for (std::ptrdiff_t k = 0; k < steps; ++k, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, feed));
        }
        const __m128i wide = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += static_cast<Line>(_mm_cvtsi128_si32(wide)) +
                 static_cast<Line>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(wide, wide)));
    }
#endif
    return count + static_cast<Line>(std::count(p, end, '\n'));
}

}  // namespace

Line count_line_ends(const PieceText& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    Line count = count_feeds(begin, end);
    if (std::memchr(begin, '\r', text.size()) != nullptr) {
        for (const char* p = begin; p != end; ++p) {
            if (*p == '\r' && (p + 1 == end || p[1] != '\n')) {
                ++count;
            }
        }
    }
    return count;
}

void lex_batch(TokenBatch& batch, StencilCache* stencils)
{
    batch.tokens.clear();
    batch.problems.clear();
    batch.blocks.clear();
    batch.holes.clear();
    batch.next_block = 0;
    batch.expanded = 0;
    batch.tokens.reserve(batch.text.size() / (stencils != nullptr ? 40 : 5) + 16);
    const char* begin = batch.text.data();
    BatchLexer(
        begin, begin + batch.text.size(), batch.first_line, {batch.tokens, batch.problems, &batch, stencils, nullptr})
        .run();
    // Room for every whole block's tokens: lexed again where it stands, it
    // leaves the tokens before it in place.
    std::size_t whole = batch.tokens.size();
    for (const StencilBlock& block : batch.blocks) {
        whole += block.stencil->tokens - 1;
    }
    batch.tokens.reserve(whole);
}

void lex_range(const char* begin, const char* end, Line first_line, std::vector<Token>& tokens,
               std::vector<LexProblem>& problems)
{
    BatchLexer(begin, end, first_line, {tokens, problems}).run();
}

bool lex_block(const char* begin, const char* end, Line first_line, std::vector<Token>& tokens,
               std::vector<TokenRange>& ranges)
{
    std::vector<LexProblem> problems;
    return BatchLexer(begin, end, first_line, {tokens, problems, nullptr, nullptr, &ranges}).run_block();
}

}  // namespace language

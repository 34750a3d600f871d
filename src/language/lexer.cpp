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
        is[static_cast<std::size_t>(c)] = true;
    }
    for (const char c : std::string_view("\"{}(),|+-*/.# \t\f\v\n\r")) {
        is[static_cast<unsigned char>(c)] = false;
    }
    for (int c = 0; c < 256; ++c) {
        if (word_char(static_cast<unsigned char>(c))) {
            is[static_cast<std::size_t>(c)] = false;
        }
    }
    return is;
}();

bool unexpected_byte(unsigned char c)
{
    return unexpected_bytes[c];
}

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

class BatchLexer {
public:
    explicit BatchLexer(TokenBatch& batch)
        : batch_(batch), p_(batch.text.data()), end_(batch.text.data() + batch.text.size()), line_(batch.first_line)
    {
    }

    void run()
    {
        for (;;) {
            skip_blanks();
            if (p_ == end_) {
                break;
            }
            scan();
        }
    }

private:
    // A problem at the token being scanned, or at `token` of the batch.
    template <Diag id>
    void problem_at(std::uint64_t token, Line line)
    {
        static_assert(holes(row_of(id).format) == 0, "a problem with values is made by unexpected()");
        batch_.problems.push_back({token, line, 1, id, 0, {}});
    }
    // A problem about a piece of text, a number out of range.
    template <Diag id>
    void problem_about(std::uint64_t token, Line line, std::string_view text)
    {
        static_assert(holes(row_of(id).format) == 1, "a problem about a text takes the text");
        batch_.problems.push_back({token, line, 1, id, 0, std::string(text)});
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
        p_ = p;
        line_ = line;
    }

    Token& start(Tok kind)
    {
        Token& t = batch_.tokens.emplace_back();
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
                problem_at<Diag::word_too_long>(batch_.tokens.size() - 1, line_);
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
        const auto count = static_cast<std::uint64_t>(p_ - begin);
        const Diag id = count > 1                       ? Diag::unexpected_bytes
                        : first >= 0x21 && first < 0x7f ? Diag::unexpected_character
                                                        : Diag::unexpected_byte;
        batch_.problems.push_back({batch_.tokens.size(), line_, count, id, first, {}});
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
            problem_at<Diag::quoted_name_not_closed>(batch_.tokens.size() - 1, line);
            return;
        }
        ++p_;
        if (n > max_name_bytes) {
            problem_at<Diag::quoted_name_too_long>(batch_.tokens.size() - 1, line);
        }
    }

    void scan_number()
    {
        const char* begin = p_;
        const std::size_t index = batch_.tokens.size();
        auto digits = [&] {
            while (p_ != end_ && digit(static_cast<unsigned char>(*p_))) {
                ++p_;
            }
        };
        digits();
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            digits();
        }
        bool bad_exponent = false;
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            // An exponent needs digits after its optional sign.
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            bad_exponent = p_ == end_ || !digit(static_cast<unsigned char>(*p_));
            digits();
        }
        const auto n = static_cast<std::size_t>(p_ - begin);
        if (bad_exponent) {
            problem_at<Diag::exponent_without_digits>(index, line_);
        }
        const bool runs_into_word = p_ != end_ && word_start(static_cast<unsigned char>(*p_));
        if (runs_into_word) {
            problem_at<Diag::number_runs_into_word>(index, line_);
            // The word is part of the bad number, not a token of its own.
            while (p_ != end_ && word_char(static_cast<unsigned char>(*p_))) {
                ++p_;
            }
        }
        // A number that could not be read is not a number: its expression
        // fails, where a 0 in its place would be judged as if given.
        Token& t = start(Tok::number);
        t.number = std::numeric_limits<double>::quiet_NaN();
        if (bad_exponent || n > max_number_bytes) {
            if (n > max_number_bytes) {
                problem_at<Diag::number_too_long>(index, line_);
            }
            return;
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
            // Too small when its exponent is negative, too large otherwise.
            const std::string_view written(begin, n);
            const std::size_t e = written.find_first_of("eE");
            if (e != std::string_view::npos && e + 1 < n && written[e + 1] == '-') {
                problem_about<Diag::number_too_small>(index, line_, written);
            } else {
                problem_about<Diag::number_too_large>(index, line_, written);
            }
            return;
        }
        if (ec == std::errc() && !runs_into_word) {
            t.number = value;
        }
    }

    TokenBatch& batch_;
    const char* p_;
    const char* end_;
    Line line_;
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

Line count_line_ends(const std::vector<char>& text)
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

void lex_batch(TokenBatch& batch)
{
    batch.tokens.clear();
    batch.problems.clear();
    batch.tokens.reserve(batch.text.size() / 5 + 16);
    BatchLexer(batch).run();
}

}  // namespace language

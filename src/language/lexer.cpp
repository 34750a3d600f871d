#include "language/lexer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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

bool word_start(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool word_char(unsigned char c)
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
    template <Diag id, typename... Values>
    void problem(const Values&... values)
    {
        problem_at<id>(batch_.tokens.size(), line_, values...);
    }
    template <Diag id, typename... Values>
    void problem_at(std::uint64_t token, Line line, const Values&... values)
    {
        batch_.problems.push_back({token, line, id, message<id>(values...)});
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
                while (p != end_ && !line_end(*p)) {
                    ++p;
                }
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
        ++p_;
        if (kind != Tok::end) {
            start(kind).text = p_ - 1;
            return;
        }
        if (c >= 0x21 && c < 0x7f) {
            problem<Diag::unexpected_character>(std::string(1, static_cast<char>(c)));
        } else {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02x", c);
            problem<Diag::unexpected_byte>(byte);
        }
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
                problem_at<Diag::number_too_small>(index, line_, written);
            } else {
                problem_at<Diag::number_too_large>(index, line_, written);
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

Line count_line_ends(const std::vector<char>& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    Line count = static_cast<Line>(std::count(begin, end, '\n'));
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

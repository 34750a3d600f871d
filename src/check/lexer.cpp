/*
 * Pulls bytes from a source in blocks and cuts them into tokens on demand. peek(), advance() and
 * take() work on a small ring, which scan_ahead() fills by calling scan(); that skips blanks and
 * comments and hands quoted names and numbers to their own routines. Reading goes through byte(),
 * which calls refill() when the buffer runs out, so a token may span blocks. Malformed input is
 * reported and scanning goes on, and past the end further requests yield more Tok::end tokens.
 */
#include "check/lexer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace check {

// fread gives 0 both at the end of the file and on an error; failed() tells the two apart.
std::size_t FileSource::read(char* buffer, std::size_t capacity)
{
    return std::fread(buffer, 1, capacity, file_);
}

bool FileSource::failed() const
{
    return std::ferror(file_) != 0;
}

std::size_t MemorySource::read(char* buffer, std::size_t capacity)
{
    std::size_t n = bytes_.size() < capacity ? bytes_.size() : capacity;
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (n != 0) {
        std::memcpy(buffer, bytes_.data(), n);
    }
    // The view shrinks from the front: ten bytes read with a capacity of 4 come out as 4, 4, 2 and
    // then 0.
    bytes_.remove_prefix(n);
    return n;
}

std::string describe(const Token& token)
{
    switch (token.kind) {
    case Tok::end:
        return "the end of the document";
    case Tok::word:
        return "'" + token.text + "'";
    case Tok::string:
        return "the name " + quoted(token.text);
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

Lexer::Lexer(ByteSource& source, Diagnostics& diagnostics)
    : source_(source), diagnostics_(diagnostics), buffer_(new char[block])
{
}

// Must be called with the buffer used up, since the new block overwrites it. A short read is not
// the end; a read of 0 is, and at_end_ then keeps the source from being asked again.
bool Lexer::refill()
{
    if (at_end_) {
        return false;
    }
    pos_ = 0;
    len_ = source_.read(buffer_.get(), block);
    if (len_ == 0) {
        at_end_ = true;
        return false;
    }
    return true;
}

const Token& Lexer::scan_ahead(std::size_t ahead)
{
    // `ahead` is below the ring size at every call site.
    if (ahead >= lookahead) {
        ahead = lookahead - 1;
    }
    // Slots wrap around: with head_ 3 and one token held, the next goes to slot (3 + 1) % 4 = 0.
    // Errors are reported while scanning, so a message can come out before the caller reaches that
    // token.
    while (filled_ <= ahead) {
        scan(ring_[(head_ + filled_) % lookahead]);
        ++filled_;
    }
    return ring_[(head_ + ahead) % lookahead];
}

Token Lexer::take()
{
    peek(0);
    Token token = std::move(ring_[head_]);
    // A moved-from string holds an unspecified value, so it is emptied before the slot is reused.
    ring_[head_].text.clear();
    advance();
    return token;
}

namespace {

bool word_start(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool word_char(int c)
{
    return word_start(c) || (c >= '0' && c <= '9');
}

bool digit(int c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

void Lexer::skip_blanks()
{
    // Indents are most of a document's bytes: run over them in the buffer
    // with local copies of the position and line, stored once at the end.
    const char* buf = buffer_.get();
    std::size_t pos = pos_;
    std::uint32_t line = line_;
    for (;;) {
        if (pos == len_) {
            pos_ = pos;
            line_ = line;
            if (!refill()) {
                return;
            }
            pos = pos_;
            buf = buffer_.get();
        }
        const char c = buf[pos];
        if (c == '\n') {
            ++line;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') {
            break;
        }
        ++pos;
    }
    pos_ = pos;
    line_ = line;
}

void Lexer::scan(Token& token)
{
    token.text.clear();
    token.number = 0.0;
    for (;;) {
        skip_blanks();
        int c = byte();
        if (c < 0) {
            token.kind = Tok::end;
            token.line = line_;
            return;
        }
        if (c == '#') {
            // Comment: skip to the line feed, which the loop then counts.
            for (;;) {
                if (pos_ == len_ && !refill()) {
                    break;
                }
                const char* start = buffer_.get() + pos_;
                const void* nl = std::memchr(start, '\n', len_ - pos_);
                if (nl != nullptr) {
                    pos_ += static_cast<std::size_t>(static_cast<const char*>(nl) - start);
                    break;
                }
                pos_ = len_;
            }
            continue;
        }
        token.line = line_;
        if (word_start(c)) {
            token.kind = Tok::word;
            if (take_run(token.text, [](char byte) { return word_char(static_cast<unsigned char>(byte)); })) {
                diagnostics_.error(token.line, "word is too long");
            }
            return;
        }
        if (c == '"') {
            ++pos_;
            scan_string(token);
            return;
        }
        if (digit(c)) {
            scan_number(token);
            return;
        }
        if (c == '.') {
            // A point followed by a digit starts a number; otherwise it is
            // the selector of .x, .position and the like.
            ++pos_;
            int next = byte();
            if (next >= 0 && digit(next)) {
                // The point is already consumed, so it is put back as "0." and .5 is converted as
                // 0.5. scan_number() takes a non-empty scratch_ as the sign of this case.
                scratch_.assign(1, '0');
                scratch_ += '.';
                scan_number(token);
                return;
            }
            token.kind = Tok::dot;
            return;
        }
        ++pos_;
        switch (c) {
        case '{':
            token.kind = Tok::lbrace;
            return;
        case '}':
            token.kind = Tok::rbrace;
            return;
        case '(':
            token.kind = Tok::lparen;
            return;
        case ')':
            token.kind = Tok::rparen;
            return;
        case ',':
            token.kind = Tok::comma;
            return;
        case '|':
            token.kind = Tok::bar;
            return;
        case '+':
            token.kind = Tok::plus;
            return;
        case '-':
            token.kind = Tok::minus;
            return;
        case '*':
            token.kind = Tok::star;
            return;
        case '/':
            token.kind = Tok::slash;
            return;
        default:
            break;
        }
        // The byte is already passed, so after the message the outer loop goes on to find a real
        // token. A non-ASCII UTF-8 character gets one message for each of its bytes.
        if (c >= 0x21 && c < 0x7f) {
            std::string message = "unexpected character '";
            message += static_cast<char>(c);
            message += '\'';
            diagnostics_.error(line_, message);
        } else {
            char message[64];
            std::snprintf(message, sizeof message, "unexpected byte 0x%02x", c);
            diagnostics_.error(line_, message);
        }
    }
}

// text must not exceed max_text on entry, or the subtraction below would wrap; scan() empties it
// first. Bytes over the limit are consumed but not stored, so the next token starts in the right
// place: a word of 5000 letters keeps 4096 and drops 904.
template <typename Accepted>
bool Lexer::take_run(std::string& text, Accepted accepted)
{
    bool cut = false;
    while (byte() >= 0) {
        // Take the run inside the buffer at once.
        const char* buf = buffer_.get();
        std::size_t end = pos_;
        while (end < len_ && accepted(buf[end])) {
            ++end;
        }
        const std::size_t run = end - pos_;
        const std::size_t kept = std::min(run, max_text - text.size());
        cut = cut || kept < run;
        text.append(buf + pos_, kept);
        pos_ = end;
        if (end != len_) {
            break;  // the run ends inside this block
        }
    }
    return cut;
}

void Lexer::scan_string(Token& token)
{
    token.kind = Tok::string;
    const bool too_long = take_run(token.text, [](char byte) { return byte != '"' && byte != '\n'; });
    // The run stops at the closing quote, a line feed or the end of input.
    if (byte() != '"') {
        // The line feed is left unread, so skip_blanks() still counts it. The token keeps the text
        // read so far.
        diagnostics_.error(token.line, "quoted name is not closed on its line");
        return;
    }
    ++pos_;
    if (too_long) {
        diagnostics_.error(token.line, "quoted name is too long");
    }
}

// A sign is not part of the number: -2 arrives as a minus and a 2. Both exits must leave scratch_
// empty, or the next number would be taken for one that began with a point.
void Lexer::scan_number(Token& token)
{
    // scratch_ already holds "0." when the number started with a point.
    bool after_point = !scratch_.empty();
    if (!after_point) {
        scratch_.clear();
    }
    token.kind = Tok::number;
    bool too_long = false;
    auto keep = [&](int c) {
        if (scratch_.size() < 400) {
            scratch_ += static_cast<char>(c);
        } else {
            too_long = true;
        }
        ++pos_;
    };
    int c = byte();
    while (c >= 0 && digit(c)) {
        keep(c);
        c = byte();
    }
    // A number that began with a point takes no second one: .5.3 gives 0.5 and then 0.3.
    if (!after_point && c == '.') {
        keep(c);
        c = byte();
        while (c >= 0 && digit(c)) {
            keep(c);
            c = byte();
        }
    }
    if (c == 'e' || c == 'E') {
        // An exponent needs digits after its optional sign; "2E" or "2E+"
        // alone is reported.
        keep(c);
        c = byte();
        if (c == '+' || c == '-') {
            keep(c);
            c = byte();
        }
        if (c < 0 || !digit(c)) {
            diagnostics_.error(token.line, "number has an exponent without digits");
        }
        while (c >= 0 && digit(c)) {
            keep(c);
            c = byte();
        }
    }
    // The word is not consumed: 2x is reported, then gives the number 2 and the word x.
    if (c >= 0 && word_start(c)) {
        diagnostics_.error(token.line, "number runs into a word");
    }
    if (too_long) {
        diagnostics_.error(token.line, "number is too long");
        token.number = 0.0;
        scratch_.clear();
        return;
    }
    double value = 0.0;
    const char* first = scratch_.data();
    const char* last = first + scratch_.size();
    // from_chars ignores the locale, so the decimal point is a dot everywhere. It stops at the
    // last character that fits a number: 2E+, reported above, converts as 2.
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(value))) {
        diagnostics_.error(token.line, "number is out of range");
        value = 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    (void)ptr;
    token.number = value;
    scratch_.clear();
}

}  // namespace check

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "check/diagnostics.hpp"

namespace check {

// Where the document's bytes come from. The reader pulls them in blocks, so
// a document is never held whole in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; returns 0 at the end of the input.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
    // True when the end was a read error, not the end of the data.
    virtual bool failed() const { return false; }
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    std::size_t read(char* buffer, std::size_t capacity) override;
    bool failed() const override;

private:
    std::FILE* file_;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t capacity) override;

private:
    std::string_view bytes_;
};

enum class Tok : std::uint8_t {
    end,
    word,
    string,
    number,
    lbrace,
    rbrace,
    lparen,
    rparen,
    comma,
    bar,
    plus,
    minus,
    star,
    slash,
    dot,
};

struct Token {
    Tok kind = Tok::end;
    std::uint32_t line = 0;
    std::string text;     // words and the contents of quoted names
    double number = 0.0;  // numbers
    bool is(Tok k) const { return kind == k; }
    // Called with literals: inlined, the compare of a known length needs no call.
    bool is_word(std::string_view w) const
    {
        return kind == Tok::word && text.size() == w.size() && std::memcmp(text.data(), w.data(), w.size()) == 0;
    }
};

// Short description of a token for messages: 'object', "ball 0_0", '{', end of document.
std::string describe(const Token& token);

// Splits the document into tokens. Blanks, tabs, carriage returns and line
// feeds only separate tokens; a # outside a quoted name starts a comment
// that runs to the end of its line. Quoted names end at the next double quote
// and may hold any byte but a line feed. Malformed pieces are reported and
// skipped, so the token stream always ends.
class Lexer {
public:
    static constexpr std::size_t max_text = 4096;

    Lexer(ByteSource& source, Diagnostics& diagnostics);

    // The token `ahead` places after the current one (0 is the current one).
    // Inline, as the reader peeks at nearly every token several times.
    const Token& peek(std::size_t ahead = 0)
    {
        if (ahead < filled_) {
            return ring_[(head_ + ahead) % lookahead];
        }
        return scan_ahead(ahead);
    }
    // Moves past the current token.
    void advance()
    {
        if (filled_ == 0) {
            scan_ahead(0);
        }
        head_ = (head_ + 1) % lookahead;
        --filled_;
    }
    // The current token, then moves past it.
    Token take();

    std::uint32_t line() const { return line_; }
    bool read_failed() const { return source_.failed(); }

private:
    static constexpr std::size_t lookahead = 4;
    static constexpr std::size_t block = std::size_t{1} << 16;

    int byte()
    {
        if (pos_ == len_ && !refill()) {
            return -1;
        }
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    bool refill();
    const Token& scan_ahead(std::size_t ahead);
    // Moves past blanks, tabs and line feeds, counting the lines.
    void skip_blanks();
    void scan(Token& token);
    // Appends to text the bytes from the read position for as long as
    // accepted(byte) holds, across blocks, keeping at most max_text of them;
    // returns whether any were cut.
    template <typename Accepted>
    bool take_run(std::string& text, Accepted accepted);
    void scan_string(Token& token);
    void scan_number(Token& token);

    ByteSource& source_;
    Diagnostics& diagnostics_;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool at_end_ = false;
    std::uint32_t line_ = 1;
    std::array<Token, lookahead> ring_{};
    std::size_t head_ = 0;    // ring index of the current token
    std::size_t filled_ = 0;  // tokens scanned ahead, current included
    std::string scratch_;
};

}  // namespace check

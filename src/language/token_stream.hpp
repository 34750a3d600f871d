#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "language/diagnostics.hpp"
#include "language/lexer.hpp"
#include "language/source.hpp"

namespace language {

// The document's tokens in order, with the lookahead the grammar needs.
// The input is cut into pieces at line ends; each piece is lexed on its
// own, and the pieces are handed over in document order, so the tokens,
// their lines and the lexer's problems are the same whatever the number of
// workers. Threads start only when the document has a second piece and the
// process may run on more than one CPU: a reading thread and the lexers.
// Otherwise the calling thread reads and lexes each piece as it needs it.
class TokenStream {
public:
    // The most tokens the grammar looks ahead, the current one included.
    static constexpr std::size_t lookahead = 3;
    // Pieces of about this size: large enough that handing one over costs
    // little, small enough that the pieces in flight take a few MiB.
    static constexpr std::size_t default_piece_bytes = std::size_t{256} << 10;

    // `workers` 0 chooses from the CPUs the calling thread may run on; any
    // other count is the most lexers to start, and never more than those
    // CPUs. 1, like a single CPU, lexes on the calling thread. With
    // `stencils`, the lexers take the blocks that fit them whole: see
    // whole_block(). A piece is cut at the first line end after half of
    // `piece_bytes` (at least one byte); the tokens are the same whatever
    // the size.
    TokenStream(Source& source, Diagnostics& diagnostics, unsigned workers = 0,
                const StencilPatterns* stencils = nullptr, std::size_t piece_bytes = default_piece_bytes);
    ~TokenStream();
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    // The token `Ahead` places after the current one. A lookahead the
    // grammar does not allow is a compile-time error.
    template <std::size_t Ahead = 0>
    const Token& peek()
    {
        static_assert(Ahead < lookahead, "the grammar looks at most two tokens past the current one");
        if (pos_ + Ahead < current_->tokens.size() && pos_ + Ahead < barrier_) {
            return current_->tokens[pos_ + Ahead];
        }
        return peek_slow(Ahead);
    }
    void advance()
    {
        // Inside a piece and short of its next problem or whole block, a
        // step is one add.
        if (pos_ + 1 < current_->tokens.size() && pos_ < barrier_ && !at_end_) {
            ++pos_;
            return;
        }
        advance_slow();
    }

    // A block the lexer took whole, at the current token: its stencil, the
    // values of its holes, its line and its first byte.
    struct WholeBlock {
        const Stencil* stencil = nullptr;
        const StencilHole* holes = nullptr;
        Line line = 0;
        const char* text = nullptr;
    };
    // The block that starts at the current token, when the lexer took it
    // whole; else null. Its tokens, one by one, are what peek() gives from
    // here unless take_whole_block() passes it: the stream is the same
    // either way.
    std::optional<WholeBlock> whole_block()
    {
        // Short of the next problem and whole block, no token is one.
        if (pos_ < current_->tokens.size() && pos_ < barrier_) {
            return std::nullopt;
        }
        return whole_block_slow();
    }
    // Passes the whole block at the current token.
    void take_whole_block();

    // The byte offset in the document of a token's text (see Token) that
    // is the current one, one of the peeked ones or the one just passed.
    std::uint64_t offset(const Token& token) const;

    // The line after the last line end: the document's last line.
    Line last_line() const { return end_line_; }
    // The errno of a failed read, or 0.
    int read_error() const { return source_error_; }
    // The lexer threads started so far: 0 while the pieces are lexed on
    // the calling thread.
    std::size_t lexers_started() const { return threads_.empty() ? 0 : threads_.size() - 1; }

private:
    struct Piece {
        std::unique_ptr<TokenBatch> batch;
        bool lexed = false;
    };
    const Token& peek_slow(std::size_t ahead);
    std::optional<WholeBlock> whole_block_slow();
    void advance_slow();
    bool next_piece();  // makes the following piece current; false at the end
    // Reports the current piece's problems at tokens up to `upto`.
    void report_problems(std::size_t upto);
    // Reports a piece's problems at tokens up to `upto`, those not yet
    // reported.
    void report_problems(TokenBatch& batch, std::size_t upto);
    // The next index of current_ where a step must look: a problem to report
    // or a whole block to lex again.
    void set_barrier();
    // Lexes the batch's next whole block again token by token, so that its
    // tokens are the lexer's own; after a few, the rest of the batch.
    static void expand(TokenBatch& batch);
    // The index of the batch's next whole block's token, or none.
    static std::size_t next_block(const TokenBatch& batch)
    {
        return batch.next_block < batch.blocks.size() ? static_cast<std::size_t>(batch.blocks[batch.next_block].token)
                                                      : ~std::size_t{0};
    }
    void lex(TokenBatch& batch, std::size_t cache);
    std::unique_ptr<TokenBatch> take_piece();   // the next piece in order, or null at the end
    std::unique_ptr<TokenBatch> first_piece();  // read, unlexed; starts the threads when they pay
    std::unique_ptr<TokenBatch> new_batch();    // a spare piece's storage, or a new one
    void retire(std::unique_ptr<TokenBatch> batch);
    bool read_piece(TokenBatch& batch);  // the next piece of text, or false at the end
    // The lexer's state along a piece's unfinished line, scanned once.
    struct LineScan {
        static constexpr std::size_t none = ~std::size_t{0};
        std::size_t at = 0;  // the text's bytes scanned
        bool quoted = false;
        std::size_t comment = none;  // the '#' that starts the line's comment
        std::size_t blank = none;    // just after the first blank between tokens past `half`, or the last before
        std::size_t half = 0;
        std::size_t run = none;    // where the run of unexpected bytes the text ends in starts
        bool leaving_out = false;  // that run's bytes are left out as they are read
        void scan(const PieceText& text);
    };
    // Cuts a piece whose text is one line too long to hold where the lexer
    // needs none of it; true when the piece ends there.
    bool shorten_line(TokenBatch& batch, LineScan& line);
    // Reads on to the end of the line whose rest from text[from] no piece
    // holds: the line end and what follows it are carried over. Gives the
    // bytes dropped.
    std::uint64_t drop_to_line_end(PieceText& text, std::size_t from);
    // Of the bytes text[from, size) just read, leaves out those that go on
    // the run of unexpected bytes the text ended in.
    void leave_out_run(TokenBatch& batch, std::size_t from, LineScan& line);
    std::size_t long_line_bytes() const { return piece_bytes_; }
    void produce();
    void work(std::size_t cache);  // lexes with caches_[cache]
    // Runs a thread's work; what it throws stops every thread and is
    // thrown to the consumer.
    template <typename Work>
    void on_thread(const Work& run);
    // Stops and joins the threads started, the pieces they left kept.
    void stop_threads();

    Source& source_;
    Diagnostics& diagnostics_;

    // The consumer's side.
    std::unique_ptr<TokenBatch> current_;
    std::unique_ptr<TokenBatch> previous_;           // kept one piece longer: a token just passed stays readable
    std::deque<std::unique_ptr<TokenBatch>> ahead_;  // pieces peeked into
    std::size_t pos_ = 0;                            // of the current token in current_
    std::size_t barrier_ = 0;                        // see set_barrier()
    Line end_line_ = 1;
    std::uint64_t end_offset_ = 0;  // of the last piece taken's end
    Token end_token_;
    bool at_end_ = false;

    // The producer's side: text carried over to the next piece.
    std::vector<char> carry_;
    std::uint64_t carry_offset_ = 0;  // of carry_'s first byte in the document
    bool source_done_ = false;
    Line next_line_ = 1;  // of the next piece to read
    int source_error_ = 0;

    // Threads: pieces in document order, each done when lexed. Each event
    // wakes the one thread that waits for it: the reader when there is
    // room, a lexer when there is a piece to lex, the consumer when the
    // piece it waits for is lexed.
    std::mutex mutex_;
    std::condition_variable room_, work_, ready_;
    std::deque<Piece> pieces_;
    std::uint64_t next_to_lex_ = 0, first_in_queue_ = 0;
    bool produced_all_ = false, stopping_ = false;
    std::exception_ptr failure_;  // what a thread threw, for the consumer
    // Passed pieces, their text and tokens kept for new ones: the pieces in
    // flight are allocated once and then go round.
    std::vector<std::unique_ptr<TokenBatch>> spare_;
    std::vector<std::thread> threads_;  // the lexers, then the reader
    std::size_t max_pieces_ = 0;
    unsigned workers_;  // as asked for
    std::size_t piece_bytes_;
    bool begun_ = false;  // the first piece has been read
    // The patterns the lexers learn stencils by, and each lexing thread's
    // stencils: the calling thread's first.
    const StencilPatterns* stencils_;
    std::vector<std::unique_ptr<StencilCache>> caches_;
};

}  // namespace language

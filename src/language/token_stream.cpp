#include "language/token_stream.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>

#include "language/cpus.hpp"

namespace language {

namespace {

// The lexer threads for the `workers` asked for (0: a choice), never more
// than the CPUs; 0 lexes on the calling thread, as one CPU always does.
unsigned lexer_count(unsigned workers)
{
    if (workers == 1) {
        return 0;
    }
    const unsigned cpus = usable_cpus();
    if (cpus < 2) {
        return 0;
    }
    if (workers == 0) {
        // One CPU builds the model, the rest lex; the reading thread mostly
        // waits for the source and shares one.
        return std::min(cpus - 1, 4u);
    }
    return std::min(workers, cpus);
}

// Just after the last line end in text[from, size), or 0 when it holds
// none. A carriage return that ends the text counts only when nothing can
// follow it: else it may be the first half of a line end.
std::size_t last_line_end(const PieceText& text, std::size_t from, bool complete)
{
    const std::size_t size = text.size();
    if (from >= size) {
        return 0;
    }
    const std::size_t returns_end = !complete && text[size - 1] == '\r' ? size - 1 : size;
    const auto after = [&](const void* found) {
        return found == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
    };
    const std::size_t feed = after(::memrchr(text.data() + from, '\n', size - from));
    const std::size_t ret = after(::memrchr(text.data() + from, '\r', returns_end - from));
    return std::max(feed, ret);
}

}  // namespace

std::unique_ptr<TokenBatch> TokenStream::new_batch()
{
    std::lock_guard lock(mutex_);
    if (spare_.empty()) {
        return std::make_unique<TokenBatch>();
    }
    std::unique_ptr<TokenBatch> batch = std::move(spare_.back());
    spare_.pop_back();
    return batch;
}

void TokenStream::retire(std::unique_ptr<TokenBatch> batch)
{
    if (!batch) {
        return;
    }
    // A piece that grew far beyond the usual size (a very long line) gives
    // its memory back rather than keeping it in the round.
    if (batch->text.capacity() > 8 * piece_bytes_) {
        return;
    }
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
}

TokenStream::TokenStream(Source& source, Diagnostics& diagnostics, unsigned workers, const StencilPatterns* stencils,
                         std::size_t piece_bytes)
    : source_(source), diagnostics_(diagnostics), current_(std::make_unique<TokenBatch>()), workers_(workers),
      piece_bytes_(std::max<std::size_t>(piece_bytes, 1)), stencils_(stencils)
{
    end_token_.kind = Tok::end;
    if (stencils_ != nullptr) {
        caches_.push_back(std::make_unique<StencilCache>(*stencils_));
    }
}

void TokenStream::lex(TokenBatch& batch, std::size_t cache)
{
    lex_batch(batch, cache < caches_.size() ? caches_[cache].get() : nullptr);
}

TokenStream::~TokenStream()
{
    stop_threads();
}

bool TokenStream::read_piece(TokenBatch& batch)
{
    // A piece is the carried-over text and what follows, cut after its last
    // line end; the text after that waits for the next piece. A carriage
    // return at the very end of what is read may be half of a line end.
    // Each byte is looked at once for a line end, however long its line;
    // a line too long to hold is cut where the lexer needs none of it.
    PieceText& text = batch.text;
    text.assign(carry_.begin(), carry_.end());
    carry_.clear();
    batch.offset = carry_offset_;
    batch.left_out.clear();
    batch.reported = 0;
    std::size_t cut = 0;      // after the last line end found, or 0
    std::size_t scanned = 0;  // the bytes before this hold no line end after `cut`
    LineScan line;
    line.half = piece_bytes_ / 2;
    std::uint64_t dropped = 0;  // after the text, before carry_
    const auto finish = [&] {
        carry_offset_ = batch.offset + batch.bytes_to(text.size()) + dropped;
        if (text.empty()) {
            return false;
        }
        batch.first_line = next_line_;
        batch.lines = count_line_ends(text);
        next_line_ += batch.lines;
        return true;
    };
    for (;;) {
        if (const std::size_t k = last_line_end(text, scanned, source_done_); k != 0) {
            cut = k;
        }
        // A carriage return at the end is looked at again once more follows.
        scanned = !text.empty() && text.back() == '\r' && !source_done_ ? text.size() - 1 : text.size();
        const bool found = cut != 0;
        if ((found && text.size() >= piece_bytes_ / 2) || source_done_) {
            if (!source_done_ || found) {
                carry_.assign(text.begin() + static_cast<std::ptrdiff_t>(found ? cut : text.size()), text.end());
                text.resize(found ? cut : text.size());
            }
            return finish();
        }
        if (!found && text.size() >= long_line_bytes() && shorten_line(batch, line)) {
            if (line.comment != LineScan::none) {
                dropped = drop_to_line_end(text, line.comment + 1);
            }
            return finish();
        }
        const std::size_t have = text.size();
        text.resize(have + piece_bytes_);
        const std::size_t n = source_.read(text.data() + have, piece_bytes_);
        text.resize(have + n);
        if (n == 0) {
            source_done_ = true;
            source_error_ = source_.error();
        } else if (line.leaving_out) {
            leave_out_run(batch, have, line);
        }
    }
}

void TokenStream::LineScan::scan(const PieceText& text)
{
    for (; at < text.size() && comment == none; ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        run = unexpected_byte(c) ? std::min(run, at) : none;
        if (c == '"') {
            quoted = true;
        } else if (c == '#') {
            comment = at;
        } else if ((c == ' ' || c == '\t' || c == '\f' || c == '\v') && (blank == none || blank < half)) {
            blank = at + 1;
        }
    }
}

bool TokenStream::shorten_line(TokenBatch& batch, LineScan& line)
{
    PieceText& text = batch.text;
    line.scan(text);
    // A comment: the piece ends after its '#'.
    if (line.comment != LineScan::none) {
        return true;
    }
    // A run of unexpected bytes is one problem that tells its first byte and
    // its length: a few of its bytes are kept, the rest only counted.
    const std::size_t kept_run = std::max<std::size_t>(piece_bytes_ / 4, 1);
    if (line.run != LineScan::none && !line.leaving_out && text.size() - line.run > kept_run) {
        const std::size_t at = line.run + kept_run;
        batch.left_out.push_back({at, text.size() - at});
        text.resize(at);
        line.at = at;
        line.blank = LineScan::none;  // a cut is made after what is left out
        line.leaving_out = true;
        return false;
    }
    // Between two tokens, half a piece on or as near as there is: the next
    // piece starts there, within the line (and a block whose head is its
    // first token is taken whole or not, the same either way).
    if (line.blank != LineScan::none && !line.leaving_out) {
        carry_.assign(text.begin() + static_cast<std::ptrdiff_t>(line.blank), text.end());
        text.resize(line.blank);
        return true;
    }
    return false;
}

void TokenStream::leave_out_run(TokenBatch& batch, std::size_t from, LineScan& line)
{
    PieceText& text = batch.text;
    std::size_t end = from;
    while (end < text.size() && unexpected_byte(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    batch.left_out.back().bytes += end - from;
    text.erase(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(end));
    line.at = from;
    line.leaving_out = from == text.size();
}

std::uint64_t TokenStream::drop_to_line_end(PieceText& text, std::size_t from)
{
    std::uint64_t dropped = 0;
    for (;;) {
        const char* begin = text.data() + from;
        const char* end = text.data() + text.size();
        const auto* feed = static_cast<const char*>(std::memchr(begin, '\n', text.size() - from));
        const auto* ret = static_cast<const char*>(
            std::memchr(begin, '\r', static_cast<std::size_t>((feed != nullptr ? feed : end) - begin)));
        const char* line_end = ret != nullptr ? ret : feed;
        if (line_end != nullptr) {
            dropped += static_cast<std::uint64_t>(line_end - begin);
            carry_.assign(line_end, end);
            break;
        }
        dropped += text.size() - from;
        text.resize(from);
        if (source_done_) {
            break;
        }
        text.resize(from + piece_bytes_);
        const std::size_t n = source_.read(text.data() + from, piece_bytes_);
        text.resize(from + n);
        if (n == 0) {
            source_done_ = true;
            source_error_ = source_.error();
        }
    }
    text.resize(from);
    return dropped;
}

template <typename Work>
void TokenStream::on_thread(const Work& run)
{
    try {
        run();
    } catch (...) {
        // Memory that ran out on a thread: every thread stops, and the
        // consumer throws it where it waits.
        {
            std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
            stopping_ = true;
        }
        room_.notify_all();
        work_.notify_all();
        ready_.notify_all();
    }
}

void TokenStream::produce()
{
    for (;;) {
        std::unique_ptr<TokenBatch> batch = new_batch();
        const bool more = read_piece(*batch);
        std::unique_lock lock(mutex_);
        if (!more) {
            produced_all_ = true;
            spare_.push_back(std::move(batch));
            work_.notify_all();  // every lexer ends
            ready_.notify_one();
            return;
        }
        room_.wait(lock, [&] { return stopping_ || pieces_.size() < max_pieces_; });
        if (stopping_) {
            return;
        }
        pieces_.push_back({std::move(batch), false});
        work_.notify_one();
    }
}

void TokenStream::work(std::size_t cache)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || next_to_lex_ < first_in_queue_ + pieces_.size() || produced_all_; });
        if (stopping_) {
            return;
        }
        if (next_to_lex_ >= first_in_queue_ + pieces_.size()) {
            if (produced_all_) {
                return;
            }
            continue;
        }
        const std::uint64_t index = next_to_lex_++;
        TokenBatch& batch = *pieces_[index - first_in_queue_].batch;
        lock.unlock();
        lex(batch, cache);
        lock.lock();
        pieces_[index - first_in_queue_].lexed = true;
        if (index == first_in_queue_) {
            ready_.notify_one();  // the consumer waits for the first piece only
        }
    }
}

std::unique_ptr<TokenBatch> TokenStream::first_piece()
{
    // Threads pay only for a second piece, and only when there are CPUs to
    // run them on. Once the source is done, the rest of the document (at
    // most the end of its last line) is already in hand.
    auto first = new_batch();
    if (!read_piece(*first)) {
        return nullptr;
    }
    if (source_done_) {
        return first;
    }
    const unsigned lexers = lexer_count(workers_);
    if (lexers == 0) {
        return first;
    }
    auto second = new_batch();
    if (!read_piece(*second)) {
        retire(std::move(second));
        return first;
    }
    // Both pieces wait for the lexers; the reading thread goes on from here.
    pieces_.push_back({std::move(first), false});
    pieces_.push_back({std::move(second), false});
    max_pieces_ = lexers + 1;
    for (unsigned w = 0; w < lexers && stencils_ != nullptr; ++w) {
        caches_.push_back(std::make_unique<StencilCache>(*stencils_));
    }
    // The lexers first, then the reader. A thread the system cannot start
    // leaves fewer lexers; with none, or no reader, the pieces read so far
    // are lexed on the calling thread, and the rest as they are needed.
    threads_.reserve(lexers + 1);
    try {
        for (unsigned w = 0; w < lexers; ++w) {
            threads_.emplace_back([this, w] {
                name_thread("lexer");
                on_thread([&] { work(w + 1); });
            });
        }
    } catch (const std::system_error&) {
        if (threads_.empty()) {
            return nullptr;
        }
    }
    try {
        threads_.emplace_back([this] {
            name_thread("reader");
            on_thread([&] { produce(); });
        });
    } catch (const std::system_error&) {
        stop_threads();
    }
    return nullptr;
}

void TokenStream::stop_threads()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    work_.notify_all();
    ready_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
    stopping_ = false;
}

std::unique_ptr<TokenBatch> TokenStream::take_piece()
{
    if (!begun_) {
        begun_ = true;
        std::unique_ptr<TokenBatch> first = first_piece();
        if (threads_.empty() && first) {
            lex(*first, 0);
            return first;
        }
    }
    if (threads_.empty()) {
        // Pieces that no thread lexed, then those read now.
        if (!pieces_.empty()) {
            Piece piece = std::move(pieces_.front());
            pieces_.pop_front();
            if (!piece.lexed) {
                lex(*piece.batch, 0);
            }
            return std::move(piece.batch);
        }
        auto batch = new_batch();
        if (!read_piece(*batch)) {
            return nullptr;
        }
        lex(*batch, 0);
        return batch;
    }
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] {
        return (!pieces_.empty() && pieces_.front().lexed) || (produced_all_ && pieces_.empty()) || failure_;
    });
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    if (pieces_.empty()) {
        return nullptr;
    }
    std::unique_ptr<TokenBatch> batch = std::move(pieces_.front().batch);
    pieces_.pop_front();
    ++first_in_queue_;
    room_.notify_one();
    return batch;
}

bool TokenStream::next_piece()
{
    // Places the following piece: its lines after the current one's. The
    // current one's problems after its last token are the next token's,
    // and come out now that it is looked at.
    for (;;) {
        report_problems(current_->tokens.size() + current_->problems.size());
        std::unique_ptr<TokenBatch> next;
        if (!ahead_.empty()) {
            next = std::move(ahead_.front());
            ahead_.pop_front();
        } else {
            next = take_piece();
            if (next) {
                end_line_ = next->first_line + next->lines;
                end_offset_ = next->offset + next->bytes_to(next->text.size());
            }
        }
        if (!next) {
            at_end_ = true;
            end_token_.line = end_line_;
            return false;
        }
        // Problems of a piece without tokens are reported as it passes.
        retire(std::move(previous_));
        previous_ = std::move(current_);
        current_ = std::move(next);
        pos_ = 0;
        set_barrier();
        if (!current_->tokens.empty()) {
            return true;
        }
        report_problems(0);
    }
}

void TokenStream::set_barrier()
{
    const TokenBatch& b = *current_;
    const std::size_t problem =
        b.reported < b.problems.size() ? static_cast<std::size_t>(b.problems[b.reported].token) : ~std::size_t{0};
    barrier_ = std::min(problem, next_block(b));
}

void TokenStream::report_problems(TokenBatch& batch, std::size_t upto)
{
    // The lexer's problems come out as the reader first looks at the token
    // they were found at, as if the text were scanned on demand, whether
    // that token is in the current piece or in one looked into ahead.
    while (batch.reported < batch.problems.size() && batch.problems[batch.reported].token <= upto) {
        const LexProblem& problem = batch.problems[batch.reported++];
        diagnostics_.emit_about_text(problem.id, problem.line, lex_message(problem));
    }
}

void TokenStream::report_problems(std::size_t upto)
{
    // Up to the next problem's token, looking needs no call here.
    report_problems(*current_, upto);
    set_barrier();
}

void TokenStream::expand(TokenBatch& batch)
{
    // The lexer reserved room for every block's tokens: those before the
    // block stay where they are, and so does any reference to them.
    const std::size_t index = next_block(batch);
    const Token head = batch.tokens[index];
    constexpr std::size_t few = 8;
    if (++batch.expanded > few) {
        // From this block to the piece's end, lexed again as if no block had
        // been taken whole: the problems after it found afresh.
        const auto kept = std::find_if(
            batch.problems.begin(), batch.problems.end(), [index](const LexProblem& p) { return p.token > index; });
        batch.problems.erase(kept, batch.problems.end());
        batch.blocks.resize(batch.next_block);
        batch.tokens.resize(index);
        lex_range(head.text, batch.text.data() + batch.text.size(), head.line, batch.tokens, batch.problems);
        return;
    }
    // The block alone, its tokens in place of its one; it holds no problem.
    std::vector<Token> tokens;
    std::vector<LexProblem> problems;
    lex_range(head.text, head.text + batch.blocks[batch.next_block].bytes, head.line, tokens, problems);
    const std::size_t shift = tokens.size() - 1;
    batch.tokens[index] = tokens.front();
    batch.tokens.insert(
        batch.tokens.begin() + static_cast<std::ptrdiff_t>(index) + 1, tokens.begin() + 1, tokens.end());
    for (LexProblem& p : batch.problems) {
        p.token += p.token > index ? shift : 0;
    }
    ++batch.next_block;
    for (std::size_t b = batch.next_block; b < batch.blocks.size(); ++b) {
        batch.blocks[b].token += shift;
    }
}

std::optional<TokenStream::WholeBlock> TokenStream::whole_block_slow()
{
    if (at_end_ || (pos_ >= current_->tokens.size() && !next_piece())) {
        return std::nullopt;
    }
    if (pos_ >= barrier_) {
        report_problems(pos_);
    }
    const Token& t = current_->tokens[pos_];
    if (!t.is(Tok::stencil)) {
        return std::nullopt;
    }
    const StencilBlock& b = current_->blocks[t.length];
    return WholeBlock{b.stencil, current_->holes.data() + b.first_hole, t.line, t.text};
}

void TokenStream::take_whole_block()
{
    ++current_->next_block;
    set_barrier();
    ++pos_;  // past the piece's end, the next look moves to the next piece
}

const Token& TokenStream::peek_slow(std::size_t ahead)
{
    if (at_end_ || (pos_ >= current_->tokens.size() && !next_piece())) {
        return end_token_;
    }
    std::size_t index = pos_ + ahead;
    // A whole block looked into, or past, is lexed again token by token
    // before any problem after it is reported.
    while (next_block(*current_) <= index) {
        expand(*current_);
        set_barrier();
    }
    if (index < current_->tokens.size()) {
        if (index >= barrier_) {
            report_problems(index);
        }
        return current_->tokens[index];
    }
    // Past this piece: the rest of its problems, then the pieces after it.
    report_problems(current_->tokens.size() + current_->problems.size());
    index -= current_->tokens.size();
    for (std::size_t k = 0;; ++k) {
        if (k == ahead_.size()) {
            std::unique_ptr<TokenBatch> next = take_piece();
            if (!next) {
                return end_token_;
            }
            end_line_ = next->first_line + next->lines;
            end_offset_ = next->offset + next->bytes_to(next->text.size());
            ahead_.push_back(std::move(next));
        }
        TokenBatch& b = *ahead_[k];
        while (next_block(b) <= index) {
            expand(b);
        }
        // Its problems come out at the token looked at, as they would in
        // one piece; past its end, all of them.
        report_problems(b, index);
        if (index < b.tokens.size()) {
            return b.tokens[index];
        }
        index -= b.tokens.size();
    }
}

std::uint64_t TokenStream::offset(const Token& token) const
{
    const std::less<const char*> before;
    const auto holds = [&](const std::unique_ptr<TokenBatch>& b) {
        return b && !b->text.empty() && !before(token.text, b->text.data()) &&
               before(token.text, b->text.data() + b->text.size());
    };
    const TokenBatch* batch = nullptr;
    if (holds(current_)) {
        batch = current_.get();
    } else if (holds(previous_)) {
        batch = previous_.get();
    } else {
        for (const std::unique_ptr<TokenBatch>& b : ahead_) {
            if (holds(b)) {
                batch = b.get();
            }
        }
    }
    if (batch == nullptr) {
        return end_offset_;  // the end token: the document's end
    }
    return batch->offset + batch->bytes_to(static_cast<std::size_t>(token.text - batch->text.data()));
}

void TokenStream::advance_slow()
{
    if (at_end_) {
        return;
    }
    if (pos_ >= current_->tokens.size() && !next_piece()) {
        return;
    }
    if (pos_ >= barrier_) {
        peek_slow(0);  // its problems, and a whole block lexed again
    }
    ++pos_;  // past the piece's end, the next look moves to the next piece
}

}  // namespace language

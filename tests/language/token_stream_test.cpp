// The token stream starts threads only where they pay: none for a document
// of one piece, and never more lexers than the CPUs the process may run on.
// Whoever lexes, the tokens are the same.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/read/whole_blocks.hpp"
#include "check/support.hpp"
#include "language/source.hpp"
#include "language/token_stream.hpp"

using namespace check_test;

namespace {

// The threads of this process, as the kernel lists them.
std::size_t threads_now()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

// Every token of a stream, one a line: kind, line, offset and text.
std::string walk(language::TokenStream& tokens)
{
    std::string out;
    for (; !tokens.peek().is(language::Tok::end); tokens.advance()) {
        const language::Token& t = tokens.peek();
        out += std::to_string(static_cast<int>(t.kind)) + " " + std::to_string(t.line) + " ";
        if (t.is(language::Tok::number)) {
            out += std::to_string(t.number);
        } else {
            out += std::to_string(tokens.offset(t)) + " " + std::string(t.view());
        }
        out += '\n';
    }
    return out + "end " + std::to_string(tokens.last_line());
}

struct Walked {
    std::string tokens;
    std::size_t lexers = 0;
};

Walked walk_text(const std::string& text, unsigned workers)
{
    language::MemorySource source(text);
    language::Diagnostics diagnostics("doc", nullptr);
    language::TokenStream tokens(source, diagnostics, workers);
    Walked w;
    w.tokens = walk(tokens);
    w.lexers = tokens.lexers_started();
    return w;
}

// Narrows the calling thread, and so the threads it starts, to the first
// `count` CPUs of its mask for the scope's life. count() tells how many it
// could have.
class Affinity {
public:
    explicit Affinity(int count)
    {
        CPU_ZERO(&saved_);
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) {
            ADD_FAILURE() << "sched_getaffinity failed";
            return;
        }
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        for (int cpu = 0; cpu < CPU_SETSIZE && count_ < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &narrow);
                ++count_;
            }
        }
        set_ = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
        EXPECT_TRUE(set_) << "sched_setaffinity failed";
    }
    ~Affinity()
    {
        if (set_) {
            EXPECT_EQ(sched_setaffinity(0, sizeof saved_, &saved_), 0);
        }
    }
    Affinity(const Affinity&) = delete;
    Affinity& operator=(const Affinity&) = delete;
    int count() const { return count_; }

private:
    cpu_set_t saved_;
    int count_ = 0;
    bool set_ = false;
};

int cpus_allowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return CPU_COUNT(&set);
}

// A document that fits in one piece, whole or cut anywhere, is read and
// lexed on the calling thread, however many workers are asked for: one a
// read fills, and one that fills a piece but has nothing after it.
TEST(TokenStream, OnePieceStartsNoThread)
{
    const std::string small = generate(2, 3);
    const std::string full = generate(4, 8);
    ASSERT_LT(small.size(), std::size_t{64} << 10);
    ASSERT_GT(full.size(), std::size_t{64} << 10);
    ASSERT_LT(full.size(), std::size_t{128} << 10);
    for (const std::string& text : {small, small.substr(0, small.size() / 2 + 3), full}) {
        for (const unsigned workers : {0u, 4u}) {
            const std::size_t before = threads_now();
            language::MemorySource source(text);
            language::Diagnostics diagnostics("doc", nullptr);
            language::TokenStream tokens(source, diagnostics, workers);
            ASSERT_TRUE(tokens.peek().is(language::Tok::word));
            EXPECT_EQ(threads_now(), before) << "workers " << workers << ", " << text.size() << " bytes";
            const std::string walked = walk(tokens);
            EXPECT_EQ(threads_now(), before);
            EXPECT_EQ(tokens.lexers_started(), 0u);
            EXPECT_EQ(walked, walk_text(text, 1).tokens);
        }
    }
}

// A document of several pieces gets the lexers asked for, as far as the
// CPUs go, and the very tokens of lexing on the calling thread.
TEST(TokenStream, ManyPiecesGetNoMoreLexersThanCpus)
{
    const std::string text = generate(12, 13);
    ASSERT_GT(text.size(), std::size_t{3} << 17);
    const std::string alone = walk_text(text, 1).tokens;
    const Walked four = walk_text(text, 4);
    EXPECT_EQ(four.tokens, alone);
    const int cpus = cpus_allowed();
    EXPECT_EQ(four.lexers, cpus < 2 ? 0u : static_cast<std::size_t>(std::min(4, cpus)));
    if (cpus < 2) {
        GTEST_SKIP() << "one CPU: two cannot be allowed";
    }
    const Affinity two(2);
    ASSERT_EQ(two.count(), 2);
    const Walked capped = walk_text(text, 4);
    EXPECT_EQ(capped.lexers, 2u);
    EXPECT_EQ(capped.tokens, alone);
    // Chosen on two CPUs: one builds the model, one lexes.
    const Walked chosen = walk_text(text, 0);
    EXPECT_EQ(chosen.lexers, 1u);
    EXPECT_EQ(chosen.tokens, alone);
}

// On one CPU nothing runs beside the calling thread: not for the workers
// chosen, nor for those asked for.
TEST(TokenStream, OneCpuLexesOnTheCallingThread)
{
    const std::string text = generate(12, 13);
    const std::string alone = walk_text(text, 1).tokens;
    const Affinity one(1);
    ASSERT_EQ(one.count(), 1);
    for (const unsigned workers : {0u, 4u}) {
        const Walked w = walk_text(text, workers);
        EXPECT_EQ(w.lexers, 0u) << "workers " << workers;
        EXPECT_EQ(w.tokens, alone);
    }
}

// The lexer's problems come out as the reader first looks at the token they
// were found at: an unexpected byte before "b" when "b" is looked at, and
// not before.
TEST(TokenStream, ProblemsComeOutAtTheirToken)
{
    language::MemorySource source("a @ b c");
    language::Diagnostics diagnostics("doc", nullptr);
    diagnostics.keep_records();
    language::TokenStream tokens(source, diagnostics, 1);
    EXPECT_EQ(tokens.peek().view(), "a");
    EXPECT_EQ(diagnostics.records().size(), 0u);
    tokens.advance();
    EXPECT_EQ(diagnostics.records().size(), 0u);
    EXPECT_EQ(tokens.peek().view(), "b");
    ASSERT_EQ(diagnostics.records().size(), 1u);
    EXPECT_EQ(diagnostics.records()[0].id, language::Diag::unexpected_character);
    EXPECT_EQ(tokens.peek<1>().view(), "c");
    EXPECT_EQ(diagnostics.records().size(), 1u);

    // At the first token, which the first look reads.
    language::MemorySource first_source("@ a");
    language::Diagnostics first("doc", nullptr);
    first.keep_records();
    language::TokenStream first_tokens(first_source, first, 1);
    EXPECT_EQ(first_tokens.peek().view(), "a");
    EXPECT_EQ(first.records().size(), 1u);
}

// The tokens of a text lexed whole, as one piece: what the stream must
// give whatever its pieces, in the form walk() writes them.
std::string lexed_whole(const std::string& text)
{
    language::TokenBatch batch;
    batch.text.assign(text.begin(), text.end());
    language::lex_batch(batch);
    std::string out;
    language::Line last = 1;
    for (const language::Token& t : batch.tokens) {
        out += std::to_string(static_cast<int>(t.kind)) + " " + std::to_string(t.line) + " ";
        if (t.is(language::Tok::number)) {
            out += std::to_string(t.number);
        } else {
            out += std::to_string(t.text - batch.text.data()) + " " + std::string(t.view());
        }
        out += '\n';
    }
    last += language::count_line_ends(batch.text);
    return out + "end " + std::to_string(last);
}

// A source that notes the most bytes it was asked for at once.
class NotingSource final : public language::Source {
public:
    explicit NotingSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        most = std::max(most, capacity);
        return bytes_.read(buffer, capacity);
    }
    std::size_t most = 0;

private:
    language::MemorySource bytes_;
};

// The bytes the stream asks its source for at a time: a memory source
// gives them all, so each read of a longer document ends at a multiple.
std::size_t read_size()
{
    const std::string text = generate(2, 3);
    NotingSource source(text);
    language::Diagnostics diagnostics("doc", nullptr);
    language::TokenStream tokens(source, diagnostics, 1);
    walk(tokens);
    return source.most;
}

// Pieces are cut at line ends only, and a line end split between two reads
// stays one: a carriage return and line feed on either side of a read's
// end, a lone carriage return that ends a read, a line longer than many
// reads and a document that ends in a carriage return.
TEST(TokenStream, PiecesCutAtLineEndsWhateverTheReads)
{
    const std::size_t read = read_size();
    ASSERT_GE(read, std::size_t{4} << 10);
    std::string text = generate(12, 13);
    while (text.size() <= 3 * read) {
        text += generate(12, 13);
    }
    text.insert(read - 1, "\r\n");    // split between the first two reads
    text.insert(2 * read - 1, "\r");  // a lone one at the end of the second
    text.insert(2 * read + 5, "# " + std::string(std::size_t{3} << 20, 'x') + "\r\n");
    text += "dt { 1 }\r";
    const std::string whole = lexed_whole(text);
    for (const unsigned workers : {1u, 4u}) {
        EXPECT_EQ(walk_text(text, workers).tokens, whole) << "workers " << workers;
    }
}

// The problems of a text lexed whole, each "LINE message".
std::vector<std::string> problems_whole(const std::string& text)
{
    language::TokenBatch batch;
    batch.text.assign(text.begin(), text.end());
    language::lex_batch(batch);
    std::vector<std::string> out;
    for (const language::LexProblem& p : batch.problems) {
        out.push_back(std::to_string(p.line) + " " + language::lex_message(p));
    }
    return out;
}

// A line too long for a piece is cut where the lexer needs none of it:
// after a blank between tokens, in a comment (whose rest no piece holds)
// or inside a long run of unexpected bytes (only counted); a quoted name
// or a word is not cut. Whatever the pieces, the tokens, their lines and
// offsets and the problems are those of the text lexed whole.
TEST(TokenStream, LongLinesCutWhereTheLexerNeedsNothing)
{
    const std::string nul(5000, '\0'), x(5000, 'x');
    std::string sum = "c { 1";
    for (int k = 0; k < 3000; ++k) {
        sum += " + " + std::to_string(k % 7);
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"comment", "air { 0.1 }\n# " + x + "\ndt { 0.001 }\n"},
        {"comment to the end", "air { 0.1 } # \"" + x},
        {"comment ended by CR LF", "a # b \"c " + x + "\r\nq\r"},
        {"comment ended by a lone CR", "a #" + x + "\rq r"},
        {"run between tokens", "a " + nul + " b\n c"},
        {"run to the end", nul},
        {"run ending in CR", "k " + nul + "\r"},
        {"two runs", "k " + nul + "z" + std::string(7000, '@') + " w\n"},
        {"run then comment", std::string(6000, '@') + "#" + x + "\nw"},
        {"expression", sum + " }\nd { 2 }\n"},
        {"expression, run and comment", sum + nul + " + 2 # " + x + "\ne { 3 }"},
        {"quoted name", "n { \"" + x + " # " + x + "\" } m\n"},
        {"word", "w" + x + x + " v"},
    };
    for (const auto& [name, text] : cases) {
        const std::string whole = lexed_whole(text);
        const std::vector<std::string> problems = problems_whole(text);
        for (const std::size_t piece : {std::size_t{64}, std::size_t{1000}}) {
            for (const unsigned workers : {1u, 4u}) {
                language::MemorySource source(text);
                language::Diagnostics diagnostics("doc", nullptr);
                diagnostics.keep_records();
                language::TokenStream tokens(source, diagnostics, workers, nullptr, piece);
                EXPECT_EQ(walk(tokens), whole) << name << ", pieces of " << piece << ", workers " << workers;
                std::vector<std::string> reported;
                for (const language::DiagnosticRecord& r : diagnostics.records()) {
                    const std::string prefix = "doc:" + std::to_string(r.line) + ": error: ";
                    reported.push_back(std::to_string(r.line) + " " + r.text.substr(prefix.size()));
                }
                EXPECT_EQ(reported, problems) << name << ", pieces of " << piece << ", workers " << workers;
            }
        }
    }
}

// Every token with the two after it, as the grammar looks ahead: kind and
// line of each.
std::string walk_looking(const std::string& text, bool stencils)
{
    language::MemorySource source(text);
    language::Diagnostics diagnostics("doc", nullptr);
    language::TokenStream tokens(source, diagnostics, 1, stencils ? &check::generated_block_patterns() : nullptr);
    std::string out;
    const auto row = [&out](const language::Token& t) {
        out += std::to_string(static_cast<int>(t.kind)) + " " + std::to_string(t.line) + " ";
    };
    for (; !tokens.peek().is(language::Tok::end); tokens.advance()) {
        row(tokens.peek<0>());
        row(tokens.peek<1>());
        row(tokens.peek<2>());
        out += '\n';
    }
    return out;
}

// Looking ahead past a piece's end gives the next pieces' tokens as they
// stand: a block the lexer took whole at the start of the next piece is
// lexed again, and a piece of one token is looked past into the one after.
TEST(TokenStream, LookingAheadIntoTheNextPieces)
{
    const std::size_t read = read_size();
    // Its line ends at read - 4: the first piece is cut there, as the line
    // after it ends beyond the first read.
    const auto first_piece = [read](const std::string& last_line) {
        return "#" + std::string(read - 4 - 1 - last_line.size(), 'p') + "\n" + last_line;
    };
    const std::string sound = generate(2, 3);
    const std::size_t object = sound.rfind("\nobject\n{", sound.find("\tname\t\t{ \"ball 0_0\" }")) + 1;
    const std::string block = sound.substr(object, sound.find("\n}\n", object) + 3 - object);
    const std::string texts[] = {
        first_piece("x y\n") + block + block,
        first_piece("x y\n") + "w #" + std::string(read + read / 2, 'q') + "\nz #" + std::string(read, 'q') + "\n",
    };
    for (const std::string& text : texts) {
        ASSERT_EQ(text[read - 4], '\n');
        ASSERT_EQ(text.find('\n', read - 3), text.find('\n', read));
        const std::string plain = walk_looking(text, false);
        EXPECT_EQ(walk_looking(text, true), plain);
        EXPECT_EQ(walk_text(text, 1).tokens, lexed_whole(text));
    }
}

// Every token of a stream, one a line, as walk() writes them; with
// `take`, the blocks the lexers took whole are passed but for one in a
// hundred, and their lines are given instead of their tokens.
std::string walk_taking(const std::string& text, unsigned workers, bool take,
                        std::vector<std::pair<language::Line, language::Line>>& taken)
{
    language::MemorySource source(text);
    language::Diagnostics diagnostics("doc", nullptr);
    language::TokenStream tokens(source, diagnostics, workers, &check::generated_block_patterns());
    std::string out;
    std::size_t seen = 0;
    for (;;) {
        if (const auto block = tokens.whole_block(); block && take && ++seen % 100 != 0) {
            taken.emplace_back(block->line, block->line + block->stencil->lines);
            tokens.take_whole_block();
            continue;
        }
        const language::Token& t = tokens.peek();
        if (t.is(language::Tok::end)) {
            break;
        }
        out += std::to_string(static_cast<int>(t.kind)) + " " + std::to_string(t.line) + " ";
        out += t.is(language::Tok::number) ? std::to_string(t.number)
                                           : std::to_string(tokens.offset(t)) + " " + std::string(t.view());
        out += '\n';
        tokens.advance();
    }
    return out + "end " + std::to_string(tokens.last_line());
}

// The lines of walk()'s output whose token stands on none of the lines given.
std::string without_lines(const std::string& walked,
                          const std::vector<std::pair<language::Line, language::Line>>& lines)
{
    std::string out;
    std::size_t at = 0;
    while (at < walked.size()) {
        const std::size_t end = std::min(walked.find('\n', at), walked.size());
        const std::string row = walked.substr(at, end - at);
        const std::size_t space = row.find(' ');
        const language::Line line = space == std::string::npos ? 0 : std::stoull(row.substr(space + 1));
        const bool dropped = std::any_of(lines.begin(), lines.end(), [line, &row](const auto& range) {
            return row.rfind("end ", 0) != 0 && line >= range.first && line <= range.second;
        });
        if (!dropped) {
            out += row + (end < walked.size() ? "\n" : "");
        }
        at = end + 1;
    }
    return out;
}

// Blocks the lexers take whole but the reader looks into are lexed again
// where they stand: a reader that takes none sees the very tokens of a
// stream without stencils, and one that takes some sees the same but for
// the blocks it took, on one lexer or many, damage and all.
TEST(TokenStream, BlocksTakenWholeOrLexedAgain)
{
    std::string text = generate(12, 13);
    text = replace_once(text, "\"ball 3_7\" }\n}", "\"ball 3_7\" }\n");
    text = replace_once(text, "object{\"ball 10_5\"}", "object{\"ball 10_5\"}$");
    text = replace_once(text, "\"ball vx 9_1\"", "\"ball vx 9_1");
    const std::string plain = walk_text(text, 1).tokens;
    for (const unsigned workers : {1u, 4u}) {
        std::vector<std::pair<language::Line, language::Line>> none, taken;
        EXPECT_EQ(walk_taking(text, workers, false, none), plain) << "workers " << workers;
        const std::string taking = walk_taking(text, workers, true, taken);
        EXPECT_GT(taken.size(), 1400u);
        EXPECT_EQ(taking, without_lines(plain, taken)) << "workers " << workers;
    }
}

// Steps taken without a look at each token pass one token each, a block
// the lexer took whole included: the tokens looked at are those of the
// stream without stencils.
TEST(TokenStream, StepsWithoutALookPassOneTokenEach)
{
    std::string document = generate(4, 8);
    document.insert(document.find("\nobject\n{", document.find("\nobject\n{") + 1) + 1, "@\n");
    // A few blocks, the last taken whole: stepped past, it is lexed again
    // all the same.
    const std::size_t object = document.rfind("\nobject\n{", document.find("\tname\t\t{ \"ball 0_0\" }")) + 1;
    const std::string block = document.substr(object, document.find("\n}\n", object) + 3 - object);
    std::string few;
    for (int k = 0; k < 3; ++k) {
        few += block;
    }
    for (const std::string& text : {document, few}) {
        for (const std::size_t stride : {2u, 3u, 5u, 7u}) {
            std::string walked[2];
            for (const bool stencils : {false, true}) {
                language::MemorySource source(text);
                language::Diagnostics diagnostics("doc", nullptr);
                diagnostics.keep_records();
                language::TokenStream tokens(
                    source, diagnostics, 1, stencils ? &check::generated_block_patterns() : nullptr);
                std::string& out = walked[stencils ? 1 : 0];
                for (std::size_t k = 0;; ++k) {
                    if (k % stride == 0) {
                        const language::Token& t = tokens.peek();
                        if (t.is(language::Tok::end)) {
                            break;
                        }
                        out += std::to_string(k) + " " + std::to_string(static_cast<int>(t.kind)) + " " +
                               std::to_string(t.line) + "\n";
                    }
                    tokens.advance();
                }
                out += std::to_string(diagnostics.records().size()) + " diagnostics";
            }
            EXPECT_EQ(walked[1], walked[0]) << "stride " << stride;
        }
    }
}

// The diagnostics of a stream, each where it comes out among the tokens:
// a row "KIND LINE" for each token, "taken LINE" for each block taken
// whole (with `take`) and "! LINE MESSAGE" for each diagnostic as it is
// made.
std::string walk_telling(const std::string& text, bool stencils, bool take,
                         std::vector<std::pair<language::Line, language::Line>>& taken)
{
    language::MemorySource source(text);
    language::Diagnostics diagnostics("doc", nullptr);
    diagnostics.keep_records();
    language::TokenStream tokens(source, diagnostics, 1, stencils ? &check::generated_block_patterns() : nullptr);
    std::string out;
    std::size_t told = 0;
    const auto tell = [&] {
        for (; told < diagnostics.records().size(); ++told) {
            const language::DiagnosticRecord& r = diagnostics.records()[told];
            out += "! " + std::to_string(r.line) + " " + r.text + "\n";
        }
    };
    for (;;) {
        // A reader that takes none never asks: each block is lexed again as
        // it is looked into.
        const auto block = take ? tokens.whole_block() : std::nullopt;
        tell();
        if (block) {
            taken.emplace_back(block->line, block->line + block->stencil->lines);
            out += "taken " + std::to_string(block->line) + "\n";
            tokens.take_whole_block();
            continue;
        }
        const language::Token& t = tokens.peek();
        tell();
        if (t.is(language::Tok::end)) {
            break;
        }
        out += std::to_string(static_cast<int>(t.kind)) + " " + std::to_string(t.line) + "\n";
        tokens.advance();
    }
    tell();
    return out;
}

// The lexer's problems next to blocks it took whole come out where they
// would without stencils: before a block lexed again on its own (the first
// few of a piece), before one lexed again with the rest of its piece, before
// one the reader takes whole, and after the last, taken whole.
TEST(TokenStream, ProblemsBesideWholeBlocksComeOutAsWithout)
{
    std::string text = generate(4, 8);
    // Before each of the first objects: one of them is the block from which
    // on the rest of the piece is lexed again.
    for (int nth = 14; nth > 0; --nth) {
        std::size_t at = 0;
        for (int k = 0; k <= nth; ++k) {
            at = text.find("\nobject\n{", at + 1);
        }
        ASSERT_NE(at, std::string::npos);
        text.insert(at + 1, "@\n");
    }
    const std::size_t last = text.rfind("\nobject\n{");
    text += text.substr(last + 1, text.find("\n}\n", last) + 3 - last - 1) + "@\n";
    std::vector<std::pair<language::Line, language::Line>> none, taken;
    const std::string plain = walk_telling(text, false, false, none);
    ASSERT_EQ(std::count(plain.begin(), plain.end(), '!'), 15) << plain.substr(0, 400);
    EXPECT_EQ(walk_telling(text, true, false, none), plain);
    const std::string taking = walk_telling(text, true, true, taken);
    EXPECT_GT(taken.size(), 10u);
    // The plain walk with each taken block's token rows made one row.
    std::string expected;
    std::size_t next = 0;
    bool marked = false;
    for (std::size_t at = 0; at < plain.size();) {
        const std::size_t end = plain.find('\n', at) + 1;
        const std::string row = plain.substr(at, end - at);
        at = end;
        const language::Line line = std::stoull(row.substr(row.find(' ') + 1));
        if (row[0] != '!') {
            for (; next < taken.size() && line > taken[next].second; ++next) {
                marked = false;
            }
            if (next < taken.size() && line >= taken[next].first) {
                expected += marked ? "" : "taken " + std::to_string(taken[next].first) + "\n";
                marked = true;
                continue;
            }
        }
        expected += row;
    }
    EXPECT_EQ(taking, expected);
}

}  // namespace

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/model/settle.hpp"
#include "check/read/expression_parser.hpp"
#include "check/read/whole_blocks.hpp"
#include "language/block_walker.hpp"
#include "language/diagnostics.hpp"
#include "language/token_stream.hpp"

namespace check {

// Reads a scene document block by block, in one pass over its tokens, into
// the model. The shared block walker takes the document apart as the block
// table describes it; this reader gives the fields their meaning: it reads
// each value by its shape, reports what a block needs and does not give,
// and hands each finished block to the model as records and values to
// settle.
class BlockReader : private BlockWalker::Visitor {
public:
    BlockReader(TokenStream& tokens, Model& model, Diagnostics& diagnostics, Settler& settler);

    // Reads to the end of the input; `camera_opens` is called when the first
    // camera block opens.
    void read(const std::function<void()>& camera_opens = {});
    // The blocks read as the lexers took them, whole.
    std::uint64_t whole_blocks() const { return whole_.blocks_read(); }

private:
    bool setting(const Setting* setting, std::string_view key, Line line) override;
    void begin_block(const BlockSchema& schema, Line line, std::uint64_t open) override;
    bool field(const BlockSchema& schema, const FieldSchema* field, std::string_view key, Line line,
               bool first) override;
    void end_block(const BlockSchema& schema, bool closed, std::uint64_t end) override;
    bool whole_block(const BlockSchema& schema, const TokenStream::WholeBlock& block) override;

    // What one block gave, as it is read.
    struct Block {
        const BlockSchema* schema = nullptr;
        Line line = 0;
        std::string name;
        Line name_line = 0;
        bool name_read = false;
        Id templ = no_id;
        // The values kept to the block's end, by program slot: the block's
        // main value, a velocity, then the numeric fields by their slot.
        static constexpr std::size_t main_value = 0, velocity = 1, fields = 2;
        Program program[fields + template_field_count];
        bool has[fields + template_field_count] = {};
        std::string ends[2];
        Line connect_line = 0;
        bool has_connect = false;
        std::string mount;
        Line mount_line = 0;  // of a vertex's or a triangle's mount
        bool has_mount = false;
        Triangle triangle;
        std::uint32_t vertex_count = 0;  // as given
        Line depend_line[3] = {0, 0, 0};
        std::uint32_t depends = 0;
        std::uint64_t seen_words = 0;  // by Word, for the reserved keys
        bool first_camera = false;
        std::size_t first_record = 0;  // the diagnostics' records before the block
        Subject subject;               // what the block defines, that its problems are tied to

        void reset(const BlockSchema& s, Line at);
        void see(Word key) { seen_words |= key == Word::other ? 0 : std::uint64_t{1} << static_cast<unsigned>(key); }
        bool seen(Word key) const { return (seen_words >> static_cast<unsigned>(key) & 1u) != 0; }
    };

    // Reads a field's value by its shape; false when it could not be read.
    bool value(Block& b, const FieldSchema& f, Line line);
    void finish(Block& b);
    // Reports the name and the fields the block needs and does not give.
    void report_missing(const Block& b);

    // Block ends, one per kind that keeps records.
    void finish_constant(Block& b);
    void finish_object_template(Block& b);
    void finish_connection_template(Block& b);
    // Settles the numeric fields of a template kept to its block's end.
    template <typename Field, std::size_t count>
    void settle_template_fields(Block& b, Id id, Target::To to, const std::array<Word, count>& words);
    // Settles the fields an object or a connection gives for itself;
    // `owner` is its record of them, or no_id when it stands for nothing.
    template <std::size_t count>
    void settle_own_fields(Block& b, std::uint32_t owner, Target::To to, const std::array<Word, count>& words);
    void finish_object(Block& b);
    void finish_connection(Block& b);
    bool spring_name_taken(const Block& b);
    void finish_variable_vector(Block& b);
    void finish_vertex(Block& b);
    void finish_triangle(Block& b);

    bool expect(Tok kind, const char* what);
    bool name_value(std::string& out);
    bool check_type(const Program& program, Type expected, const std::string& what);
    std::string what_of(const FieldSchema& f) const;
    // Defines a name of its kind, reporting a duplicate; its id, or no_id.
    Id define(Kind kind, std::string_view name, Line line);
    Id define_block(Block& b);
    // A typed value read and settled where it stands.
    bool typed_value(const FieldSchema& f, Type type, const Target& target);
    // A value is taken only when its '}' follows it: "0,001" is no 0.
    bool closes_here();
    Target camera_target(const Block& b, std::uint8_t slot) const;

    TokenStream& tokens_;
    Model& model_;
    Diagnostics& diag_;
    Settler& settler_;
    ExpressionParser parser_;
    WholeBlockReader whole_;
    BlockWalker walker_;
    Block top_, nested_;
    Program scratch_;
    const std::function<void()>* camera_opens_ = nullptr;
};

}  // namespace check
